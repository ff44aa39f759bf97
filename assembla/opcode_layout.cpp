// The 6502's opcode layout as data: groups, their operations and modes, and the bytes outside.
#include "opcode_layout.h"

namespace {

// Takes a 6502 opcode byte apart into named bit fields and, the other way round, builds the byte
// for a mnemonic and a mode code, both from the same constant tables. Reading tries the whole-byte
// rows first, then the branch pattern, then the fields of the groups; the first stage that fits
// returns, and a byte that fits none is marked undocumented. The reverse search goes through the
// tables in the same order. Nothing here changes the tables, so the calls need no order. The
// mnemonics and mode codes handed out are views of the tables' literals, while the meanings are
// strings built for each reading.
constexpr int kAnyOperation = -1;

// The groups, by the two low bits cc.
struct GroupRow {
  // There is no row for cc 11, so a caller has to deal with that value before it asks for a group.
  int              cc;
  std::string_view words;
};

// clang-format off
constexpr GroupRow kGroups[] = {
    {0b01, "group 1: the eight operations on A, in eight modes"},
    {0b10, "group 2: shifts, rotations, STX LDX DEC INC"},
    {0b00, "group 0: BIT JMP STY LDY CPY CPX"},
};
// clang-format on

// The operation of a group, by its three high bits aaa, with the mode codes the 6502 has for
// it.
struct OperationRow {
  // The pair of cc and aaa stands in one row at most, which lets the reader search without
  // stopping at a match. The pair 00, 000 has no row.
  int              cc;
  int              aaa;
  // Not unique: JMP has two rows, 010 for ass and 011 for ind, so a search by mnemonic has to
  // check the modes too and go on when they do not fit.
  std::string_view mnemonic;
  std::string_view does;
  // Codes of three characters with one space between them; hasMode steps by four and relies on
  // this spacing. The order of the codes does not matter.
  std::string_view modes;
};

// clang-format off
constexpr OperationRow kOperations[] = {
    {0b01, 0b000, "ORA", "A := A or M",                 "(x) pa0 imm ass ()y p0x aby abx"},
    {0b01, 0b001, "AND", "A := A and M",                "(x) pa0 imm ass ()y p0x aby abx"},
    {0b01, 0b010, "EOR", "A := A exclusive-or M",       "(x) pa0 imm ass ()y p0x aby abx"},
    {0b01, 0b011, "ADC", "A := A + M + C",              "(x) pa0 imm ass ()y p0x aby abx"},
    {0b01, 0b100, "STA", "M := A, store A",             "(x) pa0 ass ()y p0x aby abx"},
    {0b01, 0b101, "LDA", "A := M, load A",              "(x) pa0 imm ass ()y p0x aby abx"},
    {0b01, 0b110, "CMP", "compare A with M",            "(x) pa0 imm ass ()y p0x aby abx"},
    {0b01, 0b111, "SBC", "A := A - M - (1 - C)",        "(x) pa0 imm ass ()y p0x aby abx"},
    {0b10, 0b000, "ASL", "shift left, bit 7 into C",    "pa0 acc ass p0x abx"},
    {0b10, 0b001, "ROL", "rotate left through C",       "pa0 acc ass p0x abx"},
    {0b10, 0b010, "LSR", "shift right, bit 0 into C",   "pa0 acc ass p0x abx"},
    {0b10, 0b011, "ROR", "rotate right through C",      "pa0 acc ass p0x abx"},
    {0b10, 0b100, "STX", "M := X, store X",             "pa0 ass p0y"},
    {0b10, 0b101, "LDX", "X := M, load X",              "imm pa0 ass p0y aby"},
    {0b10, 0b110, "DEC", "M := M - 1",                  "pa0 ass p0x abx"},
    {0b10, 0b111, "INC", "M := M + 1",                  "pa0 ass p0x abx"},
    {0b00, 0b001, "BIT", "test A and M, N and V from M", "pa0 ass"},
    {0b00, 0b010, "JMP", "jump to the address",         "ass"},
    {0b00, 0b011, "JMP", "jump to the address stored at the address, low byte first", "ind"},
    {0b00, 0b100, "STY", "M := Y, store Y",             "pa0 ass p0x"},
    {0b00, 0b101, "LDY", "Y := M, load Y",              "imm pa0 ass p0x abx"},
    {0b00, 0b110, "CPY", "compare Y with M",            "imm pa0 ass"},
    {0b00, 0b111, "CPX", "compare X with M",            "imm pa0 ass"},
};
// clang-format on

// The addressing mode of a group, by the middle bits bbb; a row for one operation (aaa) stands
// before the group's own row and wins: STX and LDX index by Y where the others index by X, and
// JMP's 011 form reads its absolute address as the place of the target.
struct ModeFieldRow {
  int              cc;
  int              bbb;
  // kAnyOperation in a group's own row. A row for one operation placed after that row would never
  // be reached.
  int              aaa;
  // The same code can stand at different bbb in different groups: imm is 010 in group 1 but 000 in
  // groups 2 and 0.
  std::string_view modeCode;
  std::string_view means;
};

// clang-format off
constexpr ModeFieldRow kModeFields[] = {
    {0b01, 0b000, kAnyOperation, "(x)", "(zero page,X): M is at the address stored at operand+X"},
    {0b01, 0b001, kAnyOperation, "pa0", "zero page: M is at the one-byte address"},
    {0b01, 0b010, kAnyOperation, "imm", "immediate: M is the operand byte itself"},
    {0b01, 0b011, kAnyOperation, "ass", "absolute: M is at the two-byte address"},
    {0b01, 0b100, kAnyOperation, "()y", "(zero page),Y: M is at the address stored there, + Y"},
    {0b01, 0b101, kAnyOperation, "p0x", "zero page,X: M is at the one-byte address + X"},
    {0b01, 0b110, kAnyOperation, "aby", "absolute,Y: M is at the two-byte address + Y"},
    {0b01, 0b111, kAnyOperation, "abx", "absolute,X: M is at the two-byte address + X"},
    {0b10, 0b000, kAnyOperation, "imm", "immediate: M is the operand byte itself"},
    {0b10, 0b001, kAnyOperation, "pa0", "zero page: M is at the one-byte address"},
    {0b10, 0b010, kAnyOperation, "acc", "accumulator: M is A itself, no operand byte"},
    {0b10, 0b011, kAnyOperation, "ass", "absolute: M is at the two-byte address"},
    {0b10, 0b101, 0b100,         "p0y", "zero page,Y: X's own instructions index by Y"},
    {0b10, 0b101, 0b101,         "p0y", "zero page,Y: X's own instructions index by Y"},
    {0b10, 0b101, kAnyOperation, "p0x", "zero page,X: M is at the one-byte address + X"},
    {0b10, 0b111, 0b101,         "aby", "absolute,Y: X's own instructions index by Y"},
    {0b10, 0b111, kAnyOperation, "abx", "absolute,X: M is at the two-byte address + X"},
    {0b00, 0b000, kAnyOperation, "imm", "immediate: M is the operand byte itself"},
    {0b00, 0b001, kAnyOperation, "pa0", "zero page: M is at the one-byte address"},
    {0b00, 0b011, 0b011,         "ind", "absolute: the two-byte address where the target is"},
    {0b00, 0b011, kAnyOperation, "ass", "absolute: M is at the two-byte address"},
    {0b00, 0b101, kAnyOperation, "p0x", "zero page,X: M is at the one-byte address + X"},
    {0b00, 0b111, kAnyOperation, "abx", "absolute,X: M is at the two-byte address + X"},
};
// clang-format on

// A branch is xxy10000: xx names the flag, y the value that makes it branch.
struct BranchRow {
  // Also the row's place in kBranches, which the reader indexes by the top two bits instead of
  // searching; the rows must stay in the order 00, 01, 10, 11.
  int              xx;
  std::string_view flag;
  std::string_view onClear;  // the mnemonic for y = 0
  std::string_view onSet;    // and for y = 1
};

// clang-format off
constexpr BranchRow kBranches[] = {
    {0b00, "N, negative", "BPL", "BMI"},
    {0b01, "V, overflow", "BVC", "BVS"},
    {0b10, "C, carry",    "BCC", "BCS"},
    {0b11, "Z, zero",     "BNE", "BEQ"},
};
// clang-format on
constexpr int kBranchLowBits = 0b10000;

// The bytes that are a whole instruction: the first column's four, chosen by aaa, and the
// one-byte instructions of columns 8 and A, chosen by the high four bits.
struct WholeByteRow {
  int              byte;
  // Decides how the byte is split: firstColumn as 3 and 5 bits, singleByte as 4 and 4.
  ByteForm         form;
  std::string_view mnemonic;
  // JSR is the one row here that takes an operand, hence ass; the others are imp.
  std::string_view modeCode;
  std::string_view does;
};

// clang-format off
constexpr WholeByteRow kWholeBytes[] = {
    {0x00, ByteForm::firstColumn, "BRK", "imp", "break: pushes PC + 2 and P, jumps through $FFFE"},
    {0x20, ByteForm::firstColumn, "JSR", "ass", "jump to a subroutine, the return address pushed"},
    {0x40, ByteForm::firstColumn, "RTI", "imp", "return from an interrupt: pulls P, then PC"},
    {0x60, ByteForm::firstColumn, "RTS", "imp", "return from a subroutine: pulls PC, adds 1"},
    {0x08, ByteForm::singleByte,  "PHP", "imp", "push P"},
    {0x18, ByteForm::singleByte,  "CLC", "imp", "C := 0"},
    {0x28, ByteForm::singleByte,  "PLP", "imp", "pull P"},
    {0x38, ByteForm::singleByte,  "SEC", "imp", "C := 1"},
    {0x48, ByteForm::singleByte,  "PHA", "imp", "push A"},
    {0x58, ByteForm::singleByte,  "CLI", "imp", "I := 0, interrupts allowed"},
    {0x68, ByteForm::singleByte,  "PLA", "imp", "pull A"},
    {0x78, ByteForm::singleByte,  "SEI", "imp", "I := 1, interrupts held off"},
    {0x88, ByteForm::singleByte,  "DEY", "imp", "Y := Y - 1"},
    {0x98, ByteForm::singleByte,  "TYA", "imp", "A := Y"},
    {0xA8, ByteForm::singleByte,  "TAY", "imp", "Y := A"},
    {0xB8, ByteForm::singleByte,  "CLV", "imp", "V := 0"},
    {0xC8, ByteForm::singleByte,  "INY", "imp", "Y := Y + 1"},
    {0xD8, ByteForm::singleByte,  "CLD", "imp", "D := 0, binary arithmetic"},
    {0xE8, ByteForm::singleByte,  "INX", "imp", "X := X + 1"},
    {0xF8, ByteForm::singleByte,  "SED", "imp", "D := 1, decimal arithmetic"},
    {0x8A, ByteForm::singleByte,  "TXA", "imp", "A := X"},
    {0x9A, ByteForm::singleByte,  "TXS", "imp", "S := X, the stack pointer"},
    {0xAA, ByteForm::singleByte,  "TAX", "imp", "X := A"},
    {0xBA, ByteForm::singleByte,  "TSX", "imp", "X := S, the stack pointer"},
    {0xCA, ByteForm::singleByte,  "DEX", "imp", "X := X - 1"},
    {0xEA, ByteForm::singleByte,  "NOP", "imp", "nothing"},
};
// clang-format on

// clang-format off
constexpr std::string_view kModeWords[][2] = {
    {"imp", "implied"},      {"acc", "accumulator"},       {"ass", "absolute"},
    {"abx", "absolute indexed by X"},  {"aby", "absolute indexed by Y"},
    {"ind", "indirect"},     {"pa0", "zero page"},
    {"(x)", "zero-page indexed indirect by X"},  {"()y", "zero-page indirect indexed by Y"},
    {"p0x", "zero page indexed by X"},   {"p0y", "zero page indexed by Y"},
    {"imm", "immediate"},    {"rel", "relative"},
};
// clang-format on

bool hasMode(std::string_view modes, std::string_view code) {
  // Looks only where a code starts, at 0, 4, 8 and so on; the bound keeps a comparison from
  // running past the last code. A code shorter than three characters can match the start of a
  // listed one, but opcodeOf6502 then compares the whole code with the mode row's and still finds
  // nothing.
  for (size_t at = 0; at + code.size() <= modes.size(); at += 4) {
    if (modes.substr(at, code.size()) == code) return true;
  }
  return false;
}

// The first fitting row wins. For cc 10 and bbb 101, aaa 100 (STX) stops at the p0y row, while aaa
// 110 (DEC) passes both p0y rows and takes p0x. The result is nullptr where the group has no such
// column, as for cc 00 with bbb 010, and points into the constant table otherwise.
const ModeFieldRow* modeField(int cc, int bbb, int aaa) {
  for (const ModeFieldRow& row : kModeFields) {
    // The wildcard is -1, which no aaa taken from a byte (0 to 7) can equal, so it is tested
    // separately.
    if (row.cc == cc && row.bbb == bbb && (row.aaa == aaa || row.aaa == kAnyOperation)) return &row;
  }
  return nullptr;
}

const GroupRow& groupOf(int cc) {
  for (const GroupRow& row : kGroups) {
    if (row.cc == cc) return row;
  }
  // Reached only for a cc without a row, that is 11; readOpcodeByte does not call with it, and the
  // return merely gives the reference something to refer to.
  return kGroups[0];
}

// Appends without checking the room: fields holds three, and each path of the reader adds two or
// three. Callers add from the high bits down, with widths that sum to 8. The name is kept as a
// view, so it must outlive the reading, as a literal does.
void addField(ByteReading& reading, std::string_view name, int width, std::string meaning) {
  reading.fields[reading.fieldCount++] = LayoutField{name, width, std::move(meaning)};
}

}  // namespace

