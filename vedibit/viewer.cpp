// The viewer: the bit file's values in rows of 72, a wait after every row and at the end.
#include "viewer.h"

#include <algorithm>

#include "fatal.h"
#include "files.h"
#include "host.h"

static constexpr uint16_t kUnit = 0x0020;

// formatDecimal with width 0, appended; a bit (0 or 1) needs no conversion.
static void appendDecimal(BoundedString& text, int16_t value) {
  if (value == 0 || value == 1) {
    text.bytes[text.len++] = static_cast<uint8_t>('0' + value);
  } else {
    appendCut(text, formatDecimal(value, 0));
  }
}

void runViewer(Console& console) {
  // Read only, never closed: the system releases it when the program ends.
  static RecordFile bitFile;
  clear(console);
  takeDrive(HERE);  // no run of the assembler rewrites the file while it is shown
  openRecordFile(bitFile, kViewerFileName, HERE);
  // A row's values are taken from the read-ahead as many at a time as it holds, and
  // gathered into one text that is written whole: the Console shows them as one write a
  // value would, at a fraction of the cost. The
  // text is written before a value takes more room than it has (six characters at most) and
  // before a read that asks the system, so that a failing read finds the values before it
  // on the screen.
  BoundedString values;
  int16_t       row[kValuesPerRow];
  while (!atEnd(bitFile, HERE)) {
    values.len = 0;
    for (int turn = 1; turn <= kValuesPerRow && !atEnd(bitFile, HERE);) {  // an end ends the row
      int count = std::min<int>(kValuesPerRow - turn + 1, recordsBuffered(bitFile));
      if (count > 0) {
        readBufferedRecords(bitFile, row, count);
      } else {
        write(console, values);
        values.len = 0;
        row[0]     = readRecord(bitFile, HERE);
        count      = 1;
      }
      for (int i = 0; i < count; ++i) {
        if (values.len > values.capacity - 6) {
          write(console, values);
          values.len = 0;
        }
        appendDecimal(values, row[i]);
      }
      turn += count;
    }
    write(console, values);
    waitForLine(console);
  }
  waitForLine(console);
}

void runViewerProgram() {
  host().startConsole();
  Console& console = theConsole();
  resetConsole(console);
  runViewer(console);
  endProgram(0);
}
