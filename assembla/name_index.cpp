// The label index: open addressing by a multiplied word, grown by doubling, and its slots
// fetched ahead of the lines.
#include "name_index.h"

#include <bit>
#include <cstring>
#include <new>

#include "bounded_string.h"
#include "fatal.h"
#include "host.h"
#include "text_lines.h"

// The same unit as the table: a stop for memory here is memory for labels.
static constexpr uint16_t kUnit = 0x0012;

// Not the tables' firstSlot (hash_probe.h): a name's last characters are its word's top bytes,
// which a product's top bits alone would spread over few slots. The word times the same odd
// constant, 64 by 64 bits to 128, the two halves folded: every byte reaches every bit of the
// slot number in one multiply, so that names differing only in their last characters
// (L0000001, L0000002) do not fall into long runs of neighbouring slots.
static uint32_t slotHash(uint64_t key, int len) {
  key ^= static_cast<uint64_t>(len) << 60;
  const unsigned __int128 product = static_cast<unsigned __int128>(key) * 0x9E3779B97F4A7C15ULL;
  return static_cast<uint32_t>(static_cast<uint64_t>(product) ^
                               static_cast<uint64_t>(product >> 64));
}

static bool holds(const IndexSlot& held, uint64_t key, int len) {
  return held.len == len && eightByteKey(held.key, 8) == key;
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

const IndexSlot* findName(const NameIndex& index, uint64_t key, int len) {
  if (index.capacity == 0 || len == 0 || len > 8) return nullptr;
  const IndexSlot* held = probeSlots(index, key, len);
  return held->len != 0 ? held : nullptr;
}

static void placeIndexed(NameIndex& index, const IndexSlot& entry) {
  const uint32_t mask = index.capacity - 1;
  uint32_t       slot = slotHash(eightByteKey(entry.key, 8), entry.len) & mask;
  while (index.slots[slot].len != 0) slot = (slot + 1) & mask;
  index.slots[slot] = entry;
  ++index.count;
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
  for (uint32_t i = 0; i < slots; ++i) {
    if (full[i].len != 0) placeIndexed(index, full[i]);
  }
  if (full == nullptr) return;
  index.retired    = new (full) RetiredSlots{index.retired};
  index.spare      = reinterpret_cast<uint8_t*>(index.retired + 1);
  index.spareBytes = sizeof(IndexSlot) * slots - sizeof(RetiredSlots);
}

void* takeRetiredBytes(NameIndex& index, size_t bytes) {
  if (index.spareBytes < bytes) return nullptr;
  void* taken = index.spare;
  index.spare += bytes;
  index.spareBytes -= bytes;
  return taken;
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

void releaseNameIndex(NameIndex& index) {
  while (RetiredSlots* block = index.retired) {
    index.retired = block->previous;
    block->~RetiredSlots();
    host().release(block);
  }
  host().release(index.slots);
  index = NameIndex{};
}

// ---- Fetching ahead -----------------------------------------------------------------------

// Starts fetching the slot where a probe for the eight name bytes at name begins; a slot of
// 12 bytes may end in the cache line after its first.
static void fetchSlot(const NameIndex& index, const uint8_t* name) {
  const IndexSlot* slot = &index.slots[slotHash(eightByteKey(name, 8), 8) & (index.capacity - 1)];
  __builtin_prefetch(slot);
  __builtin_prefetch(&slot->len);
}

// How many lines' slots of an index larger than the caches are fetched at a time, so that the
// fetches stand 8 to 16 lines ahead: from memory a slot takes longer than a line or two.
static constexpr int kFetchLines = 8;

// Called every kFetchLines lines, the fetching ahead fetches the slots of the
// next kFetchLines lines after those it fetched before, so that the fetches stand 8 to 16 lines
// ahead; a buffer read afresh (the bytes ahead no later than at the last call) or a pass that
// starts again begins anew, with twice as many. The lines' CRs are taken one by one off the
// bits of a window of 64 bytes, which moves on by 64, rather than searched for line by line.
static void fetchLinesAhead(const NameIndex& index, FetchAhead& fetched, const uint8_t* ahead,
                            size_t count, int column) {
  const uint8_t* const end   = ahead + count;
  const auto           at    = [](const uint8_t* p) { return reinterpret_cast<uintptr_t>(p); };
  int                  lines = kFetchLines;
  if (at(ahead) <= at(fetched.fetchedFrom) || at(fetched.fetchedTo) < at(ahead) ||
      at(fetched.fetchedTo) > at(end)) {
    fetched.fetchedTo = ahead;
    fetched.crWindow  = nullptr;
    lines             = 2 * kFetchLines;
  }
  fetched.fetchedFrom = ahead;
  const uint8_t* line = fetched.fetchedTo;
  // The CRs not yet passed are the bits left of the window's; with no window, the next one
  // starts at the line.
  const uint8_t* window = fetched.crWindow;
  uint64_t       crBits = window != nullptr ? fetched.crBits : 0;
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
  fetched.fetchedTo = line;
  fetched.crWindow  = window;
  fetched.crBits    = crBits;
}

void fetchFarAhead(const NameIndex& index, FetchAhead& fetched, const uint8_t* ahead, size_t count,
                   int column) {
  if (--fetched.linesToFetch > 0) return;
  fetchLinesAhead(index, fetched, ahead, count, column);
  fetched.linesToFetch = kFetchLines;
}
