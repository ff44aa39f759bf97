// The operand encoder: each mode's operand digits, the error text and the three flags.
#include <gtest/gtest.h>

#include <string>

#include "assembler_support.h"
#include "operand_encoder.h"
#include "symbol_table.h"

namespace {

// Operand digits always fill sixteen places: "low byte" first, then "high byte" or, for a one-byte
// operand, these blanks.
const std::string kBlanks8(8, ' ');
const std::string kBlanks16(16, ' ');
// The encoder's results in these tests are made of digits, blanks and error text, so sixteen
// question marks coming back show that nothing was written.
const std::string kKept(16, '?');  // what the line before left

// Eight characters for one byte, then the blanks of a missing second byte.
std::string oneByte(const std::string& eight) {
  return eight + kBlanks8;
}

// Each constant is a label that spells its own value: "#0512" holds $0512. The number is built as
// three blanks, "$" and four digits, which fills the eight-character operand field exactly.
struct OperandEncoderTest : AssemblerTest {
  OperandEncoderTest() {
    clearSymbolTable(run->symbols);
    // Constants whichever place they take: "#" names on lines whose column 10 is a blank.
    uint32_t line = 0;
    for (const char* value : {"0512", "FFFE", "0034", "00FF", "0134", "0100", "8000", "0000"}) {
      defineLabel(run->symbols, field(8, padded(std::string("#") + value, 8)),
                  field(8, padded("", 3) + "$" + value), field(1, " "), 0, ++line);
    }
  }

  struct Result {
    std::string bits;
    ErrorFlags  flags;
  };

