// The names of the symbol table found by one probe of a hashed word: each name's record number,
// and the slots fetched ahead of the lines that will ask for them.
#pragma once

#include <cstddef>
#include <cstdint>

// A name is held at most once in the whole table and never changes once defined, so finding it
// here gives what comparing its bucket's head and walking the chain gives, without the bucket's
// hash, the walk or a touch of the table's record: the slot holds what a lookup answers, its
// value, in 12 bytes.
struct IndexSlot {
  uint8_t key[8];     // the name's bytes, zero past its length
  int16_t value = 0;  // as the name's record holds it
  uint8_t len   = 0;  // 0: a free slot (a held name has at least one byte)
};

// A block of slots the index grew out of, held to the end: its memory is touched already, so
// the table's records are cut from it rather than from fresh memory, which costs a page fault
// each 4 KiB.
struct RetiredSlots {
  RetiredSlots* previous = nullptr;
};

struct NameIndex {
  IndexSlot*    slots      = nullptr;  // open addressing
  uint32_t      capacity   = 0;        // 0 or a power of two
  uint32_t      count      = 0;
  RetiredSlots* retired    = nullptr;
  uint8_t*      spare      = nullptr;  // the newest retired block's bytes not yet taken
  size_t        spareBytes = 0;
};

// What a walk through the source has fetched so far.
struct FetchAhead {
  // How far fetchNamesAhead has fetched in the reader's buffer: the bytes ahead at its last
  // call, and the start of the line whose slot it fetches next.
  const uint8_t* fetchedFrom = nullptr;
  const uint8_t* fetchedTo   = nullptr;
  // The CRs of the 64 bytes from crWindow on (nullptr: none yet), bit i for byte i.
  const uint8_t* crWindow     = nullptr;
  uint64_t       crBits       = 0;
  int            linesToFetch = 0;  // calls of fetchNamesAhead before it fetches again
};

// The slot holding the name of word key and length len (1 to 8), or the free slot where its
// probe ended (len 0); nullptr while there is no index.
IndexSlot* probeName(const NameIndex& index, uint64_t key, int len);
// The slot of a name, nullptr for one not held.
const IndexSlot* findName(const NameIndex& index, uint64_t key, int len);
// Holds a name not held yet, probed already: free is where its probe ended, or nullptr.
void addName(NameIndex& index, uint64_t key, int len, int16_t value, IndexSlot* free);

// An index of more slots than this lies mostly outside the caches; a smaller one answers in
// time without any fetching.
inline constexpr uint32_t kCachedSlots = 1u << 18;

// Starts fetching the slots where later lookups or definitions will look for the eight name
// bytes from column (counted from 0) of lines to come, so that in an index larger than the
// caches the wait for memory overlaps the work before it. ahead holds count bytes read ahead,
// from the next line on; called once a line, it keeps the fetching some lines ahead.
void fetchFarAhead(const NameIndex& index, FetchAhead& fetched, const uint8_t* ahead, size_t count,
                   int column);
inline void fetchNamesAhead(const NameIndex& index, FetchAhead& fetched, const uint8_t* ahead,
                            size_t count, int column) {
  if (index.capacity > kCachedSlots) fetchFarAhead(index, fetched, ahead, count, column);
}

// bytes of a retired block's memory for the table, nullptr when none is left; they are given
// back with the index.
void* takeRetiredBytes(NameIndex& index, size_t bytes);

// Gives the slots back, and the retired blocks, and empties the index.
void releaseNameIndex(NameIndex& index);
