// The stops: a failed file operation, the interrupt key, and the normal end.
#include "fatal.h"

#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "files.h"
#include "host.h"

static StopReport stopReport = nullptr;

void reportStopsWith(StopReport report) {
  stopReport = report;
}

void fatalIoStop(int code, Place place) {
  if (stopReport != nullptr) stopReport(code, place);
  handOverPendingRecords();
  Console& console = theConsole();
  flush(console);
  char line[48];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", code, place.unit,
                place.line);
  writeLineThrough(console, BoundedString(line));
  host().exitProgram(code);
  std::abort();  // exitProgram never returns; the compiler cannot see it through the call
}

void interruptStop() {
  host().discardPendingKeys();
  handOverPendingRecords();
  Console& console = theConsole();
  flush(console);
  writeLineThrough(console, BoundedString("^C"));
  host().exitProgram(255);
  std::abort();
}

void endProgram(int status) {
  flush(theConsole());
  host().exitProgram(status);
  std::abort();
}
