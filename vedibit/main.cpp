// vedibit: shows a:\macchin.dat, the bits that assembla wrote.
#include "code_bytes.h"
#include "command_line.h"
#include "fatal.h"
#include "host.h"
#include "vedibit_modes.h"

// Picks the host, reads the command line, checks the stack and hands over to the chosen mode. The
// place of --bytes in the option list, 0, must match VedibitMode::bytes.
static constexpr ProgramOptions kOptions = {
    "vedibit",
    {"--bytes", ""},
    false,
    "[--bytes | --help | --version]",
    "usage: vedibit [--bytes | --help | --version]\n"
    "\n"
    "Shows macchin.dat of the current directory, the code that assembla wrote one\n"
    "bit to a 16-bit record, as rows of 72 binary digits on an 80x25 screen, waiting\n"
    "for Enter after every row and once more at the end.\n"
    "\n"
    "  --bytes    writes the code as raw bytes to standard output, which must not be\n"
    "             a terminal: eight records a byte, the first the most significant\n"
    "             bit (vedibit --bytes > code.bin); refuses a file whose records are\n"
    "             not all 0 and 1 or not a multiple of 8, writing nothing (status 1)\n"
    "  --help     shows this text\n"
    "  --version  shows the name and version\n"
    "\n"
    "The manual: man vedibit\n"
};

int main(int argc, char** argv) {
  // Comes first because both modes work through host().
  setHost(posixHost());
  const int mode = takeCommandLine(argc, argv, kOptions).mode;
  // Stands before the mode starts, so a short stack stops the run before the bit file is opened.
  stopIfStackShort(kViewerStackBytes);
  // Mode 0 becomes bytes and -1 the viewer; neither comes back, so main returns nothing.
  startVedibit(static_cast<VedibitMode>(mode));
}
