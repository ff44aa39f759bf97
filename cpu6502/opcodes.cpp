// The documented opcodes as one table, from which every byte's entry is made.
#include "opcodes.h"

#include <array>

namespace {

// Makes the 256-entry table kOpcodes from a list with one row for each documented opcode, and
// answers questions about an addressing mode: its text in the source and its instruction's length.
// everyByte starts from default entries and copies each row to the place its byte names, so the
// rows may stand in any order. A byte without a row keeps an empty mnemonic and 0 cycles, by which
// documented and the run loop in cpu.cpp recognise it.
struct Row {
  uint8_t    byte;
  // Three letters and the closing zero.
  const char mnemonic[4];
  Mode       mode;
  // Must not be 0 in a row: the run loop takes 0 cycles for an undocumented opcode and stops
  // there.
  uint8_t    cycles;
  // Describes the extra cycle but does not cause it: cpu.cpp adds it by the true or false that an
  // opcode's case passes to its address lambda, so a change here needs the same change there. The
  // extra cycles of taken branches are not marked.
  bool       pageExtra;
};

// One-character names keep the rows narrow: X marks an opcode that may take the extra cycle, _ one
// that does not.
constexpr bool X = true, _ = false;
using enum Mode;

// clang-format off
constexpr Row kRows[] = {
  {0x69, "ADC", imm, 2, _}, {0x65, "ADC", pa0, 3, _}, {0x75, "ADC", p0x, 4, _}, {0x6D, "ADC", ass, 4, _},
  {0x7D, "ADC", abx, 4, X}, {0x79, "ADC", aby, 4, X}, {0x61, "ADC", idx, 6, _}, {0x71, "ADC", idy, 5, X},
  {0x29, "AND", imm, 2, _}, {0x25, "AND", pa0, 3, _}, {0x35, "AND", p0x, 4, _}, {0x2D, "AND", ass, 4, _},
  {0x3D, "AND", abx, 4, X}, {0x39, "AND", aby, 4, X}, {0x21, "AND", idx, 6, _}, {0x31, "AND", idy, 5, X},
  {0x0A, "ASL", acc, 2, _}, {0x06, "ASL", pa0, 5, _}, {0x16, "ASL", p0x, 6, _}, {0x0E, "ASL", ass, 6, _},
  {0x1E, "ASL", abx, 7, _},
  {0x90, "BCC", rel, 2, _}, {0xB0, "BCS", rel, 2, _}, {0xF0, "BEQ", rel, 2, _}, {0x30, "BMI", rel, 2, _},
  {0xD0, "BNE", rel, 2, _}, {0x10, "BPL", rel, 2, _}, {0x50, "BVC", rel, 2, _}, {0x70, "BVS", rel, 2, _},
  {0x24, "BIT", pa0, 3, _}, {0x2C, "BIT", ass, 4, _},
  {0x00, "BRK", imp, 7, _},
  {0x18, "CLC", imp, 2, _}, {0xD8, "CLD", imp, 2, _}, {0x58, "CLI", imp, 2, _}, {0xB8, "CLV", imp, 2, _},
  {0xC9, "CMP", imm, 2, _}, {0xC5, "CMP", pa0, 3, _}, {0xD5, "CMP", p0x, 4, _}, {0xCD, "CMP", ass, 4, _},
  {0xDD, "CMP", abx, 4, X}, {0xD9, "CMP", aby, 4, X}, {0xC1, "CMP", idx, 6, _}, {0xD1, "CMP", idy, 5, X},
  {0xE0, "CPX", imm, 2, _}, {0xE4, "CPX", pa0, 3, _}, {0xEC, "CPX", ass, 4, _},
  {0xC0, "CPY", imm, 2, _}, {0xC4, "CPY", pa0, 3, _}, {0xCC, "CPY", ass, 4, _},
  {0xC6, "DEC", pa0, 5, _}, {0xD6, "DEC", p0x, 6, _}, {0xCE, "DEC", ass, 6, _}, {0xDE, "DEC", abx, 7, _},
  {0xCA, "DEX", imp, 2, _}, {0x88, "DEY", imp, 2, _},
  {0x49, "EOR", imm, 2, _}, {0x45, "EOR", pa0, 3, _}, {0x55, "EOR", p0x, 4, _}, {0x4D, "EOR", ass, 4, _},
  {0x5D, "EOR", abx, 4, X}, {0x59, "EOR", aby, 4, X}, {0x41, "EOR", idx, 6, _}, {0x51, "EOR", idy, 5, X},
  {0xE6, "INC", pa0, 5, _}, {0xF6, "INC", p0x, 6, _}, {0xEE, "INC", ass, 6, _}, {0xFE, "INC", abx, 7, _},
  {0xE8, "INX", imp, 2, _}, {0xC8, "INY", imp, 2, _},
  {0x4C, "JMP", ass, 3, _}, {0x6C, "JMP", ind, 5, _},
  {0x20, "JSR", ass, 6, _},
  {0xA9, "LDA", imm, 2, _}, {0xA5, "LDA", pa0, 3, _}, {0xB5, "LDA", p0x, 4, _}, {0xAD, "LDA", ass, 4, _},
  {0xBD, "LDA", abx, 4, X}, {0xB9, "LDA", aby, 4, X}, {0xA1, "LDA", idx, 6, _}, {0xB1, "LDA", idy, 5, X},
  {0xA2, "LDX", imm, 2, _}, {0xA6, "LDX", pa0, 3, _}, {0xB6, "LDX", p0y, 4, _}, {0xAE, "LDX", ass, 4, _},
  {0xBE, "LDX", aby, 4, X},
  {0xA0, "LDY", imm, 2, _}, {0xA4, "LDY", pa0, 3, _}, {0xB4, "LDY", p0x, 4, _}, {0xAC, "LDY", ass, 4, _},
  {0xBC, "LDY", abx, 4, X},
  {0x4A, "LSR", acc, 2, _}, {0x46, "LSR", pa0, 5, _}, {0x56, "LSR", p0x, 6, _}, {0x4E, "LSR", ass, 6, _},
  {0x5E, "LSR", abx, 7, _},
  {0xEA, "NOP", imp, 2, _},
  {0x09, "ORA", imm, 2, _}, {0x05, "ORA", pa0, 3, _}, {0x15, "ORA", p0x, 4, _}, {0x0D, "ORA", ass, 4, _},
  {0x1D, "ORA", abx, 4, X}, {0x19, "ORA", aby, 4, X}, {0x01, "ORA", idx, 6, _}, {0x11, "ORA", idy, 5, X},
  {0x48, "PHA", imp, 3, _}, {0x08, "PHP", imp, 3, _}, {0x68, "PLA", imp, 4, _}, {0x28, "PLP", imp, 4, _},
  {0x2A, "ROL", acc, 2, _}, {0x26, "ROL", pa0, 5, _}, {0x36, "ROL", p0x, 6, _}, {0x2E, "ROL", ass, 6, _},
  {0x3E, "ROL", abx, 7, _},
  {0x6A, "ROR", acc, 2, _}, {0x66, "ROR", pa0, 5, _}, {0x76, "ROR", p0x, 6, _}, {0x6E, "ROR", ass, 6, _},
  {0x7E, "ROR", abx, 7, _},
  {0x40, "RTI", imp, 6, _}, {0x60, "RTS", imp, 6, _},
  {0xE9, "SBC", imm, 2, _}, {0xE5, "SBC", pa0, 3, _}, {0xF5, "SBC", p0x, 4, _}, {0xED, "SBC", ass, 4, _},
  {0xFD, "SBC", abx, 4, X}, {0xF9, "SBC", aby, 4, X}, {0xE1, "SBC", idx, 6, _}, {0xF1, "SBC", idy, 5, X},
  {0x38, "SEC", imp, 2, _}, {0xF8, "SED", imp, 2, _}, {0x78, "SEI", imp, 2, _},
  {0x85, "STA", pa0, 3, _}, {0x95, "STA", p0x, 4, _}, {0x8D, "STA", ass, 4, _}, {0x9D, "STA", abx, 5, _},
  {0x99, "STA", aby, 5, _}, {0x81, "STA", idx, 6, _}, {0x91, "STA", idy, 6, _},
  {0x86, "STX", pa0, 3, _}, {0x96, "STX", p0y, 4, _}, {0x8E, "STX", ass, 4, _},
  {0x84, "STY", pa0, 3, _}, {0x94, "STY", p0x, 4, _}, {0x8C, "STY", ass, 4, _},
  {0xAA, "TAX", imp, 2, _}, {0xA8, "TAY", imp, 2, _}, {0xBA, "TSX", imp, 2, _}, {0x8A, "TXA", imp, 2, _},
  {0x9A, "TXS", imp, 2, _}, {0x98, "TYA", imp, 2, _},
};
// clang-format on
static_assert(std::size(kRows) == 151);

// A byte may have only one row, as a later row would overwrite an earlier one; the assertion above
// checks just the number of rows.
constexpr std::array<Opcode, 256> everyByte() {
  std::array<Opcode, 256> table{};
  for (const Row& row : kRows) {
    Opcode& entry = table[row.byte];
    // Arrays cannot be assigned, so the characters are copied one by one, the closing zero
    // included.
    for (int i = 0; i < 4; ++i) entry.mnemonic[i] = row.mnemonic[i];
    entry.mode      = row.mode;
    entry.cycles    = row.cycles;
    entry.pageExtra = row.pageExtra;
  }
  return table;
}

}  // namespace

// everyByte is constexpr and its rows are constants, so the table is filled before any code runs,
// other files' initialisers included.
const std::array<Opcode, 256> kOpcodes = everyByte();

std::string_view modeCode(Mode mode) {
  // In the order of Mode's members, which serve as the index: Mode::idx is 10 and gives "(x)". A
  // mode added or moved in the enum needs the same here. The views point at literals, so a result
  // stays valid for the whole run.
  static constexpr std::string_view kCodes[] = {"imp", "acc", "imm", "pa0", "p0x", "p0y", "ass",
                                                "abx", "aby", "ind", "(x)", "()y", "rel"};
  return kCodes[static_cast<int>(mode)];
}

// BRK has mode imp and so counts as 1 byte, although the return address it pushes skips the byte
// after it.
int instructionSize(Mode mode) {
  switch (mode) {
    case Mode::imp:
    case Mode::acc:
      return 1;
    case Mode::ass:
    case Mode::abx:
    case Mode::aby:
    case Mode::ind:
      return 3;
    // The immediate, zero-page, (x), ()y and relative modes: one operand byte each.
    default:
      return 2;
  }
}
