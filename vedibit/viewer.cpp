// The viewer: the bit file's values in rows of 72, a wait after every row and at the end.
#include "viewer.h"

#include "files.h"

static constexpr uint16_t kUnit = 0x0020;

void runViewer(Console& console) {
  // Read only, never closed: the system releases it when the program ends.
  static RecordFile bitFile;
  clear(console);
  takeDrive(HERE);  // no run of the assembler rewrites the file while it is shown
  openRecordFile(bitFile, kViewerFileName, HERE);
  while (!atEnd(bitFile, HERE)) {
    for (int turn = 1; turn <= kValuesPerRow; ++turn) {
      if (atEnd(bitFile, HERE)) continue;
      write(console, formatDecimal(readRecord(bitFile, HERE), 0));
    }
    waitForLine(console);
  }
  waitForLine(console);
}
