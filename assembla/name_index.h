// The names of the symbol table found by one probe of a hashed word: each name's record number,
// and the slots fetched ahead of the lines that will ask for them.
#pragma once

#include <cstddef>
#include <cstdint>

// A name is held at most once in the whole table and never changes once defined, so finding it
// here gives what comparing its bucket's head and walking the chain gives, without the bucket's
// hash or the walk. The key is bytes, so that a slot takes 12 bytes, not 16.
struct IndexSlot {
  uint8_t  key[8];      // the name's bytes, zero past its length
  uint32_t record = 0;  // the record's number times 16 plus the name's length; 0: a free slot
};

struct NameIndex {
  IndexSlot* slots    = nullptr;  // open addressing
  uint32_t   capacity = 0;        // 0 or a power of two
  uint32_t   count    = 0;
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

// The most records an index can number.
inline constexpr uint32_t kIndexedRecords = (1u << 28) - 1;

// The slot holding the name of word key and length len (1 to 8), or the free slot where its
// probe ended (record 0); nullptr while there is no index.
IndexSlot* probeName(const NameIndex& index, uint64_t key, int len);
// The record number of a name, 0 for one not held.
uint32_t findName(const NameIndex& index, uint64_t key, int len);
// Holds a name not held yet, probed already: free is where its probe ended, or nullptr.
void addName(NameIndex& index, uint64_t key, int len, uint32_t record, IndexSlot* free);

// Starts fetching the slots where later lookups or definitions will look for the eight name
// bytes from column (counted from 0) of lines to come, so that in a large index the wait for
// memory overlaps the work before it. ahead holds count bytes read ahead, from the next line
// on; called once a line, it keeps the fetching some lines ahead.
void fetchNamesAhead(const NameIndex& index, FetchAhead& fetched, const uint8_t* ahead,
                     size_t count, int column);

// Gives the slots back and empties the index.
void releaseNameIndex(NameIndex& index);
