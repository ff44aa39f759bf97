// The label index: open addressing by a multiplied word, grown by doubling, its old blocks
// reused as node memory, and its slots fetched ahead of the lines.
#include "name_index.h"

#include <bit>
#include <new>

#include "fatal.h"
#include "host.h"
#include "text_lines.h"

// The same unit as the table: a stop for memory here is memory for labels.
static constexpr uint16_t kUnit = 0x0012;

// ---- Chain nodes by number ----------------------------------------------------------------

SymbolNode& nodeAt(const NameIndex& index, uint32_t number) {
  const uint32_t taken = number - 1;
  return index.blocks[taken / kNodesPerBlock].block->nodes[taken % kNodesPerBlock];
}

// A node block for the nodes to come: cut from the newest retired index block when it has
// room, else allocated; the list of blocks grows by doubling.
static void addNodeBlock(NameIndex& index) {
  const uint32_t held = index.nodeCount / kNodesPerBlock;
  if (held == index.blockCapacity) {
    const uint32_t capacity = index.blockCapacity == 0 ? 16 : 2 * index.blockCapacity;
    void*          list     = host().allocate(sizeof(HeldBlock) * capacity);
    if (list == nullptr) fatalIoStop(203, HERE);
    HeldBlock* grown = static_cast<HeldBlock*>(list);
    for (uint32_t i = 0; i < held; ++i) grown[i] = index.blocks[i];
    host().release(index.blocks);
    index.blocks        = grown;
    index.blockCapacity = capacity;
  }
  const bool own   = index.spareBytes < sizeof(NodeBlock);
  void*      block = own ? host().allocate(sizeof(NodeBlock)) : index.spare;
  if (block == nullptr) fatalIoStop(203, HERE);
  if (!own) {
    index.spare += sizeof(NodeBlock);
    index.spareBytes -= sizeof(NodeBlock);
  }
  index.blocks[held] = HeldBlock{new (block) NodeBlock, own};
}

uint32_t takeNode(NameIndex& index) {
  if (index.nodeCount % kNodesPerBlock == 0) addNodeBlock(index);
  return ++index.nodeCount;
}

// ---- The index of every name -------------------------------------------------------------

// The name's word times an odd constant, 64 by 64 bits to 128, the two halves folded: every
// byte reaches every bit of the slot number in one multiply, so that names differing only in
// their last characters (L0000001, L0000002) do not fall into long runs of neighbouring slots,
// as they did under a shift, a multiply and a shift. Without 128-bit products, the finalizer
// with both of its rounds spreads them as well.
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
  return held.len == len && nameKey(held.key, 8) == key;
}

static IndexSlot* probeSlots(const NameIndex& index, uint64_t key, int len) {
  const uint32_t mask = index.capacity - 1;
  for (uint32_t slot = slotHash(key, len) & mask;; slot = (slot + 1) & mask) {
    IndexSlot& held = index.slots[slot];
    if (held.len == 0 || holds(held, key, len)) return &held;
  }
}

IndexSlot* probeName(const NameIndex& index, uint64_t key, int len) {
  return index.capacity != 0 ? probeSlots(index, key, len) : nullptr;
}

const IndexSlot* findName(const NameIndex& index, const BoundedString& name) {
  if (index.capacity == 0 || name.len == 0 || name.len > 8) return nullptr;
  const IndexSlot* held = probeSlots(index, nameKey(name.bytes, name.len), name.len);
  return held->len != 0 ? held : nullptr;
}

static void placeIndexed(NameIndex& index, const IndexSlot& entry) {
  const uint32_t mask = index.capacity - 1;
  uint32_t       slot = slotHash(nameKey(entry.key, 8), entry.len) & mask;
  while (index.slots[slot].len != 0) slot = (slot + 1) & mask;
  index.slots[slot] = entry;
  ++index.count;
}

// An index of more slots than this lies mostly outside the caches: below it the next line's
// slot comes in time, and a search for the lines after it would cost more than it gains.
static constexpr uint32_t kCachedSlots = 1u << 18;

