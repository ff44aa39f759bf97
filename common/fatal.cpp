// The stops: a failed file operation, the interrupt key, memory running out, the normal end.
#include "fatal.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "console.h"
#include "host.h"

static constexpr uint16_t kUnit = 0x0001;

namespace {

bool stopping = false;  // a stop has begun: memory that runs out now cannot start another

void handOverHeld() {
  Place ignored{};
  handOverEverythingHeld(ignored);  // a failure here changes nothing: the stop goes on
}

// The stop line, "Runtime error NNN at UUUU:LLLL."; its length without the NUL.
int stopLine(char (&line)[48], int code, Place place) {
  return std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", code, place.unit,
                       place.line);
}

// Memory that runs out outside the symbol table (which stops with 203 itself): the start,
// the screen's buffers. Once a stop has begun the Console may need memory that is not there:
// the line goes out on its own and the host ends without the screen's help.
void onMemoryGone() {
  constexpr Place kPlace = HERE;
  if (!stopping) fatalIoStop(203, kPlace);
  char      line[48];
  const int length = stopLine(line, 203, kPlace);
  host().writeScreen("\r\n", 2);
  host().writeScreen(line, static_cast<size_t>(length));
  host().writeScreen("\r\n", 2);
  host().exitAtOnce(203);
}

[[maybe_unused]] const std::new_handler kEarlierHandler = std::set_new_handler(onMemoryGone);

}  // namespace

static StopReport stopReport = nullptr;

void reportStopsWith(StopReport report) {
  stopReport = report;
}

void fatalIoStop(int code, Place place) {
  if (stopReport != nullptr) stopReport(code, place);
  stopping = true;
  handOverHeld();
  Console& console = theConsole();
  flush(console);
  char line[48];
  stopLine(line, code, place);
  writeLineThrough(console, BoundedString(line));
  host().exitProgram(code);
  std::abort();  // exitProgram never returns; the compiler cannot see it through the call
}

void interruptStop() {
  stopping = true;
  host().discardPendingKeys();
  handOverHeld();
  Console& console = theConsole();
  flush(console);
  writeLineThrough(console, BoundedString("^C"));
  host().exitProgram(255);
  std::abort();
}

void endProgram(int status) {
  stopping = true;
  flush(theConsole());
  host().exitProgram(status);
  std::abort();
}
