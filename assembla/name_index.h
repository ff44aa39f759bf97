// The speed behind the symbol table: every held name's value in one index, the chain nodes in
// blocks, and the index's slots fetched ahead of the lines that will ask for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bounded_string.h"
#include "symbol_table.h"

// A name is held at most once in the whole table and neither it nor its value changes once
// defined, so finding it here gives what comparing its bucket's head and walking the chain
// gives, without the bucket's hash, the walk or a touch of the node. The key is bytes, so that
// a slot takes 12 bytes, not 16.
struct IndexSlot {
  uint8_t key[8];  // the name's bytes, zero past its length
  int16_t value = 0;
  uint8_t len   = 0;  // 0: a free slot (a held name has at least one byte)
};

// Chain nodes are taken one at a time from blocks of this many, so that a label costs no
// allocation of its own; a block that cannot be had is memory exhausted.
inline constexpr uint32_t kNodesPerBlock = 1024;

struct NodeBlock {
  SymbolNode nodes[kNodesPerBlock];
};

struct HeldBlock {
  NodeBlock* block         = nullptr;
  bool       ownAllocation = true;  // false: it lies in an index block the index grew out of
};

// An index block the index grew out of: its memory is touched already, so later node blocks
// are cut from it instead of fresh memory, which costs a page fault each 4 KiB. Held until the
// end of the run.
struct RetiredIndex {
  RetiredIndex* previous = nullptr;
};

struct NameIndex {
  IndexSlot* slots    = nullptr;  // open addressing
  uint32_t   capacity = 0;        // 0 or a power of two
  uint32_t   count    = 0;

  SymbolNode*   chainEnds[kBuckets] = {};  // each chain's last node, so appending needs no walk
  HeldBlock*    blocks              = nullptr;  // node n lies in block (n - 1) / kNodesPerBlock
  uint32_t      blockCapacity       = 0;
  uint32_t      nodeCount           = 0;
  RetiredIndex* retired             = nullptr;
  uint8_t*      spare               = nullptr;  // the newest retired block's bytes not yet cut
  size_t        spareBytes          = 0;

  // How far fetchNamesAhead has fetched in the reader's buffer: the bytes ahead at its last
  // call, and the start of the line whose slot it fetches next.
  const uint8_t* fetchedFrom = nullptr;
  const uint8_t* fetchedTo   = nullptr;
  // The CRs of the 64 bytes from crWindow on (nullptr: none yet), bit i for byte i.
  const uint8_t* crWindow     = nullptr;
  uint64_t       crBits       = 0;
  int            linesToFetch = 0;  // calls of fetchNamesAhead before it fetches again
};

// A name of one to eight bytes as one word, zero past its length.
inline uint64_t nameKey(const uint8_t* bytes, int len) {
  uint64_t key = 0;
  // A name from its field of eight columns has all eight: one load, not a copy of any length.
  if (len == 8) {
    std::memcpy(&key, bytes, 8);
  } else {
    std::memcpy(&key, bytes, static_cast<size_t>(len));
  }
  return key;
}

// The slot holding the name of word key and length len, or the free slot where its probe
// ended (len 0); nullptr while there is no index.
IndexSlot* probeName(const NameIndex& index, uint64_t key, int len);
// The slot holding a name, nullptr for one not held (or one no slot can hold).
const IndexSlot* findName(const NameIndex& index, const BoundedString& name);
// Holds a name not held yet, probed already: free is where its probe ended, or nullptr.
void addName(NameIndex& index, uint64_t key, int len, int16_t value, IndexSlot* free);

// A fresh chain node's number, and the node a number names.
uint32_t    takeNode(NameIndex& index);
SymbolNode& nodeAt(const NameIndex& index, uint32_t number);

// Starts fetching the slots where later lookups or definitions will look for the eight name
// bytes from column (counted from 0) of lines to come, so that in a large index the wait for
// memory overlaps the work before it. ahead holds count bytes read ahead, from the next line
// on; called once a line, it keeps the fetching some lines ahead.
void fetchNamesAhead(NameIndex& index, const uint8_t* ahead, size_t count, int column);

// Gives every block back and empties the index; the end of a run, or a table cleared.
void releaseNameIndex(NameIndex& index);
