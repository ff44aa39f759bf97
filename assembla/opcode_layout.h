// The 6502's opcode byte as its designers laid it out: the aaa, bbb and cc fields of the three
// groups, and the bytes outside that pattern (branches, one-byte instructions, BRK JSR RTI RTS).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How a byte reads: by the fields of a group, as a branch, as a one-byte instruction of column
// 8 or A, as one of the first column's four, or as no instruction of the NMOS 6502.
enum class ByteForm { grouped, branch, singleByte, firstColumn, undocumented };

// One field of the byte, from its most significant bit down: its name ("aaa"), how many bits
// it takes, and what those bits mean.
struct LayoutField {
  std::string_view name;
  int              width = 0;
  std::string      meaning;
};

struct ByteReading {
  ByteForm         form = ByteForm::undocumented;
  std::string_view mnemonic;  // "STA"; empty when the byte is no instruction
  std::string_view modeCode;  // "abx", as the source writes the mode
  std::string      summary;   // one sentence on the byte as a whole
  LayoutField      fields[3];
  int              fieldCount = 0;
};

// The byte taken apart.
ByteReading readOpcodeByte(uint8_t byte);

// The NMOS 6502's byte for a mnemonic in a mode code ("STA", "abx": $9D), -1 when it has no
// such instruction.
int opcodeOf6502(std::string_view mnemonic, std::string_view modeCode);

// What a mode code's addressing mode is, in a few words: "absolute indexed by X".
std::string_view modeWords(std::string_view modeCode);
