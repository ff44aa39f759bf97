// The run: screen, flags and bit file, the three stages in order, then the error summary.
#include <string_view>

#include "bit_file.h"
#include "console.h"
#include "fatal.h"
#include "files.h"
#include "host.h"
#include "opcode_table.h"
#include "pass2.h"
#include "run.h"
#include "source.h"

static constexpr uint16_t kUnit = 0x0010;

namespace {

struct SummaryEntry {
  bool ErrorFlags::*flag;
  std::string_view  firstLine;
  std::string_view  secondLine = {};  // empty: the entry has one line
};

// The flags are cleared and reported in this order ("\x8A" is the code page 437 e grave).
// clang-format off
constexpr SummaryEntry kSummary[] = {
    {&ErrorFlags::duplicateLabel,   "errore: nel listato sono presenti almeno due etichette uguali"},
    {&ErrorFlags::unknownOpcode,    "errore: nel listato \x8A presente almeno un c.o. inesistente"},
    {&ErrorFlags::unknownOperand,   "errore: nel listato non \x8A conosciuto un operando"},
    {&ErrorFlags::pageZeroMismatch, "errore: nel listato un c.o. non mira a pag0 con un c.o. di pag0"},
    {&ErrorFlags::nonHexOperand,    "errore: nel listato ci sono c.o. imm. o rel. con operandi non hex",
                                    "        errori scritti sulle righe errate"},
    {&ErrorFlags::unknownMode,      "errore: nel listato non \x8A conosciuto nel c.o.,l indirizzamento",
                                    "        almeno in un c.o. non sono conosciute le ultime tre lettere"},
};
// clang-format on

}  // namespace

void runAssembler(Run& run) {
  Console& console = run.console;
  clear(console);
  for (const SummaryEntry& entry : kSummary) run.flags.*entry.flag = false;
  takeDrive(HERE);  // before the bit file and the listing are emptied
  createRecordFile(run.bitFile, kBitFileName, HERE);

  runPass1(run);
  loadOpcodeTable(run.opcodes);
  runPass2(run);
  close(run.bitFile, HERE);

  writeLine(console, BoundedString(" "));
  for (const SummaryEntry& entry : kSummary) {
    if (!(run.flags.*entry.flag)) continue;
    writeLine(console, BoundedString(entry.firstLine));
    if (!entry.secondLine.empty()) writeLine(console, BoundedString(entry.secondLine));
  }
  waitForLine(console);
}

void runAssemblerProgram() {
  host().startConsole();
  Console& console = theConsole();
  resetConsole(console);
  Run* run = new Run(console);  // lives to the end of the program
  runAssembler(*run);
  endProgram(0);
}
