// The symbol table: bucket hash, label definition with its constant tests, operand lookup.
#include "symbol_table.h"

#include <bit>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fatal.h"
#include "host.h"
#include "run.h"

static constexpr uint16_t kUnit = 0x0012;

static constexpr uint8_t kEightBlankBytes[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

static uint64_t keyOf(const uint8_t* bytes, int len) {
  uint64_t key = 0;
  // A name from its field of eight columns has all eight: one load, not a copy of any length.
  if (len == 8) {
    std::memcpy(&key, bytes, 8);
  } else {
    std::memcpy(&key, bytes, static_cast<size_t>(len));
  }
  return key;
}

static bool sameName(const SymbolName& held, const BoundedString& name) {
  if (held.len != name.len) return false;
  // Compared as one word each, as a bucket's head is at every lookup (a million lines without
  // labels: 1.5% of the instructions).
  if (held.len == 8) return keyOf(held.bytes, 8) == keyOf(name.bytes, 8);
  for (int i = 0; i < held.len; ++i) {
    if (held.bytes[i] != name.bytes[i]) return false;
  }
  return true;
}

BoundedString nameText(const SymbolName& held) {
  BoundedString text(8);
  text.len = held.len;
  std::memcpy(text.bytes, held.bytes, held.len);
  return text;
}

static void setName(SymbolName& held, const BoundedString& name) {
  held.len = static_cast<uint8_t>(name.len < 8 ? name.len : 8);
  // A name from its field of eight columns has all eight: one move, not a copy of any length.
  if (held.len == 8) {
    std::memcpy(held.bytes, name.bytes, 8);
  } else {
    std::memcpy(held.bytes, name.bytes, held.len);
  }
}

static bool isEmptyBucket(const SymbolEntry& bucket) {
  return bucket.name.len == 1 && bucket.name.bytes[0] == ' ';
}

// The bucket of a name, inline where a definition needs it; hashLabel is the same for callers
// outside.
static inline int16_t bucketOf(const BoundedString& name) {
  // The codes of positions 1 to 8; positions past the name's length read as blanks. Taken
  // whole first, as a field of eight columns has all eight (pfit: 0.3 M of 62.5 M instructions
  // went to testing each position against the length).
  uint8_t code[8];
  if (name.len >= 8) {
    std::memcpy(code, name.bytes, 8);
  } else {
    std::memcpy(code, kEightBlankBytes, 8);
    std::memcpy(code, name.bytes, name.len);
  }
#if defined(__SSE2__)
  // The weighted sums as one multiply of eight 16-bit codes, added in pairs: the low five
  // weights in the first three pairs (exact in 32 bits, so wrapping their sum at 16 bits wraps
  // each product), and the high three as 100000 times c6 + 10 c7 + 100 c8, the pair of the last
  // two in the fourth (40 instructions a name to about 30).
  const __m128i codes = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(code)),
                                          _mm_setzero_si128());
  const __m128i weighed =
      _mm_madd_epi16(codes, _mm_setr_epi16(1, 10, 100, 1000, 10000, 0, 10, 100));
  const __m128i pairs   = _mm_add_epi32(weighed, _mm_srli_si128(weighed, 4));  // 0+1, 1+2, 2+3
  const auto    lowFive = static_cast<uint32_t>(_mm_cvtsi128_si32(pairs)) +
                       static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(weighed, 8)));
  const auto     lastTwo = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(weighed, 12)));
  const uint16_t low     = static_cast<uint16_t>(lowFive);
  const int64_t  high    = 100000LL * (code[5] + static_cast<int64_t>(lastTwo));
#else
  // The low five weights wrap at 16 bits and are read as signed before the high three join.
  uint16_t low = 0;
  for (int i = 0, weight = 1; i < 5; ++i, weight *= 10) {
    low = static_cast<uint16_t>(low + static_cast<uint16_t>(weight * code[i]));
  }
  const int64_t high = 100000LL * code[5] + 1000000LL * code[6] + 10000000LL * code[7];
#endif
  const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(high + static_cast<int16_t>(low)));
  const int32_t remainder = sum % kBuckets;
  return static_cast<int16_t>(remainder < 0 ? (remainder + kBuckets) % kBuckets : remainder);
}

int16_t hashLabel(const BoundedString& name) {
  return bucketOf(name);
}

// ---- Chain nodes by number ----------------------------------------------------------------

static SymbolNode& nodeAt(const SymbolTable& table, uint32_t number) {
  const uint32_t taken = number - 1;
  return table.blocks[taken / kNodesPerBlock].block->nodes[taken % kNodesPerBlock];
}

