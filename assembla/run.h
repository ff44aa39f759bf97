// The state that lives as long as one run of the assembler, and the run itself.
#pragma once

#include "console.h"
#include "files.h"
#include "line_values.h"
#include "opcode_table.h"
#include "symbol_table.h"

struct Run {
  explicit Run(Console& screen) : console(screen) {}
  Run(const Run&)            = delete;
  Run& operator=(const Run&) = delete;

  Console&    console;
  ErrorFlags  flags;  // the summary's: the union of the lines'
  RecordFile  bitFile;
  SymbolTable symbols;
  OpcodeTable opcodes;
};

// The stack that a run or the check needs at most: pass 2 holds the source's reader and the
// listing's writer on it, the check a reader.
inline constexpr size_t kRunStackBytes = sizeof(TextReader) + sizeof(TextWriter) + 64 * 1024;

// The whole run: screen, flags, bit file, both passes, summary, the final wait.
// Returns after the wait; the caller ends the program with status 0.
void runAssembler(Run& run);
// The program at its screen, as every host starts it: the keyboard taken, the Console reset,
// the whole run, the normal end.
[[noreturn]] void runAssemblerProgram();
