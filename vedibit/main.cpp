// vedibit: shows a:\macchin.dat, the bits that assembla wrote.
#include "fatal.h"
#include "host.h"
#include "viewer.h"

int main() {
  setHost(posixHost());
  host().startConsole();
  Console& console = theConsole();
  resetConsole(console);
  runViewer(console);
  endProgram(0);
}