// The names of a full index placed in the one grown out of it. From kCachedSlots up every slot
// is placed without a branch on whether it is free: half are, in no order, so that branch would
// be mispredicted at every other slot. A free slot is written to a slot of its own that no probe
// reads. Below, the branch stays: hashing the free slots would cost more than it saves there.
static void placeEveryName(NameIndex& grown, const IndexSlot* from, uint32_t slots) {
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
    uint32_t         slot  = slotHash(nameKey(moved.key, 8), moved.len) & mask;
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
static void retireIndex(NameIndex& index, IndexSlot* slots, size_t bytes) {
  if (bytes < sizeof(RetiredIndex) + sizeof(NodeBlock)) {
    host().release(slots);
    return;
  }
  index.retired    = new (slots) RetiredIndex{index.retired};
  index.spare      = reinterpret_cast<uint8_t*>(index.retired + 1);
  index.spareBytes = bytes - sizeof(RetiredIndex);
}

// The index's first size: room for the bucket heads and as many names more.
static constexpr uint32_t kFirstSlots = 256;

// The index at twice its size (at its first size when there is none yet).
[[gnu::noinline]] static void growIndex(NameIndex& index) {
  const uint32_t capacity = index.capacity == 0 ? kFirstSlots : 2 * index.capacity;
  void*          block    = host().allocate(sizeof(IndexSlot) * capacity);
  if (block == nullptr) fatalIoStop(203, HERE);
  IndexSlot* const full  = index.slots;
  const uint32_t   slots = index.capacity;
  index.slots            = static_cast<IndexSlot*>(block);
  index.capacity         = capacity;
  index.count            = 0;
  std::memset(static_cast<void*>(index.slots), 0, sizeof(IndexSlot) * capacity);
  placeEveryName(index, full, slots);
  if (full != nullptr) retireIndex(index, full, sizeof(IndexSlot) * slots);
}

void addName(NameIndex& index, uint64_t key, int len, int16_t value, IndexSlot* free) {
  IndexSlot entry{{}, value, static_cast<uint8_t>(len)};
  std::memcpy(entry.key, &key, 8);
  if (2 * (index.count + 1) > index.capacity) {  // keep at least half the slots free
    growIndex(index);
    free = nullptr;
  }
  if (free == nullptr) {
    placeIndexed(index, entry);
  } else {
    *free = entry;
    ++index.count;
  }
}

// ---- The end ------------------------------------------------------------------------------

void releaseNameIndex(NameIndex& index) {
  const uint32_t blocks = (index.nodeCount + kNodesPerBlock - 1) / kNodesPerBlock;
  for (uint32_t i = 0; i < blocks; ++i) {
    const HeldBlock held = index.blocks[i];
    held.block->~NodeBlock();
    if (held.ownAllocation) host().release(held.block);
  }
  host().release(index.blocks);
  while (RetiredIndex* block = index.retired) {
    index.retired = block->previous;
    block->~RetiredIndex();
    host().release(block);
  }
  host().release(index.slots);
  index = NameIndex{};
}

// ---- Fetching ahead -----------------------------------------------------------------------

// Starts fetching the slot where a probe for the eight name bytes at name begins; a slot of
// 12 bytes may end in the cache line after its first.
static void fetchSlot(const NameIndex& index, const uint8_t* name) {
  const IndexSlot* slot = &index.slots[slotHash(nameKey(name, 8), 8) & (index.capacity - 1)];
  __builtin_prefetch(slot);
  __builtin_prefetch(&slot->len);
}

// How many lines' slots of an index larger than the caches are fetched at a time, so that the
// fetches stand 8 to 16 lines ahead: from memory a slot takes longer than a line or two.
static constexpr int kFetchLines = 8;

// The fetching ahead in an index larger than the caches, kept out of fetchNamesAhead so that a
// small index pays for none of it. Called every kFetchLines lines, it fetches the slots of the
// next kFetchLines lines after those it fetched before, so that the fetches stand 8 to 16 lines
// ahead; a buffer read afresh (the bytes ahead no later than at the last call) or a pass that
// starts again begins anew, with twice as many. The lines' CRs are taken one by one off the
// bits of a window of 64 bytes, which moves on by 64, rather than searched for line by line.
[[gnu::noinline]] static void fetchFarAhead(NameIndex& index, const uint8_t* ahead, size_t count,
                                            int column) {
  const uint8_t* const end   = ahead + count;
  const auto           at    = [](const uint8_t* p) { return reinterpret_cast<uintptr_t>(p); };
  int                  lines = kFetchLines;
  if (at(ahead) <= at(index.fetchedFrom) || at(index.fetchedTo) < at(ahead) ||
      at(index.fetchedTo) > at(end)) {
    index.fetchedTo = ahead;
    index.crWindow  = nullptr;
    lines           = 2 * kFetchLines;
  }
  index.fetchedFrom   = ahead;
  const uint8_t* line = index.fetchedTo;
  // The CRs not yet passed are the bits left of the window's; with no window, the next one
  // starts at the line.
  const uint8_t* window = index.crWindow;
  uint64_t       crBits = window != nullptr ? index.crBits : 0;
  const uint8_t* next   = window != nullptr ? window + 64 : line;
  for (; lines > 0 && line != end; --lines) {
    const uint8_t* cr = nullptr;
    while (crBits == 0) {
      if (end - next < 64) {
        window = nullptr;
        cr     = carriageReturnIn(next, static_cast<size_t>(end - next));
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
    if (end - line >= column + 8) fetchSlot(index, line + column);
    line = afterLineEnd(cr, end);
  }
  index.fetchedTo = line;
  index.crWindow  = window;
  index.crBits    = crBits;
}

void fetchNamesAhead(NameIndex& index, const uint8_t* ahead, size_t count, int column) {
  // The index's first size (256 slots, 3 KiB: the bucket heads and a few more names) stays in
  // the nearest cache: fetching for it only costs.
  if (index.capacity <= kFirstSlots) return;
  // While the index fits in the caches, the next line's slot comes in time, and a search for
  // the lines after it costs more than it gains.
  if (index.capacity > kCachedSlots) {
    if (--index.linesToFetch <= 0) {
      fetchFarAhead(index, ahead, count, column);
      index.linesToFetch = kFetchLines;
    }
  } else if (count >= static_cast<size_t>(column) + 8) {
    fetchSlot(index, ahead + column);
  }
}
