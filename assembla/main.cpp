// assembla: assembles a:\vessanto.txt into a:\listing.txt and a:\macchin.dat.
#include "fatal.h"
#include "run.h"

int main() {
  startProgram();
  Run* run = new Run(theConsole());  // lives to the end of the process
  runAssembler(*run);
  endProgram(0);
}