  // Encodes one line, starting from the given digits.
  Result encode(const std::string& mode, const std::string& operand,
                const std::string& before = kKept) {
    // The digits go in before the call because some paths keep or test what is already there. The
    // flags start from a fresh line, so whatever is set afterwards came from this one call.
    Pass2Line line;
    assign(line.operandBits, text(before));
    // The mode code sits in characters 4 to 6 of the opcode field, behind a three-letter mnemonic.
    // Padding makes both fields full width, as they are on a complete source line.
    encodeOperand(run->symbols, field(8, padded("LDA" + mode, 8)), field(8, padded(operand, 8)),
                  line);
    return {bytesOf(line.operandBits), line.errors};
  }
};

enum Flag { none, mismatch, nonHex, mode, unknown };

// Every comparison is an equality, so the expected flag must be set and the others clear; with
// none, all six must be clear. The last two flags must stay clear in every case.
bool only(const ErrorFlags& flags, Flag flag) {
  return flags.pageZeroMismatch == (flag == mismatch) && flags.nonHexOperand == (flag == nonHex) &&
         flags.unknownMode == (flag == mode) && flags.unknownOperand == (flag == unknown) &&
         !flags.duplicateLabel && !flags.unknownOpcode;
}

struct Case {
  std::string mode, operand, bits;
  Flag        flag;
};

void check(OperandEncoderTest& test, const Case& c) {
  const auto result = test.encode(c.mode, c.operand);
  EXPECT_EQ(result.bits, c.bits) << "'" << c.mode << "' '" << c.operand << "'";
  EXPECT_TRUE(only(result.flags, c.flag)) << "'" << c.mode << "' '" << c.operand << "'";
}

// Two-byte operands come out low byte first: $0512 gives 00010010 ($12), then 00000101 ($05). The
// implied, accumulator and blank modes give blanks even though the operand names a known label.
TEST_F(OperandEncoderTest, EveryModeCodeGivesItsShape) {
  const Case cases[] = {
      {"imp", "#0512", kBlanks16,           none},
      {"acc", "#0512", kBlanks16,           none},
      {"   ", "#0512", kBlanks16,           none},
      {"ass", "#0512", "0001001000000101",  none},
      {"abx", "#0512", "0001001000000101",  none},
      {"aby", "#0512", "0001001000000101",  none},
      {"ind", "#0512", "0001001000000101",  none},
      {"pa0", "#0034", oneByte("00110100"), none},
      {"(x)", "#0034", oneByte("00110100"), none},
      {"()y", "#0034", oneByte("00110100"), none},
      {"p0x", "#0034", oneByte("00110100"), none},
      {"p0y", "#0034", oneByte("00110100"), none},
      {"imm", "A9",    oneByte("10101001"), none},
      {"rel", "FE",    oneByte("11111110"), none},
      {"IMM", "A9",    kKept,               mode}, // not one of the fourteen: nothing changes
      {"pa ", "#0034", kKept,               mode},
      {"xyz", "#0512", kKept,               mode},
  };
  for (const Case& c : cases) check(*this, c);
}

// A page-zero operand is looked up as two bytes and its high byte then tested: $0134 keeps
// 00110100 00000001 and raises the mismatch, while $0034 has its zero high byte blanked. For
// immediate and relative operands a bad first digit replaces only its own four places (" err"
// before 0001), but a bad second one fills all eight with " errore!", whatever the first was.
TEST_F(OperandEncoderTest, TheWorkedExamples) {
  const Case cases[] = {
      {"ass", "#0512", "0001001000000101",  none    },
      {"ass", "#FFFE", "1111111011111111",  none    },
      {"ass", "#8000", "0000000010000000",  none    },
      {"pa0", "#0034", oneByte("00110100"), none    },
      {"pa0", "#00FF", oneByte("11111111"), none    },
      {"pa0", "#0134", "0011010000000001",  mismatch},
      {"pa0", "#0100", "0000000000000001",  mismatch},
      {"imm", "A9",    oneByte("10101001"), none    },
      {"imm", "a9",    oneByte("10101001"), none    },
      {"imm", "A9XY",  oneByte("10101001"), none    }, // past the second character unread
      {"imm", "G1",    oneByte(" err0001"), nonHex  },
      {"imm", "1G",    oneByte(" errore!"), nonHex  },
      {"imm", "GG",    oneByte(" errore!"), nonHex  },
      {"rel", " 5",    oneByte(" err0101"), nonHex  },
      {"imm", "",      oneByte(" errore!"), nonHex  },
      {"imp", "GG",    kBlanks16,           none    },
  };
  for (const Case& c : cases) check(*this, c);
}

TEST_F(OperandEncoderTest, AnUnknownLabelGivesZerosAndItsFlag) {
  check(*this, {"ass", "NOWHERE", std::string(16, '0'), unknown});
  // The zeros of an unknown label also pass the page-zero test, so the high byte is blanked and no
  // mismatch joins the unknown-operand flag.
  check(*this, {"pa0", "NOWHERE", oneByte("00000000"), unknown});
}

TEST_F(OperandEncoderTest, ABlankOperandLooksNothingUp) {
  // Absolute modes leave the digits of the line before.
  const auto absolute = encode("ass", "", "0101010101010101");
  EXPECT_EQ(absolute.bits, "0101010101010101");
  EXPECT_TRUE(only(absolute.flags, none));

  // Page-zero modes test the digits of the line before.
  const auto zeroHigh = encode("pa0", " #0034", "0011010000000000");
  EXPECT_EQ(zeroHigh.bits, oneByte("00110100"));
  EXPECT_TRUE(only(zeroHigh.flags, none));
  // Blanks are not zeros, so an earlier line without a second byte fails the page-zero test and
  // its digits stay as they were.
  const auto blanksBefore = encode("pa0", "", kBlanks16);
  EXPECT_EQ(blanksBefore.bits, kBlanks16);
  EXPECT_TRUE(only(blanksBefore.flags, mismatch));
}

TEST_F(OperandEncoderTest, AShortOpcodeFieldHasAShortModeCode) {
  for (const char* opcodeField : {"LDAim", "LDA", ""}) {
    Pass2Line line;
    assign(line.operandBits, text(kBlanks16));
    // The fields are passed without encode(), which would pad them. "LDA" padded to eight has the
    // known blank mode, but cut off after three characters it has no mode code at all.
    encodeOperand(run->symbols, field(8, opcodeField), field(8, "A9      "), line);
    EXPECT_TRUE(line.errors.unknownMode) << opcodeField;
    EXPECT_EQ(bytesOf(line.operandBits), kBlanks16);
  }
}

}  // namespace
