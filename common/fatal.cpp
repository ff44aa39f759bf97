// The stops: a failed file operation, the interrupt key, memory running out, the normal end.
#include "fatal.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "way_out.h"

static constexpr uint16_t kUnit = 0x0001;

namespace {

// The stop line, "Runtime error NNN at UUUU:LLLL."; its length without the NUL.
int stopLine(char (&line)[48], int code, Place place) {
  return std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", code, place.unit,
                       place.line);
}

// Memory that runs out outside the symbol table (which stops with 203 itself): the start, the
// screen's buffers, an option's texts. Once a way out has begun the Console may need memory
// that is not there: the line goes out on its own, without the screen's help.
void onMemoryGone() {
  constexpr Place kPlace = HERE;
  if (leavingPlainly() || !wayOutBegun()) fatalIoStop(203, kPlace);
  char      line[48];
  const int length = stopLine(line, 203, kPlace);
  leaveWithoutMemory(203, std::string_view(line, static_cast<size_t>(length)));
}

[[maybe_unused]] const std::new_handler kEarlierHandler = std::set_new_handler(onMemoryGone);

StopReport stopReport = nullptr;
bool       reporting  = false;  // the report itself ran out of memory: the plain line instead

}  // namespace

void reportStopsWith(StopReport report) {
  stopReport = report;
  reporting  = false;
}

void fatalIoStop(int code, Place place) {
  if (stopReport != nullptr && !reporting) {
    reporting = true;
    stopReport(code, place);
  }
  if (leavingPlainly()) leavePlainlyWith(code);
  char      line[48];
  const int length = stopLine(line, code, place);
  leaveProgram(code, std::string_view(line, static_cast<size_t>(length)));
}

void interruptStop() {
  leaveByInterrupt();
}

void endProgram(int status) {
  leaveProgram(status, {});
}

void stopIfStackShort(size_t bytes) {
  if (host().takeStack(bytes) != 0) {
    constexpr Place kPlace = HERE;
    if (leavingPlainly()) leavePlainlyWith(203);
    char      line[48];
    const int length = stopLine(line, 203, kPlace);
    leaveWithoutMemory(203, std::string_view(line, static_cast<size_t>(length)));
  }
}
