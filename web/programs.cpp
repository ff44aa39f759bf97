// The page's entry points: one start of assembla or vedibit, as the terminal programs start.
#include <emscripten/emscripten.h>

#include "check.h"
#include "code_bytes.h"
#include "console.h"
#include "fatal.h"
#include "host_web.h"
#include "run.h"
#include "viewer.h"

// Each entry ends through the host's exit, which the page sees as the program's status; an
// instance of the module runs one program once, as a process does.
extern "C" {

// check 0: the run with its screen; 1: assembla --check.
EMSCRIPTEN_KEEPALIVE void webAssembla(int check) {
  setHost(webHost());
  if (check != 0) {
    Run* run = new Run(theConsole());  // lives to the end of the program
    host().endProcess(runCheck(*run));
  }
  host().startConsole();
  Console& console = theConsole();
  resetConsole(console);
  Run* run = new Run(console);  // lives to the end of the program
  runAssembler(*run);
  endProgram(0);
}

// bytes 0: the viewer with its screen; 1: vedibit --bytes.
EMSCRIPTEN_KEEPALIVE void webVedibit(int bytes) {
  setHost(webHost());
  if (bytes != 0) host().endProcess(writeCodeBytes());
  host().startConsole();
  Console& console = theConsole();
  resetConsole(console);
  runViewer(console);
  endProgram(0);
}
}
