// What the walk and the passes return for each line: as read, pass 1's label, pass 2's bits and
// errors, and the carry from one line to the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler_support.h"
#include "opcode_table.h"
#include "passes.h"
#include "symbol_table.h"

namespace {

struct LineValuesTest : AssemblerTest {
  LineValuesTest() { memory.putFile("dicotomi.txt", kSmallTable); }

  struct Seen {
    SourceLine line;
    Pass1Line  pass1;
    Pass2Line  pass2;
    LineCarry  before;
  };

  // Both passes over the source, every line's values kept.
  std::vector<Seen> walk(const std::string& source) {
    memory.putFile("vessanto.txt", source);
    std::vector<Seen> seen;
    walkPass1(run->symbols, Place{0, 1}, [&](const SourceLine& line, const Pass1Line& done) {
      seen.push_back(Seen{line, done, {}, {}});
    });
    loadOpcodeTable(run->opcodes);
    size_t at = 0;
    walkPass2(run->symbols, run->opcodes, Place{0, 2},
              [&](const SourceLine& line, const Pass2Line& done, const LineCarry& before) {
                EXPECT_EQ(line.number, seen.at(at).line.number);
                seen.at(at).pass2  = done;
                seen.at(at).before = before;
                ++at;
              });
    EXPECT_EQ(at, seen.size());
    return seen;
  }
};

std::string name8(const std::string& name) {
  return padded(name, 8);
}

TEST_F(LineValuesTest, EachLineIsNumberedAndPaddedAsRead) {
  const auto seen =
      walk("A        NOPimp\r\n\r\n" + sourceLine("B", "NOPimp", "", "12345678X") + "\r\n");
  ASSERT_EQ(seen.size(), 3U);
  const std::string read[] = {"A        NOPimp", "", sourceLine("B", "NOPimp", "", "12345678")};
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].line.number, i + 1);
    EXPECT_EQ(bytesOf(seen[i].line.read), read[i]) << i;  // cut at 33 columns
    EXPECT_EQ(bytesOf(seen[i].line.padded), padded(read[i], 33)) << i;
  }
}

TEST_F(LineValuesTest, PassOneSaysWhatEachLabelBecame) {
  // Y, END and JT fall into bucket 21, LOOP into 65.
  const auto seen = walk(textFile({
      sourceLine("Y", "", "     $10"),          // head, column 10 blank: a constant
      sourceLine("END", "", "     $20"),        // chained, no "#": the address
      sourceLine("LOOP", "LDAimm", "05"),       // head of its own bucket: the address
      sourceLine("#GA", "LDAimm", "     $30"),  // chained with "#": the number
      sourceLine("", "NOPimp"),                 // no label
      sourceLine("END", "NOPimp"),              // defined again
      "LONE",                                   // ends before column 10: the address
  }));
  struct Expected {
    LabelKind   kind;
    bool        constant;
    int16_t     value;
    int16_t     bucket;
    std::string head;
    uint32_t    firstLine;
    uint16_t    address;
    int         size;
  };
  // clang-format off
  const Expected expected[] = {
      {LabelKind::bucketHead, true,  0x10,   21, name8("Y"),    0, 0x0500, 0},
      {LabelKind::chained,    false, 0x0500, 21, name8("Y"),    0, 0x0500, 0},
      {LabelKind::bucketHead, false, 0x0500, 65, name8("LOOP"), 0, 0x0500, 2},
      {LabelKind::chained,    true,  0x30,   21, name8("Y"),    0, 0x0502, 2},
      {LabelKind::none,       false, 0,      0,  "",            0, 0x0504, 1},
      {LabelKind::duplicate,  false, 0,      21, name8("Y"),    2, 0x0505, 1},
  };
  // clang-format on
  ASSERT_EQ(seen.size(), 7U);
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Expected&     e     = expected[i];
    const LabelDefined& label = seen[i].pass1.label;
    EXPECT_EQ(label.kind, e.kind) << i;
    EXPECT_EQ(label.constant, e.constant) << i;
    EXPECT_EQ(label.value, e.value) << i;
    EXPECT_EQ(label.bucket, e.bucket) << i;
    if (e.kind != LabelKind::none) EXPECT_EQ(bytesOf(nameText(label.head)), e.head) << i;
    EXPECT_EQ(label.firstLine, e.firstLine) << i;
    EXPECT_EQ(seen[i].pass1.address, e.address) << i;
    EXPECT_EQ(seen[i].pass1.size, e.size) << i;
  }
  EXPECT_FALSE(seen[6].pass1.label.constant);
  EXPECT_EQ(seen[6].pass1.label.value, 0x0506);
}

TEST_F(LineValuesTest, PassTwoGivesEachLineItsOwnErrorsBitsAndCarry) {
  const auto seen = walk(textFile({
      sourceLine("HERE", "LDAass", "HERE"),  // the label of line 1
      sourceLine("", "LDAass", ""),          // a blank operand repeats the operand bits
      sourceLine("", "XYZass", "NOWHERE"),   // an unknown opcode and operand
      sourceLine("", "LDAimm", "G1"),        // not hexadecimal
      sourceLine("", "NOPimp"),
  }));
  struct Expected {
    std::string opcodeBits, operandBits;
    bool        unknownOpcode, unknownOperand, nonHex;
  };
  // clang-format off
  const Expected expected[] = {
      {"10101101", "0000000000000101", false, false, false},
      {"10101101", "0000000000000101", false, false, false},
      {"10101101", "0000000000000000", true,  true,  false},
      {"10101001", " err0001        ", false, false, true },
      {"11101010", "                ", false, false, false},
  };
  // clang-format on
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    const Expected&  e    = expected[i];
    const Pass2Line& done = seen[i].pass2;
    EXPECT_EQ(bytesOf(done.opcodeBits), e.opcodeBits) << i;
    EXPECT_EQ(bytesOf(done.operandBits), e.operandBits) << i;
    EXPECT_EQ(done.errors.unknownOpcode, e.unknownOpcode) << i;
    EXPECT_EQ(done.errors.unknownOperand, e.unknownOperand) << i;
    EXPECT_EQ(done.errors.nonHexOperand, e.nonHex) << i;
    EXPECT_EQ(bytesOf(done.listing),
              bytesOf(seen[i].line.padded) + "   " + e.opcodeBits + e.operandBits)
        << i;
    EXPECT_EQ(bytesOf(done.codeSlice), e.opcodeBits + e.operandBits) << i;
    // The carry into each line is what the line before it left; blanks before the first.
    const std::string opcodeBefore  = i == 0 ? std::string(8, ' ') : expected[i - 1].opcodeBits;
    const std::string operandBefore = i == 0 ? std::string(16, ' ') : expected[i - 1].operandBits;
    EXPECT_EQ(bytesOf(seen[i].before.opcodeBits), opcodeBefore) << i;
    EXPECT_EQ(bytesOf(seen[i].before.operandBits), operandBefore) << i;
  }
  // The passes' values leave the run's summary alone: its caller adds them.
  EXPECT_FALSE(run->flags.unknownOpcode);
}

}  // namespace
