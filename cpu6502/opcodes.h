// The NMOS 6502's documented opcodes: mnemonic, mode, size and cycles of each byte.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The modes in the source format's names: the three characters after the mnemonic.
enum class Mode : uint8_t {
  imp,
  acc,
  imm,
  pa0,
  p0x,
  p0y,
  ass,
  abx,
  aby,
  ind,
  idx /* (x) */,
  idy /* ()y */,
  rel
};

struct Opcode {
  char    mnemonic[4] = "";  // empty: not documented
  Mode    mode        = Mode::imp;
  uint8_t cycles      = 0;      // without the extras below
  bool    pageExtra   = false;  // one cycle more when the indexed address leaves the page
};

// Every byte's entry; an undocumented byte has an empty mnemonic.
extern const std::array<Opcode, 256> kOpcodes;

inline bool documented(uint8_t opcode) {
  return kOpcodes[opcode].mnemonic[0] != 0;
}
// "ass", "()y": as the source writes the mode after the mnemonic.
std::string_view modeCode(Mode mode);
// 1, 2 or 3: the opcode and its operand bytes.
int instructionSize(Mode mode);
