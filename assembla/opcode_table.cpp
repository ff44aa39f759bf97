// The opcode table: loaded once from its file, searched by a fixed bisection.
#include "opcode_table.h"

#include <cstring>

#include "files.h"
#include "run.h"

static constexpr uint16_t kUnit = 0x0013;

void loadOpcodeTable(Run& run) {
  OpcodeTable& table = run.opcodeTable;
  for (OpcodeEntry& slot : table.slots) slot.loaded = false;
  forgetSearches(table);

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

void forgetSearches(OpcodeTable& table) {
  for (RememberedSearch& search : table.remembered) search = RememberedSearch{};
}

// A program uses a few dozen keys over and over: each key's bisection is done once and its
// result remembered (pfit: the search took 4.0 M of 69 M instructions, 1.7 M remembered).
void searchOpcode(Run& run, const BoundedString& opcodeField) {
  OpcodeTable&      table      = run.opcodeTable;
  int               slot       = -1;
  RememberedSearch* remembered = nullptr;
  if (opcodeField.len >= 1 && opcodeField.len <= 8) {
    uint64_t key = 0;
    // A padded line's field has all eight columns: one load, not a copy of any length (pfit:
    // 1.0 M of 63.5 M instructions, with the same load for the label index's keys).
    if (opcodeField.len == 8) {
      std::memcpy(&key, opcodeField.bytes, 8);
    } else {
      std::memcpy(&key, opcodeField.bytes, opcodeField.len);
    }
    remembered = &table.remembered[((key ^ opcodeField.len) * 0x9E3779B97F4A7C15ULL) >> 54];
    if (remembered->slot >= 0 && remembered->key == key && remembered->len == opcodeField.len) {
      slot = remembered->slot;
    } else {
      *remembered =
          RememberedSearch{key, opcodeField.len, static_cast<int16_t>(bisect(table, opcodeField))};
      slot = remembered->slot;
    }
  } else {
    slot = bisect(table, opcodeField);
  }
  if (slot > 0) {
    // assign as one word: a value holds at most eight digits (pfit: 0.8 M fewer instructions).
    cutColumns(run.opcodeBits, table.slots[slot].value, 1, 8);
  } else {
    run.flags.unknownOpcode = true;
  }
}