const SymbolNode* chainNode(const SymbolTable& table, uint32_t number) {
  return number == 0 ? nullptr : &nodeAt(table, number);
}

// A node block for the nodes to come: cut from the newest retired index block when it has
// room, else allocated; the list of blocks grows by doubling.
static void addNodeBlock(SymbolTable& table) {
  const uint32_t held = table.nodeCount / kNodesPerBlock;
  if (held == table.blockCapacity) {
    const uint32_t capacity = table.blockCapacity == 0 ? 16 : 2 * table.blockCapacity;
    void*          list     = host().allocate(sizeof(HeldBlock) * capacity);
    if (list == nullptr) fatalIoStop(203, HERE);
    HeldBlock* grown = static_cast<HeldBlock*>(list);
    for (uint32_t i = 0; i < held; ++i) grown[i] = table.blocks[i];
    host().release(table.blocks);
    table.blocks        = grown;
    table.blockCapacity = capacity;
  }
  const bool own   = table.spareBytes < sizeof(NodeBlock);
  void*      block = own ? host().allocate(sizeof(NodeBlock)) : table.spare;
  if (block == nullptr) fatalIoStop(203, HERE);
  if (!own) {
    table.spare += sizeof(NodeBlock);
    table.spareBytes -= sizeof(NodeBlock);
  }
  table.blocks[held] = HeldBlock{new (block) NodeBlock, own};
}

static uint32_t newNode(SymbolTable& table) {
  if (table.nodeCount % kNodesPerBlock == 0) addNodeBlock(table);
  return ++table.nodeCount;
}

// ---- The index of every name -------------------------------------------------------------

// The name's word times an odd constant, 64 by 64 bits to 128, the two halves folded: every
// byte reaches every bit of the slot number in one multiply. The finalizer used before (a shift,
// a multiply, a shift) let names that differ only in their last characters (L0000001,
// L0000002) fall into long runs of neighbouring slots: 100,000 such labels took 5.1 probes a
// definition and 2.8 a lookup, where this takes 1.6 and 1.3 (random names: 1.75 and 1.3 with
// either); a million took 5.9 and 4.3, now 1.8 and 1.6, and their run 170 ms of processor time
// to 155. Without 128-bit products, the finalizer with both of its rounds does as well.
static uint32_t slotHash(uint64_t key, int len) {
  key ^= static_cast<uint64_t>(len) << 60;
#ifdef __SIZEOF_INT128__
  const unsigned __int128 product = static_cast<unsigned __int128>(key) * 0x9E3779B97F4A7C15ULL;
  return static_cast<uint32_t>(static_cast<uint64_t>(product) ^
                               static_cast<uint64_t>(product >> 64));
#else
  key ^= key >> 33;
  key *= 0xFF51AFD7ED558CCDULL;
  key ^= key >> 33;
  key *= 0xC4CEB9FE1A85EC53ULL;
  key ^= key >> 33;
  return static_cast<uint32_t>(key);
#endif
}

static bool holds(const IndexSlot& held, uint64_t key, int len) {
  return held.len == len && keyOf(held.key, 8) == key;
}

// The slot holding the name of word key and length len, or the free slot where its probe
// ended (len 0); the index has slots.
static IndexSlot* probeIndexed(const NameIndex& index, uint64_t key, int len) {
  const uint32_t mask = index.capacity - 1;
  for (uint32_t slot = slotHash(key, len) & mask;; slot = (slot + 1) & mask) {
    IndexSlot& held = index.slots[slot];
    if (held.len == 0 || holds(held, key, len)) return &held;
  }
}

// The same for a name; nullptr when there is no index yet or the name cannot be held.
static IndexSlot* probeIndexed(const NameIndex& index, const BoundedString& name) {
  if (index.capacity == 0 || name.len == 0 || name.len > 8) return nullptr;
  return probeIndexed(index, keyOf(name.bytes, name.len), name.len);
}

static const IndexSlot* findIndexed(const NameIndex& index, const BoundedString& name) {
  const IndexSlot* held = probeIndexed(index, name);
  return held != nullptr && held->len != 0 ? held : nullptr;
}

static void placeIndexed(NameIndex& index, const IndexSlot& entry) {
  const uint32_t mask = index.capacity - 1;
  uint32_t       slot = slotHash(keyOf(entry.key, 8), entry.len) & mask;
  while (index.slots[slot].len != 0) slot = (slot + 1) & mask;
  index.slots[slot] = entry;
  ++index.count;
}

