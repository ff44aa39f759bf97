// The opcode table: loaded once from its file, searched by a fixed bisection.
#include "opcode_table.h"

#include "files.h"
#include "run.h"

static constexpr uint16_t kUnit = 0x0013;

void loadOpcodeTable(Run& run) {
  OpcodeTable& table = run.opcodeTable;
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
}

// The search's order: a slot that no line filled matches nothing and sorts above everything.
static Order orderAgainst(const BoundedString& argument, const OpcodeEntry& slot) {
  return slot.loaded ? compare(argument, slot.key) : Order::less;
}

void searchOpcode(Run& run, const BoundedString& opcodeField) {
  const OpcodeTable& table = run.opcodeTable;
  int                lo = 1, hi = kOpcodeRows + 1, mid = (lo + hi) / 2;
  bool               found = false;
  // 160 iterations, but once the probe sits on a match, or on a slot it probed just before,
  // every later iteration repeats it and nothing can change.
  for (int iteration = 0; iteration < kOpcodeRows; ++iteration) {
    const OpcodeEntry& slot  = table.slots[mid];
    const Order        order = orderAgainst(opcodeField, slot);
    if (order == Order::equal) {
      assign(run.opcodeBits, slot.value);
      found = true;
      break;
    }
    if (order == Order::less) {
      hi = mid;
    } else {
      lo = mid;
    }
    const int previous = mid;
    mid                = (lo + hi) / 2;
    if (mid == previous) break;
  }
  if (!found) run.flags.unknownOpcode = true;
}