// For example $BD is 101 111 01: no whole byte and no branch, then aaa 101 with cc 01 gives LDA,
// bbb 111 gives abx, and LDA's modes list abx, so the byte is grouped.
ByteReading readOpcodeByte(uint8_t byte) {
  ByteReading reading;
  // A shift binds tighter than &, so bbb is shifted down first and masked after. aaa needs no
  // mask, since the byte is unsigned and only three bits are left.
  const int   aaa = byte >> 5, bbb = byte >> 2 & 0b111, cc = byte & 0b11;
  // Must come before the groups: $8A would split into 100 010 10, STX with acc, which STX does not
  // have, and TXA would end as undocumented.
  for (const WholeByteRow& row : kWholeBytes) {
    if (row.byte != byte) continue;
    reading.form     = row.form;
    reading.mnemonic = row.mnemonic;
    reading.modeCode = row.modeCode;
    if (row.form == ByteForm::firstColumn) {
      reading.summary =
          "outside the groups: the first column, where aaa alone chooses BRK, JSR, "
          "RTI or RTS";
      addField(reading, "aaa", 3, std::string(row.mnemonic) + ": " + std::string(row.does));
      addField(reading, "column", 5, "00000, the first column");
    } else {
      // Only singleByte rows get here, and their low digit is 8 or A, so not 8 means A. The lower
      // half of column A, such as $0A (ASL acc), is not in the table and is read by its fields.
      const bool columnEight = (byte & 0x0F) == 0x08;
      reading.summary        = columnEight
                                   ? "a one-byte instruction of column 8: the high four bits choose it"
                                   : "a one-byte instruction of column A, with bit 7 set: the high "
                                     "four bits choose it";
      addField(reading, "high", 4, std::string(row.mnemonic) + ": " + std::string(row.does));
      addField(reading, "column", 4,
               columnEight ? "1000, the column of one-byte instructions"
                           : "1010, the column of transfers, DEX and NOP");
    }
    return reading;
  }
  // Tested before the groups because a branch has cc 00 and bbb 100, for which there is no mode
  // row. $D0 is 11 0 10000: flag Z, y 0, so BNE.
  if ((byte & 0b11111) == kBranchLowBits) {
    const BranchRow& row = kBranches[byte >> 6];
    const int        y   = byte >> 5 & 1;
    reading.form         = ByteForm::branch;
    reading.mnemonic     = y == 0 ? row.onClear : row.onSet;
    reading.modeCode     = "rel";
    reading.summary      = "a branch, outside the groups: xx the flag, y its value, then 10000";
    addField(reading, "xx", 2, "the flag it tests: " + std::string(row.flag));
    // Uses the mnemonic set above, so that assignment has to come first.
    addField(
        reading, "y", 1,
        "branches when the flag is " + std::to_string(y) + ": " + std::string(reading.mnemonic));
    addField(reading, "10000", 5, "every branch ends in 10000");
    return reading;
  }
  const OperationRow* operation = nullptr;
  for (const OperationRow& row : kOperations) {
    // Runs on after a match, which changes nothing because the pair is unique. The pointer stays
    // null for cc 11 and for cc 00 with aaa 000.
    if (row.cc == cc && row.aaa == aaa) operation = &row;
  }
  const ModeFieldRow* mode = modeField(cc, bbb, aaa);
  // The null tests stand before hasMode, which reads through both pointers. Both fields can exist
  // and still not go together: $89 is 100 010 01, STA with imm, and STA's modes leave imm out.
  if (cc == 0b11 || operation == nullptr || mode == nullptr ||
      !hasMode(operation->modes, mode->modeCode)) {
    // The mnemonic and the mode code stay empty on this path; the fields still say what each part
    // would have meant, so $89 names STA and imm.
    reading.form    = ByteForm::undocumented;
    reading.summary = cc == 0b11 ? "cc 11 is no group: no instruction of the NMOS 6502"
                                 : "no instruction of the NMOS 6502 has these fields";
    addField(reading, "aaa", 3,
             operation != nullptr ? std::string(operation->mnemonic) + "'s field, not in this mode"
                                  : "no operation of this group");
    addField(reading, "bbb", 3,
             mode != nullptr ? std::string(mode->modeCode) + "'s field" : "no mode of this group");
    // cc 11 is answered here because groupOf would give it the words of group 1.
    addField(reading, "cc", 2, cc == 0b11 ? "no group" : std::string(groupOf(cc).words));
    return reading;
  }
  reading.form     = ByteForm::grouped;
  reading.mnemonic = operation->mnemonic;
  reading.modeCode = mode->modeCode;
  reading.summary =
      std::string("grouped: aaa the operation, bbb the addressing mode, cc the group");
  addField(reading, "aaa", 3,
           std::string(operation->mnemonic) + ": " + std::string(operation->does));
  addField(reading, "bbb", 3, std::string(mode->modeCode) + ", " + std::string(mode->means));
  addField(reading, "cc", 2, std::string(groupOf(cc).words));
  return reading;
}

