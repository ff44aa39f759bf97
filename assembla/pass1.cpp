// Pass 1: the fixed source columns, the mode sizes, and every label with its value.
#include <string_view>

#include "console.h"
#include "files.h"
#include "run.h"
#include "source.h"
#include "symbol_table.h"

static constexpr uint16_t kUnit = 0x0011;

namespace {

struct ModeSize {
  std::string_view code;
  int              size;
};

constexpr ModeSize kModeSizes[] = {
    {"imp", 1},
    {"acc", 1},
    {"ass", 3},
    {"abx", 3},
    {"aby", 3},
    {"ind", 3},
    {"pa0", 2},
    {"(x)", 2},
    {"()y", 2},
    {"p0x", 2},
    {"p0y", 2},
    {"imm", 2},
    {"rel", 2},
};

constexpr ModeIndex kModeIndex(kModeSizes);
static_assert(kModeIndex.eachCodeInItsOwnSlot);

}  // namespace

void padSourceLine(BoundedString& sourceLine) {
  while (sourceLine.len < kSourceColumns && sourceLine.len < sourceLine.capacity) {
    sourceLine.bytes[sourceLine.len++] = ' ';
  }
}

int modeSize(const BoundedString& modeCode) {
  const int row = kModeIndex.find(modeCode.len == 3 ? modeKey(modeCode, 1) : 0);
  return row < 0 ? 0 : kModeSizes[row].size;
}

int enterSourceLine(Run& run, BoundedString& sourceLine, uint16_t locationCounter) {
  BoundedString label(8), modeCode(3), operandField(8), opcodeColumn(1);
  // Column 10 as the line really holds it: a label alone on a short line is an address.
  cutColumns(opcodeColumn, sourceLine, 10, 1);
  padSourceLine(sourceLine);
  cutColumns(label, sourceLine, 1, 8);
  cutColumns(modeCode, sourceLine, 13, 3);
  cutColumns(operandField, sourceLine, 18, 8);
  defineLabel(run, label, operandField, opcodeColumn, static_cast<int16_t>(locationCounter));
  return modeSize(modeCode);
}

void runPass1(Run& run) {
  clear(run.console);
  TextReader reader;
  openForReading(reader, kSourceName, HERE);
  uint16_t locationCounter = kStartAddress;
  clearSymbolTable(run);

  BoundedString sourceLine(kSourceColumns);
  while (!atEnd(reader, HERE)) {
    readLine(reader, sourceLine, HERE);
    size_t         ahead = 0;
    const uint8_t* next  = peekBuffered(reader, ahead);
    prefetchName(run, next, ahead, 0);  // a later line's label, columns 1-8
    locationCounter =
        static_cast<uint16_t>(locationCounter + enterSourceLine(run, sourceLine, locationCounter));
  }
}
