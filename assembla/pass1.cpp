// Pass 1: every line's label defined at its address, and the address moved on by its size.
#include "console.h"
#include "files.h"
#include "run.h"
#include "source.h"
#include "source_reader.h"
#include "symbol_table.h"

static constexpr uint16_t kUnit = 0x0011;

int enterSourceLine(Run& run, BoundedString& sourceLine, uint16_t locationCounter) {
  BoundedString label(kLabelColumns.count), modeCode(kModeColumns.count),
      operandField(kOperandColumns.count), columnTen(kColumnTen.count);
  // Column 10 as the line really holds it: a label alone on a short line is an address.
  cutField(columnTen, sourceLine, kColumnTen);
  padSourceLine(sourceLine);
  cutField(label, sourceLine, kLabelColumns);
  cutField(modeCode, sourceLine, kModeColumns);
  cutField(operandField, sourceLine, kOperandColumns);
  defineLabel(run, label, operandField, columnTen, static_cast<int16_t>(locationCounter));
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
    readSourceLine(run, reader, sourceLine, kLabelColumns, HERE);
    locationCounter =
        static_cast<uint16_t>(locationCounter + enterSourceLine(run, sourceLine, locationCounter));
  }
}