// An index of more slots than this lies mostly outside the caches. One of 2^18 slots (3 MiB,
// 100,000 labels) still gets the next line's slot in time, and the search for the lines after
// it cost more (100,000 labels: 27.5 ms to 25.8; 222.6 M instructions to 208.2).
static constexpr uint32_t kCachedSlots = 1u << 18;

// The names of a full index placed in the one grown out of it. From kCachedSlots up every slot
// is placed without a branch on whether it is free: half are, in no order, so that branch was
// mispredicted at every other slot (a million labels: 106-109 ms of user time to 101-105 in
// five alternated pairs of thirty runs or more). A free slot is written to a slot of its own that
// no probe reads. Below, the branch stays: hashing the free slots cost more instructions than it
// saved there (pfit: 36.15 M to 36.59 M).
static void placeEveryName(NameIndex& grown, const NameIndex& full) {
  const IndexSlot* const from  = full.slots;
  const uint32_t         slots = full.capacity;
  if (slots < kCachedSlots) {
    for (uint32_t i = 0; i < slots; ++i) {
      if (from[i].len != 0) placeIndexed(grown, from[i]);
    }
    return;
  }
  IndexSlot* const to    = grown.slots;
  const uint32_t   mask  = grown.capacity - 1;
  uint32_t         count = 0;
  IndexSlot        unused;
  for (uint32_t i = 0; i < slots; ++i) {
    const IndexSlot& moved = from[i];
    const uint8_t    held  = moved.len != 0 ? 0xFF : 0;  // the probe stops at once when free
    uint32_t         slot  = slotHash(keyOf(moved.key, 8), moved.len) & mask;
    while ((to[slot].len & held) != 0) slot = (slot + 1) & mask;
    // The target picked by a mask, not by a choice of pointers, which the compiler turns back
    // into the branch.
    const uintptr_t toSlot = -static_cast<uintptr_t>(held & 1);
    const uintptr_t target = (reinterpret_cast<uintptr_t>(&to[slot]) & toSlot) |
                             (reinterpret_cast<uintptr_t>(&unused) & ~toSlot);
    *reinterpret_cast<IndexSlot*>(target) = moved;
    count += held & 1;
  }
  grown.count += count;
}

// Keeps a block the index grew out of for the node blocks to come, when one fits in it.
static void retireIndex(SymbolTable& table, IndexSlot* slots, size_t bytes) {
  if (bytes < sizeof(RetiredIndex) + sizeof(NodeBlock)) {
    host().release(slots);
    return;
  }
  table.retired    = new (slots) RetiredIndex{table.retired};
  table.spare      = reinterpret_cast<uint8_t*>(table.retired + 1);
  table.spareBytes = bytes - sizeof(RetiredIndex);
}

// The index's first size: room for the bucket heads and as many names more.
static constexpr uint32_t kFirstSlots = 256;

// The index at twice its size (at its first size when there is none yet).
[[gnu::noinline]] static void growIndex(SymbolTable& table) {
  NameIndex&     index    = table.nameIndex;
  const uint32_t capacity = index.capacity == 0 ? kFirstSlots : 2 * index.capacity;
  void*          block    = host().allocate(sizeof(IndexSlot) * capacity);
  if (block == nullptr) fatalIoStop(203, HERE);
  NameIndex grown{static_cast<IndexSlot*>(block), capacity, 0};
  std::memset(static_cast<void*>(grown.slots), 0, sizeof(IndexSlot) * capacity);
  placeEveryName(grown, index);
  if (index.slots != nullptr) retireIndex(table, index.slots, sizeof(IndexSlot) * index.capacity);
  index = grown;
}

// The name of word key and length len, probed already: free is where its probe ended, or
// nullptr. The index is grown first when it is too full, and the name placed afresh. Inline,
// with the probe's word, and the growth kept out of line: a definition's call and its second
// load of the name were some 15 instructions a label.
static inline void addIndexed(SymbolTable& table, uint64_t key, int len, int16_t value,
                              IndexSlot* free) {
  NameIndex& index = table.nameIndex;
  IndexSlot  entry{{}, value, static_cast<uint8_t>(len)};
  std::memcpy(entry.key, &key, 8);
  if (2 * (index.count + 1) > index.capacity) {  // keep at least half the slots free
    growIndex(table);
    free = nullptr;
  }
  if (free == nullptr) {
    placeIndexed(index, entry);
  } else {
    *free = entry;
    ++index.count;
  }
}

// ---- The table ------------------------------------------------------------------------------

