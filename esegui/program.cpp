// The screen's run: a load that fails ends at once with its line, else the commands to the end.
#include "program.h"

#include "console.h"
#include "fatal.h"
#include "files.h"
#include "host.h"
#include "load.h"
#include "session_loop.h"
#include "way_out.h"

static constexpr uint16_t kUnit = 0x0032;

void runEseguiProgram() {
  host().startConsole();
  Console& console = theConsole();
  resetConsole(console);
  clear(console);
  takeDrive(HERE);  // no run of the assembler rewrites the files while they are read
  static Session session;
  std::string    problem;
  if (const int status = loadProgram(session, problem)) {
    leaveProgram(status, "esegui: " + problem);
  }
  endProgram(runCommands(console, session));
}
