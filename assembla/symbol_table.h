// The hashed table of labels: 101 bucket heads with chained nodes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bounded_string.h"

struct Run;

inline constexpr int kBuckets = 101;

// A label's name as the table holds it: at most 8 bytes, compared by length and bytes.
struct SymbolName {
  uint8_t len = 0;
  uint8_t bytes[8];
};

// A chain's links are node numbers: 0 is none, and node n is the n-th node taken. A number is
// half a pointer's size, so a node is 16 bytes, not 24.
struct SymbolNode {
  SymbolName name;
  int16_t    value = 0;
  uint32_t   next  = 0;
};

struct SymbolEntry {
  SymbolName name;  // " " in an empty bucket
  int16_t    value = 0;
  uint32_t   next  = 0;
};

// Every defined name's value, the bucket heads' and the chain nodes', beside the buckets: a
// name is held at most once in the table and neither changes once defined, so finding it here
// gives what comparing its bucket's head and walking the chain gives, without the bucket's hash
// (some 40 instructions), the walk or a touch of the node. The key is bytes, so that a slot is
// 12 bytes, not 16: a million labels' index is 24 MiB, and the memory it grows through 24 MiB
// more, where fresh memory costs the kernel's first touch (a million labels: 66.6 MB at the
// peak to 50.2).
struct IndexSlot {
  uint8_t key[8];  // the name's bytes, zero past its length
  int16_t value = 0;
  uint8_t len   = 0;  // 0: a free slot (a held name has at least one byte)
};

struct NameIndex {
  IndexSlot* slots    = nullptr;  // open addressing
  uint32_t   capacity = 0;        // 0 or a power of two
  uint32_t   count    = 0;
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
// are cut from it instead of fresh memory, which here costs a page fault each 4 KiB (100,000
// labels: 28.6 ms to 26.3; a million: 269 to 264). Held until the end of the run.
struct RetiredIndex {
  RetiredIndex* previous = nullptr;
};

struct SymbolTable {
  SymbolEntry   buckets[kBuckets];
  SymbolNode*   chainEnds[kBuckets] = {};  // each chain's last node, so appending needs no walk
  NameIndex     nameIndex;
  HeldBlock*    blocks        = nullptr;  // node n lies in block (n - 1) / kNodesPerBlock
  uint32_t      blockCapacity = 0;
  uint32_t      nodeCount     = 0;
  RetiredIndex* retired       = nullptr;
  uint8_t*      spare         = nullptr;  // the newest retired block's bytes not yet cut
  size_t        spareBytes    = 0;
  // How far prefetchName has fetched ahead in the reader's buffer: the bytes ahead at its last
  // call, and the start of the line whose slot it fetches next.
  const uint8_t* fetchedFrom = nullptr;
  const uint8_t* fetchedTo   = nullptr;
  // The CRs of the 64 bytes from crWindow on (nullptr: none yet), bit i for byte i.
  const uint8_t* crWindow     = nullptr;
  uint64_t       crBits       = 0;
  int            linesToFetch = 0;  // calls of prefetchName before it fetches again
};

void    clearSymbolTable(Run& run);
int16_t hashLabel(const BoundedString& name);
void    defineLabel(Run& run, const BoundedString& label, const BoundedString& operand,
                    const BoundedString& opcodeColumn, int16_t location);
// Starts fetching the index slot where a later lookup or definition will look for the eight
// name bytes from column (counted from 0) of a line to come, so that in a large table the wait
// for memory overlaps the work before it. ahead holds count bytes read ahead, from the next
// line on; called once a line, it keeps the fetching some lines ahead.
void prefetchName(Run& run, const uint8_t* ahead, size_t count, int column);
// 0 for a name that is in no bucket (unknownOperand is set).
int16_t lookupOperand(Run& run, const BoundedString& name);
// Gives the chain nodes back; the end of a run.
void releaseSymbolTable(SymbolTable& table);

// The node a link names; nullptr for 0, the end of a chain.
const SymbolNode* chainNode(const SymbolTable& table, uint32_t number);

// A held name as a field of capacity 8.
BoundedString nameText(const SymbolName& held);
