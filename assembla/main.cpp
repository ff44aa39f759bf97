// assembla: assembles a:\vessanto.txt into a:\listing.txt and a:\macchin.dat.
#include "check.h"
#include "command_line.h"
#include "fatal.h"
#include "host.h"
#include "run.h"

static constexpr ProgramOptions kOptions = {
    "assembla", "--check",
    "usage: assembla [--check | --help | --version]\n"
    "\n"
    "Assembles the 6502 program vessanto.txt of the current directory with the opcode\n"
    "table dicotomi.txt, shows every line beside its code on an 80x25 screen, and writes\n"
    "listing.txt and macchin.dat (the code, one 16-bit record per bit).\n"
    "\n"
    "  --check    reads vessanto.txt and dicotomi.txt as a run does and names every faulty\n"
    "             line as FILE:LINE:COLUMN: SEVERITY: MESSAGE [TAG], then a summary; draws\n"
    "             no screen and writes no file; status 0 without errors, 1 with errors\n"
    "  --help     shows this text\n"
    "  --version  shows the name and version\n"
    "\n"
    "The manual: man assembla\n"};

int main(int argc, char** argv) {
  setHost(posixHost());
  const bool check = takeCommandLine(argc, argv, kOptions);
  stopIfStackShort(kRunStackBytes);
  if (check) {
    Run* run = new Run(theConsole());  // lives to the end of the process
    host().endProcess(runCheck(*run));
  }
  host().startConsole();
  Console& console = theConsole();
  resetConsole(console);
  Run* run = new Run(console);  // lives to the end of the process
  runAssembler(*run);
  endProgram(0);
}