void releaseSymbolTable(SymbolTable& table) {
  const uint32_t blocks = (table.nodeCount + kNodesPerBlock - 1) / kNodesPerBlock;
  for (uint32_t i = 0; i < blocks; ++i) {
    const HeldBlock held = table.blocks[i];
    held.block->~NodeBlock();
    if (held.ownAllocation) host().release(held.block);
  }
  host().release(table.blocks);
  table.blocks        = nullptr;
  table.blockCapacity = 0;
  table.nodeCount     = 0;
  while (RetiredIndex* block = table.retired) {
    table.retired = block->previous;
    block->~RetiredIndex();
    host().release(block);
  }
  table.spare        = nullptr;
  table.spareBytes   = 0;
  table.fetchedFrom  = nullptr;
  table.fetchedTo    = nullptr;
  table.crWindow     = nullptr;
  table.linesToFetch = 0;
  for (int h = 0; h < kBuckets; ++h) {
    table.buckets[h].next = 0;
    table.chainEnds[h]    = nullptr;
  }
  host().release(table.nameIndex.slots);
  table.nameIndex = NameIndex{};
}

void clearSymbolTable(Run& run) {
  SymbolTable& table = run.symbolTable;
  releaseSymbolTable(table);
  for (SymbolEntry& bucket : table.buckets) {
    bucket.next  = 0;
    bucket.value = 0;
    setName(bucket.name, BoundedString(" "));
  }
}

static int16_t low16(int32_t number) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(number)));
}

static bool definesNothing(const BoundedString& label) {
  // An empty field (a line that ends before column 1) counts as eight blanks.
  return label.len == 0 ||
         (label.len == 8 && keyOf(label.bytes, 8) == keyOf(kEightBlankBytes, 8)) ||
         label.bytes[0] == 13;
}

void defineLabel(Run& run, const BoundedString& labelText, const BoundedString& operand,
                 const BoundedString& opcodeColumn, int16_t location) {
  // The label as its field of eight columns holds it; pass 1's field is that already, and a
  // copy of it for every line was 0.9 M of 61 M instructions on pfit.
  BoundedString cut(8);
  if (labelText.len > 8) assign(cut, labelText);
  const BoundedString& label = labelText.len > 8 ? cut : labelText;
  if (definesNothing(label)) return;
  // A name is held at most once in the whole table, so the index answers for the bucket and
  // its chain. The probe's free slot is where the new name goes, unless the index must grow.
  SymbolTable&   table = run.symbolTable;
  const uint64_t key   = keyOf(label.bytes, label.len);  // one to eight bytes here
  IndexSlot*     probed =
      table.nameIndex.capacity != 0 ? probeIndexed(table.nameIndex, key, label.len) : nullptr;
  if (probed != nullptr && probed->len != 0) {
    run.flags.duplicateLabel = true;
    return;
  }
  const int16_t h      = bucketOf(label);
  SymbolEntry&  bucket = table.buckets[h];

  // At a bucket's head a line is a constant when its column 10 is a blank.
  if (isEmptyBucket(bucket)) {
    setName(bucket.name, label);
    const bool constant = opcodeColumn.len == 1 && opcodeColumn.bytes[0] == ' ';
    bucket.value        = constant ? low16(parseNumber(operand)) : location;
    addIndexed(table, key, label.len, bucket.value, probed);
    return;
  }

  const uint32_t number = newNode(table);
  SymbolNode&    node   = nodeAt(table, number);
  setName(node.name, label);
  // In a chain node a label is a constant when it begins with "#".
  node.value = label.bytes[0] == '#' ? low16(parseNumber(operand)) : location;
  node.next  = 0;

  SymbolNode*& last = table.chainEnds[h];
  if (last == nullptr) {
    bucket.next = number;
  } else {
    last->next = number;
  }
  last = &node;
  addIndexed(table, key, label.len, node.value, probed);
}

// Starts fetching the slot where a probe for the eight name bytes at name begins; a slot of
// 12 bytes may end in the cache line after its first.
static void fetchSlot(const NameIndex& index, const uint8_t* name) {
  const IndexSlot* slot = &index.slots[slotHash(keyOf(name, 8), 8) & (index.capacity - 1)];
  __builtin_prefetch(slot);
  __builtin_prefetch(&slot->len);
}

// The CRs among the 64 bytes from `from`, bit i for byte i; the bytes must be there.
static uint64_t carriageReturnsOf64(const uint8_t* from) {
  uint64_t found = 0;
#if defined(__SSE2__)
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  for (int at = 0; at < 64; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    found |= static_cast<uint64_t>(
                 static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, carriageReturn))))
             << at;
  }
