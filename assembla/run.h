// The state that lives as long as one run of the assembler, and the run itself.
#pragma once

#include "bounded_string.h"
#include "console.h"
#include "files.h"
#include "name_index.h"
#include "opcode_table.h"
#include "symbol_table.h"

struct ErrorFlags {
  bool duplicateLabel   = false;
  bool unknownOpcode    = false;
  bool unknownMode      = false;
  bool unknownOperand   = false;
  bool pageZeroMismatch = false;
  bool nonHexOperand    = false;
};

struct Run {
  explicit Run(Console& screen) : console(screen) {}
  ~Run() { releaseNameIndex(nameIndex); }
  Run(const Run&)            = delete;
  Run& operator=(const Run&) = delete;

  Console&      console;
  ErrorFlags    flags;
  RecordFile    bitFile;
  SymbolTable   symbolTable;
  NameIndex     nameIndex;  // the symbol table's names found fast, behind its operations
  OpcodeTable   opcodeTable;
  BoundedString opcodeBits  = filled(8, 8, ' ');
  BoundedString operandBits = filled(16, 16, ' ');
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
