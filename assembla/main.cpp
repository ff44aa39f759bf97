// assembla: assembles a:\vessanto.txt into a:\listing.txt and a:\macchin.dat.
#include "fatal.h"
#include "host.h"
#include "run.h"

int main() {
  setHost(posixHost());
  host().startConsole();
  Console& console = theConsole();
  resetConsole(console);
  Run* run = new Run(console);  // lives to the end of the process
  runAssembler(*run);
  endProgram(0);
}
