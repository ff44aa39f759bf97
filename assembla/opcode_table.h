// The 160-row table from mnemonic-and-mode key to opcode digits, and its bisection search.
#pragma once

#include "bounded_string.h"

struct Run;

inline constexpr int  kOpcodeRows        = 160;
inline constexpr char kOpcodeTableName[] = "a:\\dicotomi.txt";

struct OpcodeEntry {
  BoundedString key{8};
  BoundedString value{8};
  bool          loaded = false;  // slots past the file's last line match nothing, sort above all
};

struct OpcodeTable {
  OpcodeEntry slots[kOpcodeRows + 1];  // slots 1 to 160; 0 unused
};

void loadOpcodeTable(Run& run);
void searchOpcode(Run& run, const BoundedString& opcodeField);