#else
  for (int i = 0; i < 64; ++i) found |= static_cast<uint64_t>(from[i] == '\r') << i;
#endif
  return found;
}

// How many lines' slots of an index larger than the caches are fetched at a time, so that the
// fetches stand 8 to 16 lines ahead: from memory a slot takes longer than a line or two (a
// million labels: fetching the next line's slot only, 250 ms; 8 lines ahead, 236). Fetching 4 to
// 8 or 16 to 32 lines ahead measures the same.
static constexpr int kFetchLines = 8;

// The fetching ahead in an index larger than the caches, kept out of prefetchName so that a
// small index pays for none of it. Called every kFetchLines lines, it fetches the slots of the
// next kFetchLines lines after those it fetched before, so that the fetches stand 8 to 16 lines
// ahead; a buffer read afresh (the bytes ahead no later than at the last call) or a pass that
// starts again begins anew, with twice as many. The lines' CRs are taken one by one off the
// bits of a window of 64 bytes, which moves on by 64. A call for every line, with the library's
// memchr for its CR, cost 72 instructions a line (a million labelled lines: 144 M of 1,385 M).
[[gnu::noinline]] static void fetchFarAhead(SymbolTable& table, const uint8_t* ahead, size_t count,
                                            int column) {
  const uint8_t* const end   = ahead + count;
  const auto           at    = [](const uint8_t* p) { return reinterpret_cast<uintptr_t>(p); };
  int                  lines = kFetchLines;
  if (at(ahead) <= at(table.fetchedFrom) || at(table.fetchedTo) < at(ahead) ||
      at(table.fetchedTo) > at(end)) {
    table.fetchedTo = ahead;
    table.crWindow  = nullptr;
    lines           = 2 * kFetchLines;
  }
  table.fetchedFrom   = ahead;
  const uint8_t* line = table.fetchedTo;
  // The CRs not yet passed are the bits left of the window's; with no window, the next one
  // starts at the line.
  const uint8_t* window = table.crWindow;
  uint64_t       crBits = window != nullptr ? table.crBits : 0;
  const uint8_t* next   = window != nullptr ? window + 64 : line;
  for (; lines > 0 && line != end; --lines) {
    const uint8_t* cr = nullptr;
    while (crBits == 0) {
      if (end - next < 64) {
        window = nullptr;
        cr = static_cast<const uint8_t*>(std::memchr(next, '\r', static_cast<size_t>(end - next)));
        if (cr != nullptr) next = cr + 1;
        break;
      }
      window = next;
      crBits = carriageReturnsOf64(window);
      next += 64;
    }
    if (crBits != 0) {
      cr = window + std::countr_zero(crBits);
      crBits &= crBits - 1;
    }
    if (cr == nullptr) break;
    if (end - line >= column + 8) fetchSlot(table.nameIndex, line + column);
    line = cr + 1;
    if (line < end && *line == '\n') ++line;
  }
  table.fetchedTo = line;
  table.crWindow  = window;
  table.crBits    = crBits;
}

void prefetchName(Run& run, const uint8_t* ahead, size_t count, int column) {
  const NameIndex& index = run.symbolTable.nameIndex;
  // The index's first size (256 slots, 3 KiB: the bucket heads and a few more names) stays in
  // the nearest cache; fetching for it only cost (100,000 lines naming four constants: 2.6 M
  // instructions more than before the heads were indexed).
  if (index.capacity <= kFirstSlots) return;
  // While the index fits in the caches, the next line's slot comes in time, and a search for
  // the lines after it costs more than it gains.
  if (index.capacity > kCachedSlots) {
    SymbolTable& table = run.symbolTable;
    if (--table.linesToFetch <= 0) {
      fetchFarAhead(table, ahead, count, column);
      table.linesToFetch = kFetchLines;
    }
  } else if (count >= static_cast<size_t>(column) + 8) {
    fetchSlot(index, ahead + column);
  }
}

int16_t lookupOperand(Run& run, const BoundedString& name) {
  const SymbolTable& table = run.symbolTable;
  if (const IndexSlot* held = findIndexed(table.nameIndex, name)) return held->value;
  // A name the index cannot hold, or the blank name of an empty bucket, is still compared with
  // its bucket's head, as a lookup has always done.
  const SymbolEntry& bucket = table.buckets[hashLabel(name)];
  if (sameName(bucket.name, name)) return bucket.value;
  run.flags.unknownOperand = true;
  return 0;
}
