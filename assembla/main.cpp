// assembla: assembles a:\vessanto.txt into a:\listing.txt and a:\macchin.dat.
#include <string>

#include "assembla_modes.h"
#include "command_line.h"
#include "explain.h"
#include "fatal.h"
#include "host.h"
#include "run.h"
#include "source.h"

// Turns the command line into one call that does the work: a mode, a source file and a range of
// lines. The option names here and the values of AssemblaMode must stay in step, because the
// chosen index is cast straight to that enum. The host is set first, since the later steps go
// through it, and the file name is handed to the host before the work starts.
static constexpr ProgramOptions kOptions = {
    "assembla",
    {"--check", "--labels", "--explain"},
    true,
    "[--check [FILE] | --labels [FILE] | --explain [FILE] [LINES] | --help | --version]",
    "usage: assembla [--check [FILE] | --labels [FILE] | --explain [FILE] [LINES] |\n"
    "                --help | --version]\n"
    "\n"
    "Assembles the 6502 program vessanto.txt of the current directory with the opcode\n"
    "table dicotomi.txt, shows every line beside its code on an 80x25 screen, and\n"
    "writes listing.txt and macchin.dat (the code, one 16-bit record per bit).\n"
    "\n"
    "  --check [FILE]   reads FILE (else vessanto.txt) and dicotomi.txt as a run\n"
    "                   does and names every faulty line as\n"
    "                   FILE:LINE:COLUMN: SEVERITY: MESSAGE [TAG], then a summary;\n"
    "                   draws no screen and writes no file; status 0 without\n"
    "                   errors, 1 with errors\n"
    "  --labels [FILE]  lists every label of FILE (else vessanto.txt) in definition\n"
    "                   order, one a line, fields split by tabs: line, value,\n"
    "                   address or constant, why, bucket, name, and the lines that\n"
    "                   define it again (- for none)\n"
    "  --explain [FILE] [LINES]\n"
    "                   explains the bits of every line of FILE (else vessanto.txt)\n"
    "                   that emits code, or of LINES (12, or 12-20): the opcode's\n"
    "                   fields, the operand's bytes, a branch's arithmetic, the\n"
    "                   records of macchin.dat and the line's findings; writes no\n"
    "                   file; status 0, or 1 when the source has errors\n"
    "  --help           shows this text\n"
    "  --version        shows the name and version\n"
    "\n"
    "The manual: man assembla\n",
    2,
};

// The index of --explain in kOptions, as AssemblaMode numbers the modes.
constexpr int kExplainMode = static_cast<int>(AssemblaMode::explain);

int main(int argc, char** argv) {
  setHost(posixHost());
  const ModeChosen chosen = takeCommandLine(argc, argv, kOptions);
  stopIfStackShort(kRunStackBytes);
  // The call that starts the work takes no file name, so FILE reaches it only through this
  // renaming; without FILE the source keeps its usual name.
  if (!chosen.file.empty()) host().nameFile(kSourceName, chosen.file);
  // The other modes pass these zeros on unchanged; for an explanation, a last of 0 means to the
  // end of the source.
  uint32_t first = 0, last = 0;
  // The mode is tested first, so LINES is parsed for --explain alone.
  if (chosen.mode == kExplainMode && !takeLines(chosen.lines, first, last)) {
    refuseUsage(kOptions, "'" + std::string(chosen.lines) + "' is no line number or range");
  }
  // Nothing is returned after this call: were it to come back, main would end with status 0, so
  // any other status has to be set inside it.
  startAssembla(static_cast<AssemblaMode>(chosen.mode), first, last);
}
