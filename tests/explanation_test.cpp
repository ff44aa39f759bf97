// The explanation of a line's bits in memory: every row of the shipped table against a statement
// of the 6502's layout written here, every branch displacement, the kinds of operand, a table
// that differs from the 6502, and the findings as the check gives them.
#include "explanation.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "assembler_support.h"
#include "check.h"

namespace {

// Read in binary because rowsOf splits at the carriage returns and the explanation must see the
// table byte for byte.
std::string shippedTable() {
  std::ifstream      file(SHIPPED_TABLE, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The explanation of lines first to last of a source, on a drive of its own.
Explanation explained(const std::string& source, const std::string& table, uint32_t first = 1,
                      uint32_t last = 0) {
  // The drive is a local object that the host points to while the explanation is made. The inner
  // block ends the Run while this drive is still the host, and the real host is set back before
  // the drive goes out of scope. A last of 0 means to the end of the source, so the defaults
  // explain it whole.
  MemoryHost drive;
  drive.putFile("vessanto.txt", source);
  drive.putFile("dicotomi.txt", table);
  setHost(drive);
  resetConsole(theConsole());
  Explanation explanation;
  {
    ::Run run(theConsole());
    explanation = explainSource(run, first, last);
  }
  setHost(posixHost());
  return explanation;
}

// Each note ends with a newline, so a phrase searched for in the result must lie within one note
// and cannot match across two.
std::string joined(const std::vector<std::string>& notes) {
  std::string all;
  for (const std::string& note : notes) all += note + "\n";
  return all;
}

// Gives the lowest width bits, highest first: bits(5, 3) is "101". The width must not exceed 8,
// and higher bits of the value are dropped.
std::string bits(unsigned value, int width) {
  return std::bitset<8>(value).to_string().substr(static_cast<size_t>(8 - width));
}

// The format must take one unsigned value. The buffer holds seven characters and the closing zero,
// enough for "$0582"; snprintf would cut anything longer.
std::string hex(unsigned value, const char* format) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// ---- The 6502's layout, stated for the tests from the processor's own tables -------------

// What a (mnemonic, mode) must be taken apart into: the fields' names and bits, in order, and
// the word each field's meaning starts with.
struct Layout {
  // The three lists run in parallel, one entry for each field from the highest bits down. An empty
  // first word accepts any meaning, because each string starts with the empty one.
  std::vector<std::string> names, fieldBits, firstWords;
};

// In these groups an opcode is aaa bbb cc: the place in the list of operations is aaa, the place
// in the list of modes is bbb. LDA is entry 5 and imm entry 2, so with cc = 01 the byte is 101 010
// 01 = $A9.
const char* const kGroupOne[8]       = {"ORA", "AND", "EOR", "ADC", "STA", "LDA", "CMP", "SBC"};
const char* const kGroupOneModes[8]  = {"(x)", "pa0", "imm", "ass", "()y", "p0x", "aby", "abx"};
// Empty modes keep the later ones at their places. LDX is entry 5 and imm entry 0 here, so with cc
// = 10 the byte is 101 000 10 = $A2.
const char* const kGroupTwo[8]       = {"ASL", "ROL", "LSR", "ROR", "STX", "LDX", "DEC", "INC"};
const char* const kGroupTwoModes[8]  = {"imm", "pa0", "acc", "ass", "", "p0x", "", "abx"};
// JMP stands twice because its two forms differ in aaa and not in bbb: 010 is the direct jump and
// 011 the indirect one. The empty first entry keeps BIT at 001.
const char* const kGroupZero[8]      = {"", "BIT", "JMP", "JMP", "STY", "LDY", "CPY", "CPX"};
const char* const kGroupZeroModes[8] = {"imm", "pa0", "", "ass", "", "p0x", "", "abx"};
// The place in the list is the branch's top three bits: BNE is entry 6, so its byte is 110 10000 =
// $D0. The order must not change, since both the layout and the displacement test index it.
const char* const kBranchOrder[8]    = {"BPL", "BMI", "BVC", "BVS", "BCC", "BCS", "BNE", "BEQ"};
// The place is the top three bits over a column of five zeros: $00, $20, $40 and $60.
const char* const kFirstColumn[4]    = {"BRK", "JSR", "RTI", "RTS"};
// The place is the high half of the byte and the low half is 8, from PHP = $08 to SED = $F8.
const char* const kColumnEight[16]   = {"PHP", "CLC", "PLP", "SEC", "PHA", "CLI", "PLA", "SEI",
                                        "DEY", "TYA", "TAY", "CLV", "INY", "CLD", "INX", "SED"};
// These start at high half 8, so TXA is $8A and NOP, entry 6, is $EA. The empty entries are $DA
// and $FA, which have no documented instruction.
const char* const kColumnA[8]        = {"TXA", "TXS", "TAX", "TSX", "DEX", "", "NOP", ""};

// The layout of a documented instruction, and false for a pair the 6502 does not have.
bool layoutOf(const std::string& mnemonic, const std::string& mode, Layout& layout) {
  for (int i = 0; i < 8; ++i) {
    if (mnemonic == kBranchOrder[i] && mode == "rel") {
      // The place splits into xx, the flag tested, and y, the value it must have for the branch to
      // be taken. BNE is entry 6: xx = 11 for Z and y = 0.
      layout = {
          {"xx",       "y", "10000"   },
          {bits(i / 2, 2),  bits(i % 2, 1), "10000"},
          {"",   "",      ""              }
      };
      return true;
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (mnemonic == kFirstColumn[i]) {
      layout = {
          {"aaa",  "column"},
          {bits(i, 3),       "00000"},
          {mnemonic,      ""      }
      };
      // JSR is the one instruction of this column with an address. The layout has been filled in
      // by now even when the mode is wrong, so it counts just when the result is true.
      return mode == (i == 1 ? "ass" : "imp");
    }
  }
  for (int i = 0; i < 16; ++i) {
    if (mnemonic == kColumnEight[i]) {
      layout = {
          {"high", "column"},
          {bits(i, 4),       "1000"},
          {mnemonic,      ""      }
      };
      return mode == "imp";
    }
    if (i < 8 && mnemonic == kColumnA[i]) {
      // The list begins at the byte's high half 8, hence the 8 added to the place.
      layout = {
          {"high",     "column"},
          {bits(8 + i, 4),       "1010"},
          {mnemonic,          ""          }
      };
      return mode == "imp";
    }
  }
  struct Group {
    const char* const* operations;
    const char* const* modes;
    const char*        cc;
  };
  const Group groups[] = {
      {kGroupOne,  kGroupOneModes,  "01"},
      {kGroupTwo,  kGroupTwoModes,  "10"},
      {kGroupZero, kGroupZeroModes, "00"},
  };
  for (const Group& group : groups) {
    for (int aaa = 0; aaa < 8; ++aaa) {
      // The search goes on after an operation whose modes do not fit. JMP needs this: "ind" is not
      // found at aaa = 2, and the second JMP, at aaa = 3, gives 011 011 00 = $6C.
      if (mnemonic != group.operations[aaa]) continue;
      for (int bbb = 0; bbb < 8; ++bbb) {
        std::string own = group.modes[bbb];
        // X's own instructions index by Y; JMP's second form jumps through its address.
        if ((mnemonic == "STX" || mnemonic == "LDX") && own == "p0x") own = "p0y";
        // LDX aby therefore takes the place of abx, bbb = 111, and its byte is 101 111 10 = $BE.
        if (mnemonic == "LDX" && own == "abx") own = "aby";
        // Both jumps have bbb = 011. The other places are made empty, so that JMP does not pick up
        // the modes of its neighbours in the group, such as imm.
        if (mnemonic == "JMP") own = bbb == 3 ? (aaa == 2 ? "ass" : "ind") : "";
        if (own != mode) continue;
        layout = {
            {"aaa",     "bbb", "cc"    },
            {bits(aaa,  3),    bits(bbb, 3), group.cc},
            {mnemonic, mode,      "group"      }
        };
        return true;
      }
    }
  }
  return false;
}

struct TableRow {
  std::string key, value;
};

// Splits at the carriage return and drops the line feed that is left at the start of the next
// piece. The first 8 columns are the key, mnemonic and mode with blanks after them, and the next 8
// the value. Pieces of less than 16 characters, such as the one after the last line end, are no
// rows.
std::vector<TableRow> rowsOf(const std::string& table) {
  std::vector<TableRow> rows;
  std::istringstream    lines(table);
  std::string           line;
  while (std::getline(lines, line, '\r')) {
    if (!line.empty() && line[0] == '\n') line.erase(0, 1);
    if (line.size() >= 16) rows.push_back({line.substr(0, 8), line.substr(8, 8)});
  }
  return rows;
}

// A line that uses a table row: its operand fits its mode.
std::string lineFor(const std::string& key) {
  // Columns 0 to 2 of the key are the mnemonic and 3 to 5 the mode. The constant #FAR needs two
  // bytes and #NEAR lies in page zero, so neither raises an error. A displacement of 00 leads to
  // the next instruction and is in reach wherever the line stands. Modes not named here, imp and
  // acc, keep an empty operand.
  const std::string mode = key.substr(3, 3);
  std::string       operand;
  if (mode == "ass" || mode == "abx" || mode == "aby" || mode == "ind") operand = "#FAR";
  if (mode == "pa0" || mode == "(x)" || mode == "()y" || mode == "p0x" || mode == "p0y") {
    operand = "#NEAR";
  }
  if (mode == "imm") operand = "5A";
  if (mode == "rel") operand = "00";
  return sourceLine("", key, operand);
}

const std::string kConstants[] = {
    sourceLine("#FAR", "", "   $1234"),
    sourceLine("#NEAR", "", "     $42"),
};

TEST(Explanation, EveryInstructionOfTheShippedTableIsTakenApartAsThe6502LaysItOut) {
  std::string source;
  // The constants define the two names used by lineFor. They make no code, so the explanation has
  // no entry for them and its lines pair with instructions by index.
  for (const std::string& line : kConstants) source += line + "\r\n";
  std::vector<TableRow> instructions;
  for (const TableRow& row : rowsOf(shippedTable())) {
    if (row.value[0] != '0' && row.value[0] != '1') continue;  // the rows without code
    instructions.push_back(row);
    source += lineFor(row.key) + "\r\n";
  }
  // Guards the loop below: if rows were lost in reading the table, it would still pass for the
  // ones that remain.
  ASSERT_EQ(instructions.size(), 153U);  // 151 instructions and the two branch aliases
  const Explanation explanation = explained(source, shippedTable());
  ASSERT_EQ(explanation.lines.size(), instructions.size());
  EXPECT_EQ(explanation.errors, 0U);
  for (size_t i = 0; i < instructions.size(); ++i) {
    const TableRow&        row  = instructions[i];
    const LineExplanation& line = explanation.lines[i];
    SCOPED_TRACE(row.key);
    const std::string mnemonic = row.key.substr(0, 3), mode = row.key.substr(3, 3);
    Layout            layout;
    const bool        documented = layoutOf(mnemonic, mode, layout);
    const std::string notes      = joined(line.opcodeNotes);
    if (!documented) {
      // BGE and BLT: no 6502 mnemonics; their bytes read as BCS and BCC.
      const std::string reads = mnemonic == "BGE" ? "BCS" : "BLT" == mnemonic ? "BCC" : "?";
      EXPECT_NE(notes.find("the 6502 has no " + mnemonic + " rel"), std::string::npos) << notes;
      EXPECT_NE(notes.find("which is " + reads + " rel"), std::string::npos) << notes;
      // For the two aliases the layout is taken from the instruction whose byte they share, so the
      // checks of the fields below hold for them too.
      ASSERT_TRUE(layoutOf(reads, "rel", layout));
    } else {
      EXPECT_NE(notes.find("is the 6502's byte for " + mnemonic + " " + mode), std::string::npos)
          << notes;
    }
    ASSERT_EQ(line.opcode.size(), layout.names.size());
    std::string all;
    for (size_t f = 0; f < layout.names.size(); ++f) {
      EXPECT_EQ(line.opcode[f].name, layout.names[f]);
      EXPECT_EQ(line.opcode[f].bits, layout.fieldBits[f]);
      // rfind with position 0 asks whether the meaning starts with the word; what follows the word
      // is left open.
      EXPECT_EQ(line.opcode[f].meaning.rfind(layout.firstWords[f], 0), 0U)
          << line.opcode[f].meaning;
      all += line.opcode[f].bits;
    }
    // Joined in order, the fields must give back the table's byte, so no bit may be missing,
    // doubled or out of place.
    EXPECT_EQ(all, row.value);
    EXPECT_EQ(line.bytes.size(), static_cast<size_t>(line.size));
    EXPECT_EQ(line.bytes[0].bits, row.value);
  }
}

TEST(Explanation, EveryDisplacementBothWaysIsWorkedOutFromTheBranchsAddress) {
  // 130 one-byte lines, a branch at $0582, 130 more: every target is a line's first byte.
  constexpr int kBefore = 130, kBranchAt = 0x0500 + kBefore;
  // From the branch at $0582 the next instruction is at $0584, so the targets run from $0504 to
  // $0603. The code covers $0500 to $0605, hence no target falls outside it.
  for (int displacement = -128; displacement <= 127; ++displacement) {
    SCOPED_TRACE(displacement);
    // Keeps the low 8 bits of the two's complement: -5 becomes 251 = $FB.
    const auto  byte = static_cast<unsigned>(displacement) & 0xFF;
    std::string source;
    for (int i = 0; i < kBefore; ++i) source += sourceLine("", "NOPimp") + "\r\n";
    source +=
        sourceLine("", std::string(kBranchOrder[byte % 8]) + "rel", hex(byte, "%02X")) + "\r\n";
    // The lines after the branch are needed for the positive displacements, the highest of which
    // leads 127 bytes past the branch's end.
    for (int i = 0; i < kBefore; ++i) source += sourceLine("", "NOPimp") + "\r\n";
    const Explanation explanation = explained(source, shippedTable(), kBefore + 1, kBefore + 1);
    ASSERT_EQ(explanation.lines.size(), 1U);
    const LineExplanation& line   = explanation.lines[0];
    const int              target = kBranchAt + 2 + displacement;
    ASSERT_TRUE(line.branch.present);
    EXPECT_EQ(line.branch.target, target);
    EXPECT_TRUE(line.branch.inReach);
    // std::to_string writes the minus itself, a plus is added for positive numbers, and 0 has no
    // sign.
    const std::string number = (displacement > 0 ? "+" : "") + std::to_string(displacement);
    // For -5 the sum reads "$057F - ($0582 + 2) = -5". The 2 is there because a branch counts from
    // the instruction after it.
    EXPECT_EQ(line.branch.sum,
              hex(static_cast<unsigned>(target), "$%04X") + " - ($0582 + 2) = " + number);
    const std::string complement =
        displacement < 0
            ? number + " as two's complement: 256 - " + std::to_string(-displacement) + " = " +
                  std::to_string(byte) + " = " + bits(byte, 8) + " = " + hex(byte, "%02X")
            : number + " is " + bits(byte, 8) + " = " + hex(byte, "%02X");
    // For -5 the text must start "-5 as two's complement: 256 - 5 = 251 = 11111011 = FB". Just the
    // start is compared, so more may follow.
    EXPECT_EQ(line.branch.complement.rfind(complement, 0), 0U) << line.branch.complement;
    // The lines before the branch are 1 to 130, after it 132 on; the branch itself two bytes.
    const int         targetLine = target < kBranchAt    ? target - 0x0500 + 1
                                   : target == kBranchAt ? kBefore + 1
                                                         : target - kBranchAt - 2 + kBefore + 2;
    const std::string landing    = target == kBranchAt + 1
                                       ? "inside the code of line " + std::to_string(kBefore + 1)
                                       : "the first byte of line " + std::to_string(targetLine);
    EXPECT_NE(line.branch.landing.find(landing), std::string::npos) << line.branch.landing;
    ASSERT_EQ(line.operand.size(), 1U);
    EXPECT_EQ(line.operand[0].kind, BitsKind::displacement);
    EXPECT_EQ(line.operand[0].bits, bits(byte, 8));
  }
}

TEST(Explanation, ABranchToALabelOutOfReachSaysSoAndOneInReachGivesItsDigits) {
  struct Case {
    int         distance;  // target - (branch + 2)
    bool        inReach;
    const char* digits;
  };
  const Case cases[] = {
      {-128, true,  "80"},
      {127,  true,  "7F"},
      {-129, false, ""  },
      {128,  false, ""  },
      {-300, false, ""  },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    // Backwards: GOAL at $0500, k lines of one byte, the branch at $0501 + k, so the distance
    // is -(k + 3). Forwards: the branch at $0500, m lines of one byte, GOAL at $0502 + m.
    std::string source;
    // Forwards the branch is the first line; backwards its line is worked out below.
    uint32_t    branch = 1;
    if (c.distance < 0) {
      const int k = -c.distance - 3;
      source += sourceLine("GOAL", "NOPimp") + "\r\n";
      for (int i = 0; i < k; ++i) source += sourceLine("", "NOPimp") + "\r\n";
      branch = static_cast<uint32_t>(k + 2);
    }
    source += sourceLine("", "BNErel", "GOAL") + "\r\n";
    if (c.distance >= 0) {
      for (int i = 0; i < c.distance; ++i) source += sourceLine("", "NOPimp") + "\r\n";
      source += sourceLine("GOAL", "NOPimp") + "\r\n";
    }
    const Explanation out = explained(source, shippedTable(), branch, branch);
    ASSERT_EQ(out.lines.size(), 1U);
    const LineExplanation& line = out.lines[0];
    // Even a label in reach is an error here, because a rel operand must be written as two
    // hexadecimal digits. The explanation works out the distance all the same, to say which digits
    // to write.
    EXPECT_GT(out.errors, 0U);
    ASSERT_TRUE(line.branch.present);
    // The displacement is the full distance and is not cut to a byte: -300 must come back as -300,
    // or inReach could not be judged from it.
    EXPECT_EQ(line.branch.displacement, c.distance);
    EXPECT_EQ(line.branch.inReach, c.inReach);
    const std::string notes = joined(line.operandNotes);
    if (c.inReach) {
      EXPECT_NE(notes.find(std::string("the two digits to write are ") + c.digits),
                std::string::npos)
          << notes;
    } else {
      EXPECT_NE(notes.find("no branch from here reaches it"), std::string::npos) << notes;
      EXPECT_NE(line.branch.complement.find("beyond the reach"), std::string::npos);
    }
    EXPECT_NE(notes.find("is not two hexadecimal digits"), std::string::npos) << notes;
    EXPECT_EQ(line.bytes.size(), 1U);  // the error text loses the operand byte
  }
}

TEST(Explanation, EachKindOfOperandSaysWhereItsBitsComeFrom) {
  struct Case {
    const char*              what;
    std::vector<std::string> lines;   // the last one is explained
    std::vector<std::string> said;    // in the operand's notes
    std::vector<std::string> groups;  // the operand's groups: name and bits
  };
  // Addresses are stored low byte first, so the low byte's group comes first: $1234 gives 00110100
  // and then 00010010. Some cases need the lines before the last for their state and not for a
  // label: a blank operand or an unknown mode keeps the bits that the line before left. In "error
  // text  err0001" one blank joins name and bits, and the other is the first of the text's eight
  // characters.
  const Case cases[] = {
      {"a label's address",
       {sourceLine("HERE", "NOPimp"), sourceLine("", "JMPass", "HERE")},
       {"'HERE' is $0500, the address of line 1", "$0500 is stored as 00 05: the low byte first"},
       {"low byte 00000000", "high byte 00000101"}},
      {"a constant",
       {sourceLine("#WHERE", "", "   $1234"), sourceLine("", "LDAabx", "#WHERE")},
       {"'#WHERE' is $1234, the constant of line 1", "$1234 is stored as 34 12"},
       {"low byte 00110100", "high byte 00010010"}},
      {"page zero",
       {sourceLine("#ZERO", "", "     $F0"), sourceLine("", "STApa0", "#ZERO")},
       {"$00F0 is in page zero: only its low byte F0 is written"},
       {"low byte 11110000"}                      },
      {"blank: the bits of the line before",
       {sourceLine("#FAR", "", "   $1234"), sourceLine("", "LDAass", "#FAR"),
        sourceLine("", "STAass", "")},
       {"column 18 is blank: no label is looked up, and the operand bits stay as line 2 left"},
       {"low byte 00110100", "high byte 00010010"}},
      {"no label of that name",
       {sourceLine("", "LDAass", "NOWHERE")},
       {"no label 'NOWHERE' is defined: the operand becomes $0000"},
       {"low byte 00000000", "high byte 00000000"}},
      {"not in page zero",
       {sourceLine("#FAR", "", "   $1234"), sourceLine("", "LDApa0", "#FAR")},
       {"$1234 is not in page zero ($0000-$00FF): both bytes stay, so the line emits 3 bytes"},
       {"low byte 00110100", "high byte 00010010"}},
      {"not hexadecimal",
       {sourceLine("", "LDAimm", "G1")},
       {"'G1' (columns 18-19) is not two hexadecimal digits: the operand bits are the text "
        "' err0001'"},
       {"error text  err0001"}                    },
      {"no mode: the bits of the line before",
       {sourceLine("", "LDAimm", "7E"), sourceLine("", "LDAxyz", "7E")},
       {"'xyz' (columns 13-15) is no mode code: the operand is not encoded and its bits stay "
        "as line 1 left them"},
       {"low byte 01111110"}                      },
      {"an indirect jump at a page's last byte",
       {sourceLine("#VECTOR", "", "   $10FF"), sourceLine("", "JMPind", "#VECTOR")},
       {"the jump reads its target at $10FF (low byte) and $1000 (high byte): the 6502 takes "
        "the high byte from the start of the same page, not from $1100"},
       {"low byte 11111111", "high byte 00010000"}},
      {"an immediate byte",
       {sourceLine("", "CPXimm", "fe")},
       {"'fe' is the byte itself, FE = 254"},
       {"byte 11111110"}                          },
      {"none",
       {sourceLine("", "RORacc")},
       {"accumulator: A itself is the operand, no operand byte"},
       {}                                         },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string source;
    for (const std::string& line : c.lines) source += line + "\r\n";
    const auto        last = static_cast<uint32_t>(c.lines.size());
    // First and last are the same line, but the lines before it still count, as they define the
    // labels and leave the operand bits that some cases look for.
    const Explanation out  = explained(source, shippedTable(), last, last);
    ASSERT_EQ(out.lines.size(), 1U);
    const std::string notes = joined(out.lines[0].operandNotes);
    for (const std::string& said : c.said) {
      EXPECT_NE(notes.find(said), std::string::npos) << notes;
    }
    std::vector<std::string> groups;
    for (const BitGroup& group : out.lines[0].operand)
      groups.push_back(group.name + " " + group.bits);
    // The groups are compared whole and in order, unlike the notes, of which just a part must be
    // found. For the accumulator there must be no group at all.
    EXPECT_EQ(groups, c.groups);
  }
}

TEST(Explanation, ATableThatDiffersFromThe6502ForOneRowSaysSoAndExplainsItsByte) {
  std::string  table = shippedTable();
  const size_t row   = table.find("LDAimm  10101001");
  ASSERT_NE(row, std::string::npos);
  // Key and byte together are 16 characters, and so is the replacement, so the later rows stay
  // where they are. The new byte 101 001 01 differs from the 6502's in bbb alone: 001 is pa0 where
  // 010 is imm.
  table.replace(row, 16, "LDAimm  10100101");  // LDA's zero-page byte, $A5
  const std::string source =
      textFile({sourceLine("", "LDAimm", "42"), sourceLine("", "LDApa0", "")});
  const Explanation out = explained(source, table, 1, 1);
  ASSERT_EQ(out.lines.size(), 1U);
  const LineExplanation& line = out.lines[0];
  EXPECT_EQ(line.opcodeNotes[0],
            "the table gives $A5 for LDA imm, the 6502's byte for it is $A9 = 10101001; $A5 = "
            "101 001 01 is LDA pa0 (zero page)");
  ASSERT_EQ(line.opcode.size(), 3U);
  EXPECT_EQ(line.opcode[1].bits, "001");
  // The fields must describe the byte the table gives, with pa0 as its mode, and not the imm that
  // the line asks for.
  EXPECT_EQ(line.opcode[1].meaning.rfind("pa0", 0), 0U);
  // The same byte from the shipped table is the 6502's own.
  const Explanation shipped = explained(source, shippedTable(), 1, 1);
  EXPECT_EQ(shipped.lines[0].opcodeNotes[0], "$A9 = 101 010 01 is the 6502's byte for LDA imm");
}

TEST(Explanation, AnOpcodeThatIsNotFoundRepeatsTheLastOneAndSaysFromWhere) {
  const std::string source = textFile(
      {sourceLine("", "INXimp"), sourceLine("", "LDAimm", "01"), sourceLine("", "MOVimp")});
  const Explanation out = explained(source, shippedTable(), 3, 3);
  ASSERT_EQ(out.lines.size(), 1U);
  EXPECT_EQ(out.lines[0].opcodeNotes[0],
            "'MOVimp  ' (columns 10-17) is not in the opcode table: the opcode bits stay as line "
            "2 left them");
  EXPECT_EQ(out.lines[0].bytes[0].value, 0xA9);
  // Before any line was found, the bits are the run's first blanks: no code at all.
  const Explanation first = explained(textFile({sourceLine("", "MOVimp")}), shippedTable(), 1, 1);
  ASSERT_EQ(first.lines.size(), 1U);
  // Asked for by its number, the line is still listed, but marked as making no code.
  EXPECT_FALSE(first.lines[0].emitsCode);
  EXPECT_NE(joined(first.lines[0].opcodeNotes).find("the run's start"), std::string::npos);
}

TEST(Explanation, TheFindingsAreTheChecksForTheLineAndTheRecordsFollowEachOther) {
  const std::string source =
      textFile({sourceLine("START", "LDAimm", "#1"), sourceLine("", "JMPass", "START"),
                sourceLine("", "BNErel", "FB"), sourceLine("", "STAass", "NOWHERE")});
  MemoryHost drive;
  drive.putFile("vessanto.txt", source);
  drive.putFile("dicotomi.txt", shippedTable());
  setHost(drive);
  // Declared outside the block so that the findings outlive the Run, which has to end before the
  // host is set back.
  CheckReport checked;
  {
    ::Run run(theConsole());
    checked = checkSource(run);
  }
  setHost(posixHost());
  // explained brings its own drive and host, so it comes after the check's drive has been taken
  // off.
  const Explanation out = explained(source, shippedTable());
  ASSERT_EQ(out.lines.size(), 4U);
  EXPECT_EQ(out.errors, checked.errors);
  // Records are numbered from 1 through the whole output, eight for each byte, so a line of three
  // bytes takes 24. Each line must start right after the last record of the one before it.
  uint64_t next = 1;
  for (const LineExplanation& line : out.lines) {
    SCOPED_TRACE(line.line);
    std::vector<std::string> expected;
    // The check reports for the whole source; picking by line keeps its order, so the texts must
    // agree in order as well as in number.
    for (const CheckReport::Finding& finding : checked.findings) {
      if (finding.line == line.line) expected.push_back(finding.text);
    }
    EXPECT_EQ(line.findings, expected);
    EXPECT_EQ(line.firstRecord, next);
    EXPECT_EQ(line.lastRecord - line.firstRecord + 1, line.bytes.size() * 8);
    next = line.lastRecord + 1;
  }
  // Two empty lists would also be equal above. The lines with the operand #1 and the unknown label
  // NOWHERE must have findings, which shows that the comparison had something to compare.
  EXPECT_FALSE(out.lines[0].findings.empty());
  EXPECT_FALSE(out.lines[3].findings.empty());
}

TEST(Explanation, TheTextFitsEightyColumnsAndShowsTheValuesParts) {
  const std::string source = textFile(
      {sourceLine("CICLO", "STAabx", "#PAGINA", "a remark"), sourceLine("#PAGINA", "", "   $0600"),
       sourceLine("", "BNErel", "FB"), sourceLine("", "LDAimm", "#1")});
  const Explanation out = explained(source, shippedTable());
  for (const LineExplanation& line : out.lines) {
    const std::string  text = explanationText(line);
    std::istringstream rows(text);
    std::string        row;
    // Rows are measured in bytes, without their newline, and the widest may fill all 80 columns.
    size_t             widest = 0;
    while (std::getline(rows, row)) widest = std::max(widest, row.size());
    EXPECT_LE(widest, 80U) << text;
    for (const BitGroup& group : line.opcode) EXPECT_NE(text.find(group.bits), std::string::npos);
    EXPECT_NE(text.find(line.records.substr(0, 20)), std::string::npos);
  }
  // The constant makes no code and has no entry, so index 1 is the branch. STAabx takes $0500 to
  // $0502, which puts the branch at $0503, and FB = -5 counts from $0505 back to $0500.
  EXPECT_NE(explanationText(out.lines[1]).find("$0500 - ($0503 + 2) = -5"), std::string::npos);
}

}  // namespace

namespace {

TEST(Explanation, TouchesNoFileAndNoScreen) {
  MemoryHost drive;
  const auto source = textFile({sourceLine("", "LDAimm", "01"), sourceLine("", "RTSimp")});
  const auto table  = shippedTable();
  // The first two files are what explainSource reads. The other two are given contents of their
  // own beforehand, so that a write to either would show as a change.
  const std::map<std::string, std::string> files = {
      {"vessanto.txt", source    },
      {"dicotomi.txt", table     },
      {"listing.txt",  "kept"    },
      {"macchin.dat",  "kept too"}
  };
  for (const auto& [name, bytes] : files) drive.putFile(name, bytes);
  setHost(drive);
  resetConsole(theConsole());
  Explanation out;
  {
    ::Run run(theConsole());
    out = explainSource(run, 1, 0);
  }
  setHost(posixHost());
  EXPECT_EQ(out.lines.size(), 2U);
  EXPECT_TRUE(drive.screen.empty());
  // Checked apart from the screen, since a console could be started without anything being drawn
  // on it.
  EXPECT_FALSE(drive.consoleStarted);
  for (const auto& [name, bytes] : files) EXPECT_EQ(drive.fileBytes(name), bytes) << name;
}

}  // namespace

namespace {

TEST(Explanation, ALineAfterOneThatEmitsOtherBytesThanCountedSaysWhereItsCodeLands) {
  // The faulty imm line was counted 2 bytes and emits 1: the NOP lands a byte early.
  const std::string source = textFile({sourceLine("", "LDAimm", "G1"), sourceLine("", "NOPimp")});
  const Explanation out    = explained(source, shippedTable(), 2, 2);
  ASSERT_EQ(out.lines.size(), 1U);
  const LineExplanation& line = out.lines[0];
  // The line's address stays the counted one, $0502, while the address of its byte is where the
  // code lands, $0501. The note below has to name both.
  EXPECT_EQ(line.address, 0x0502);
  ASSERT_EQ(line.bytes.size(), 1U);
  EXPECT_EQ(line.bytes[0].address, 0x0501);
  EXPECT_NE(joined(line.lineNotes).find("its code lands at $0501, not at $0502"), std::string::npos)
      << joined(line.lineNotes);
}

}  // namespace

namespace {

// Sources of table rows, garbage, blanks and short lines, in tables with rows changed: every
// line with code is explained, its records follow the line before's, and its bytes are the
// code slice's.
TEST(Explanation, MangledSourcesAndTablesAreExplainedWithoutLosingARecord) {
  // The fixed seed makes a failing round come back at the next run of the same build, and
  // SCOPED_TRACE names the round.
  std::mt19937                rng(25);
  const std::vector<TableRow> rows = rowsOf(shippedTable());
  const std::string           junk = " ()#$;*019AFafzZ\t\x8a\x1a\n";
  // n must not be 0, since it is the divisor. The results go from 0 to n - 1, so they can serve as
  // an index directly.
  auto                        pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    std::string table = shippedTable();
    // Each round starts from a fresh table and changes up to three bytes anywhere in it. A hit on
    // a line end can join two rows or break the one after it, not just spoil a key or an opcode.
    for (int change = 0; change < 3; ++change) {
      const size_t at = pick(table.size());
      table[at]       = junk[pick(junk.size())];
    }
    std::string source;
    const int   lines = 1 + static_cast<int>(pick(40));
    for (int i = 0; i < lines; ++i) {
      // The names come from L0 to L4 alone, so a source may define a label twice or use one that
      // it never defines. About one line in four gets a label and one in three uses a label as its
      // operand.
      std::string line =
          sourceLine(pick(4) == 0 ? "L" + std::to_string(pick(5)) : "", rows[pick(rows.size())].key,
                     pick(3) == 0 ? "L" + std::to_string(pick(5)) : "F0");
      for (int mangle = static_cast<int>(pick(3)); mangle > 0; --mangle) {
        line[pick(line.size())] = junk[pick(junk.size())];
      }
      // The new length is from 0 to one less than the old, so the line always gets shorter and may
      // become empty. This comes after the mangling, which needs at least one character to pick
      // from.
      if (pick(5) == 0) line.resize(pick(line.size()));
      source += line + "\r\n";
    }
    const Explanation out  = explained(source, table);
    uint64_t          next = 1;
    for (const LineExplanation& line : out.lines) {
      // Explaining a whole source lists just the lines with code, so even a mangled line that gets
      // an entry must have some.
      EXPECT_TRUE(line.emitsCode);
      // A record that was lost or counted twice would break the sequence here, whatever faults the
      // line and the table have.
      EXPECT_EQ(line.firstRecord, next);
      EXPECT_EQ(line.lastRecord - line.firstRecord + 1, line.bytes.size() * 8);
      next = line.lastRecord + 1;
      EXPECT_FALSE(explanationText(line).empty());
    }
    EXPECT_FALSE(explanationJson(out).empty());
  }
}

}  // namespace
