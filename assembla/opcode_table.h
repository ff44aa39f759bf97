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

// What the search found for an argument it was given before: the search depends only on the
// slots and the argument, so while the slots stay as they are, its result stays too.
struct RememberedSearch {
  uint64_t key  = 0;   // the argument's bytes, zero past its length
  uint8_t  len  = 0;   // the argument's length, 1 to 8
  int16_t  slot = -1;  // the slot found, 0 for none; -1: nothing remembered here
};

struct OpcodeTable {
  OpcodeEntry      slots[kOpcodeRows + 1];  // slots 1 to 160; 0 unused
  RememberedSearch remembered[1024];        // by a hash of the argument
};

void loadOpcodeTable(Run& run);
void searchOpcode(Run& run, const BoundedString& opcodeField);
// Forgets the results remembered; for a caller that changes the slots itself.
void forgetSearches(OpcodeTable& table);
