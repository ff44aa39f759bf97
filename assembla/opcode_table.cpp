// The opcode table: loaded once from its file, searched by a fixed bisection.
#include "opcode_table.h"

#include <cstring>

#include "files.h"
#include "hash_probe.h"

static constexpr uint16_t kUnit = 0x0013;

void loadOpcodeTable(OpcodeTable& table) {
  for (OpcodeEntry& slot : table.slots) slot.loaded = false;

  TextReader reader;
  openForReading(reader, kOpcodeTableName, HERE);
  BoundedString line(16);
  int           n = 0;
  while (!atEnd(reader, HERE)) {
    readLine(reader, line, HERE);
    if (n == kOpcodeRows) continue;  // the table has 160 slots; later lines are read and dropped
    OpcodeEntry& slot = table.slots[++n];
    assign(slot.key, substring(line, 1, 8));
    assign(slot.value, substring(line, 9, 8));
    slot.loaded = true;
  }
  indexKeys(table);
}

// The search's order: a slot that no line filled matches nothing and sorts above everything.
static Order orderAgainst(const BoundedString& argument, const OpcodeEntry& slot) {
  return slot.loaded ? compare(argument, slot.key) : Order::less;
}

// The bisection: the slot that matches the argument, or 0.
static int bisect(const OpcodeTable& table, const BoundedString& opcodeField) {
  int lo = 1, hi = kOpcodeRows + 1, mid = (lo + hi) / 2;
  // 160 iterations, but once the probe sits on a match, or on a slot it probed just before,
  // every later iteration repeats it and nothing can change.
  for (int iteration = 0; iteration < kOpcodeRows; ++iteration) {
    const Order order = orderAgainst(opcodeField, table.slots[mid]);
    if (order == Order::equal) return mid;
    if (order == Order::less) {
      hi = mid;
    } else {
      lo = mid;
    }
    const int previous = mid;
    mid                = (lo + hi) / 2;
    if (mid == previous) break;
  }
  return 0;
}

namespace {

// Where the index holds the key, or the free place where it would go.
const IndexedKey& find(const OpcodeTable& table, uint64_t key, uint8_t len) {
  constexpr size_t kPlaces = sizeof table.index / sizeof table.index[0];
  static_assert(kPlaces == 1024);
  size_t at = firstSlot(key ^ len, 10);
  while (table.index[at].len != 0 && (table.index[at].key != key || table.index[at].len != len)) {
    at = (at + 1) % kPlaces;
  }
  return table.index[at];
}

}  // namespace

void indexKeys(OpcodeTable& table) {
  for (IndexedKey& place : table.index) place = IndexedKey{};
  for (int n = 1; n <= kOpcodeRows; ++n) {
    const OpcodeEntry& entry = table.slots[n];
    if (!entry.loaded || entry.key.len == 0 || entry.key.len > 8) continue;
    const uint64_t key   = eightByteKey(entry.key);
    IndexedKey&    place = table.index[&find(table, key, entry.key.len) - table.index];
    if (place.len == 0)
      place = IndexedKey{key, entry.key.len, static_cast<int16_t>(bisect(table, entry.key))};
  }
}

// A program uses a few dozen keys over and over, and a table has at most 160: each key's
// bisection is done once, when the table is loaded, and the search finds its result in the
// index, where a cache of results as first found would still bisect again for some lines.
// 1,024 places for at most 160 keys, so that a key is nearly always in its first place and a
// second probe is seldom there to mispredict.
const BoundedString* findOpcode(const OpcodeTable& table, const BoundedString& opcodeField) {
  const int slot = opcodeField.len >= 1 && opcodeField.len <= 8
                       ? find(table, eightByteKey(opcodeField), opcodeField.len).slot
                       : bisect(table, opcodeField);
  return slot > 0 ? &table.slots[slot].value : nullptr;
}
