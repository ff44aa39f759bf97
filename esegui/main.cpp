// esegui: runs the code that assembla wrote to macchin.dat, one instruction at a time.
#include <cstdlib>
#include <string>
#include <string_view>

#include "code_records.h"
#include "command_line.h"
#include "failure_words.h"
#include "fatal.h"
#include "host.h"
#include "load.h"
#include "options.h"
#include "program.h"
#include "way_out.h"
#include "words.h"

// Picks one of four ways to run code and turns the outcome into the process's exit status. main
// sets the host before anything uses it, sends --raw to its own parser and leaves other command
// lines to takeCommandLine. With no mode chosen the screen program takes over for good. --trace
// and --end instead take the drive, load a session and write a report. The refusals made here go
// through refuse, whose returned status is handed on to endProcess.
static constexpr ProgramOptions kOptions = {
    "esegui",
    {"--trace", "--end"},
    false,
    "[--trace | --end | --raw FILE --load ADDR --start ADDR | --help | --version]",
    "usage: esegui [--trace | --end | --raw FILE --load ADDR --start ADDR |\n"
    "              --help | --version]\n"
    "\n"
    "Runs the code of macchin.dat in the current directory, the code that assembla\n"
    "wrote, on a 6502 (the NMOS chip's documented instructions) from $0500, one\n"
    "instruction at a time on an 80x25 screen: the source lines around the program\n"
    "counter (when vessanto.txt and dicotomi.txt are there), the registers and flags\n"
    "in bits, what the last instruction read and wrote, page zero and the stack.\n"
    "Enter runs one instruction; N Enter runs N; g runs to the end; l N runs to line\n"
    "N; b N sets or clears a breakpoint; m ADDR shows memory; q quits. The program\n"
    "ends at BRK, at an RTS with nothing pushed, at an undocumented opcode or after\n"
    "10000000 instructions.\n"
    "\n"
    "  --trace    writes one line an instruction to standard output: address,\n"
    "             bytes, instruction, the registers and flags after it, its cycles\n"
    "  --end      writes the stop, the final registers and flags, and the changed\n"
    "             memory\n"
    "  --raw FILE --load ADDR --start ADDR\n"
    "             loads a raw memory image at the first ADDR and runs it from the\n"
    "             second (both hexadecimal) until the program counter stays on one\n"
    "             instruction; BRK and RTS run as on the chip\n"
    "  --help     shows this text\n"
    "  --version  shows the name and version\n"
    "\n"
    "Status: 0 the program ended at BRK or its final RTS (or q), 1 a bad macchin.dat,\n"
    "source or image, 2 a usage error or a missing file, 6 an undocumented opcode, 7\n"
    "the step limit.\n"
    "\n"
    "The manual: man esegui\n"
};

namespace {

// The name the image is read under: nameFile ties it to the path from the command line, so it must
// run before readWholeFile.
constexpr char kRawName[] = "a:\\image.bin";

// Gives the status back so that a caller can print and end in one expression.
int refuse(int status, const std::string& why) {
  const std::string line = "esegui: " + why + "\n";
  host().writeError(line.data(), line.size());
  return status;
}

// Callers count on not coming back: rawOption goes on after each check as if the argument were
// good.
[[noreturn]] void usage(const std::string& what) {
  leavePlainly("esegui");
  host().endProcess(refuse(2, what + "; usage: esegui " + std::string(kOptions.usage)));
  std::abort();  // endProcess never returns
}

// esegui --raw FILE --load ADDR --start ADDR, the two addresses in either order.
int rawOption(int argc, char** argv) {
  // Program name, --raw, FILE and two pairs make 1 + 1 + 1 + 4 = 7 arguments.
  if (argc != 7) usage("--raw takes FILE, --load ADDR and --start ADDR");
  leavePlainly("esegui --raw");
  const std::string_view file = argv[2];
  uint16_t               load = 0, start = 0;
  bool                   haveLoad = false, haveStart = false;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i], value = argv[i + 1];
    uint16_t               address = 0;
    // The value is parsed before the option's name is looked at, so a wrong pair with a bad
    // address is reported for its address.
    if (!parseAddress(value, address))
      usage("'" + std::string(value) + "' is no hexadecimal address from 0000 to FFFF");
    // A repeated option falls through to the refusal. With exactly two pairs, passing the loop
    // therefore means that both addresses were given.
    if (option == "--load" && !haveLoad) {
      load     = address;
      haveLoad = true;
    } else if (option == "--start" && !haveStart) {
      start     = address;
      haveStart = true;
    } else {
      usage("unexpected '" + std::string(option) + "'");
    }
  }
  host().nameFile(kRawName, file);
  std::string image;
  if (const int failure = readWholeFile(kRawName, FileAccess::readExisting, image)) {
    return refuse(failure, "cannot read " + std::string(file) + ": " +
                               std::string(failureInWords(failure)) + " (status " +
                               std::to_string(failure) + ")");
  }
  // An image may fill memory exactly to its top: loaded at $FF00 it has room for 256 bytes.
  const size_t room = kMemoryBytes - load;
  if (image.size() > room) {
    return refuse(kBadInputStatus, std::string(file) + " holds " + std::to_string(image.size()) +
                                       " bytes, more than the " + std::to_string(room) + " from $" +
                                       hex4(load) + " to $FFFF");
  }
  return runRawImage(image, load, start);
}

}  // namespace

int main(int argc, char** argv) {
  setHost(posixHost());
  // Only a first argument of --raw is caught here, ahead of takeCommandLine, because kOptions
  // names just --trace and --end as modes.
  if (argc >= 2 && std::string_view(argv[1]) == "--raw") host().endProcess(rawOption(argc, argv));
  const ModeChosen chosen = takeCommandLine(argc, argv, kOptions);
  stopIfStackShort(256 * 1024);
  if (chosen.mode < 0) runEseguiProgram();
  // Static because a session holds several arrays as large as the machine's memory, which would
  // weigh on the stack.
  static Session session;
  // Taken before the load, so that the files are read with the drive already held.
  if (host().takeDrive() != 0) {
    host().endProcess(refuse(5, "another assembla or vedibit works in this directory"));
  }
  std::string problem;
  if (const int status = loadProgram(session, problem)) {
    host().endProcess(refuse(status, problem));
  }
  // The mode is the option's place in kOptions: 0 is --trace, 1 is --end.
  host().endProcess(chosen.mode == 0 ? writeTrace(session) : writeEnd(session));
}