// Compares exactly, so case and spacing count. LDX with aby finds aaa 101, cc 10 and bbb 111: 160
// + 28 + 2 = 190, $BE.
int opcodeOf6502(std::string_view mnemonic, std::string_view modeCode) {
  for (const WholeByteRow& row : kWholeBytes) {
    if (row.mnemonic == mnemonic && row.modeCode == modeCode) return row.byte;
  }
  for (const BranchRow& row : kBranches) {
    if (modeCode != "rel") continue;
    if (row.onClear == mnemonic) return row.xx << 6 | kBranchLowBits;
    // The shifts are done before the ors. For BCS, xx 10 gives 128, y gives 32 and the low bits
    // 16: 176, $B0.
    if (row.onSet == mnemonic) return row.xx << 6 | 1 << 5 | kBranchLowBits;
  }
  for (const OperationRow& operation : kOperations) {
    // JMP with ind fails on the first JMP row, which lists only ass, and goes on to the second,
    // giving 96 + 12 = 108, $6C.
    if (operation.mnemonic != mnemonic || !hasMode(operation.modes, modeCode)) continue;
    for (int bbb = 0; bbb < 8; ++bbb) {
      // Passing the operation's own aaa makes its special rows count here as in reading, so that
      // STX finds p0y at 101, where the group's own row says p0x.
      const ModeFieldRow* mode = modeField(operation.cc, bbb, operation.aaa);
      if (mode != nullptr && mode->modeCode == modeCode) {
        return operation.aaa << 5 | bbb << 2 | operation.cc;
      }
    }
  }
  // Outside 0 to 255, so it cannot be taken for an opcode; $00 is a real answer, BRK.
  return -1;
}

std::string_view modeWords(std::string_view modeCode) {
  for (const auto& row : kModeWords) {
    if (row[0] == modeCode) return row[1];
  }
  // An empty view for a code not in the list; a view returned above refers to a literal and stays
  // valid.
  return {};
}
