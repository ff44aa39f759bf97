// The 160-row table from mnemonic-and-mode key to opcode digits, and its bisection search.
#pragma once

#include <cstdint>

#include "bounded_string.h"

inline constexpr int  kOpcodeRows        = 160;
inline constexpr char kOpcodeTableName[] = "a:\\dicotomi.txt";

struct OpcodeEntry {
  BoundedString key{8};
  BoundedString value{8};
  bool          loaded = false;  // slots past the file's last line match nothing, sort above all
};

// A key that a loaded slot holds, with the slot the bisection finds for it. The bisection finds
// a slot only for an argument equal to that slot's key, so an argument that is no slot's key
// finds none, and the index answers for every argument as the bisection does.
struct IndexedKey {
  uint64_t key  = 0;  // the key's bytes, zero past its length
  uint8_t  len  = 0;  // the key's length, 1 to 8; 0: a free place
  int16_t  slot = 0;  // the slot the bisection finds for the key, 0 for none
};

struct OpcodeTable {
  OpcodeEntry slots[kOpcodeRows + 1];  // slots 1 to 160; 0 unused
  IndexedKey  index[1024];             // open addressing by a hash of the key
};

void loadOpcodeTable(OpcodeTable& table);
// The opcode digits of the row whose key the bisection finds for opcodeField, nullptr for none.
const BoundedString* findOpcode(const OpcodeTable& table, const BoundedString& opcodeField);
// Indexes the slots' keys again; for a caller that changes the slots itself.
void indexKeys(OpcodeTable& table);
