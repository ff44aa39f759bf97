// The bit file writer: how many records a code slice gives, and their values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler_support.h"
#include "bit_file.h"
#include "files.h"

namespace {

// Drives writeCodeBits against an in-memory disk and reads the file back as signed 16-bit records.
// The constructor opens run->bitFile, and recordsOf writes one slice, closes the file and decodes
// its bytes. Because of that close, a test that wants a second slice must call createRecordFile
// again first. The disk-full test goes round recordsOf and writes slices straight to the open
// file.
struct BitFileTest : AssemblerTest {
  BitFileTest() { createRecordFile(run->bitFile, kBitFileName, Place{0, 1}); }

  // The records that one slice gives, read back from the closed file.
  std::vector<int> recordsOf(const std::string& slice) {
    BoundedString codeSlice(24);
    assign(codeSlice, text(slice));
    writeCodeBits(run->bitFile, codeSlice);
    close(run->bitFile, Place{0, 2});
    const std::string bytes = memory.fileBytes("macchin.dat");
    std::vector<int>  records;
    // The low byte comes first. Unsigned casts stop a high byte from spreading its sign, and
    // int16_t brings negatives back: F0 FF gives 0xFFF0, which is -16.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      records.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                             static_cast<uint8_t>(bytes[i + 1]) << 8));
    }
    EXPECT_EQ(bytes.size() % 2, 0U);
    return records;
  }
};

// Each character's record: its code less that of the digit 0.
std::vector<int> valuesOf(const std::string& characters) {
  std::vector<int> values;
  for (unsigned char c : characters) values.push_back(static_cast<int>(c) - '0');
  return values;
}

TEST_F(BitFileTest, CountsTheRecordsOfEachOperandForm) {
  struct Case {
    const char* form;
    std::string slice;
    size_t      count;
  };
  // clang-format off
  const Case cases[] = {
      // form                 opcode     the operand's two bytes        records
      {"two bytes",             "10101001" "0001001000000101",            24},
      {"one byte",              "10101001" "00110100        ",            16},
      {"no operand",            "10101001" "                ",            8 },
      {"error, second bad",     "10101001" " errore!        ",            8 },
      {"error, first bad",      "10101001" " err0001        ",            8 },
      {"page zero mismatch",    "10101001" "0011010000000001",            24},
      {"blank opcode",          " 1111111" "1111111111111111",            0 },
      {"blank at 9, digits on", "10101001" " 111111111111111",            8 },
      {"blank at 17 only",      "10101001" "11111111 1111111",            16},
  };
  // clang-format on
  for (const Case& c : cases) {
    // recordsOf closed the file in the round before, so each case opens it anew and must find only
    // its own records.
    createRecordFile(run->bitFile, kBitFileName, Place{0, 3});
    const std::vector<int> records = recordsOf(c.slice);
    EXPECT_EQ(records, valuesOf(c.slice.substr(0, c.count))) << c.form;
  }
}

TEST_F(BitFileTest, UntestedPositionsAreWrittenWhateverTheyHold) {
  // Only positions 1, 9 and 17 decide; "e" 53, "r" 66, "o" 63, "!" -15, a blank -16.
  const std::vector<int> records = recordsOf("1011 001err!o 11e0110r100");
  // The slice has 25 characters, but the list ends at the 24th: the last 0 is beyond the bounded
  // string's 24 columns.
  EXPECT_EQ(records, (std::vector<int>{1,  0,   1, 1, -16, 0, 0, 1, 53, 66, 66, -15,
                                       63, -16, 1, 1, 53,  0, 1, 1, 0,  66, 1,  0}));
}

TEST_F(BitFileTest, PositionsPastAShortSliceCountAsBlanks) {
  // Position 1 is a digit, so its whole group of eight is written, the missing 5 to 8 as -16;
  // position 9 then counts as blank and ends the slice.
  EXPECT_EQ(recordsOf("1010"), (std::vector<int>{1, 0, 1, 0, -16, -16, -16, -16}));
}

TEST_F(BitFileTest, AnEmptySliceWritesNothing) {
  EXPECT_TRUE(recordsOf("").empty());
}

TEST_F(BitFileTest, AFullDiskStopsWithCode101AndKeepsWhatWasStored) {
  // Ten bytes hold five records, so the disk fills within the first slice of 24.
  memory.limitCapacity("macchin.dat", 10);
  BoundedString codeSlice = field(24, std::string(24, '1'));
  const int     status    = exitStatusOf([&] {
    // The slices come to 96,000 bytes in all, so that the stop comes within the loop even if
    // records are buffered before they reach the disk.
    for (int line = 0; line < 2000; ++line) writeCodeBits(run->bitFile, codeSlice);
  });
  EXPECT_EQ(status, 101);
  EXPECT_NE(memory.screen.find("Runtime error 101 at 0016:"), std::string::npos);
  // The length is given because the text holds zero bytes and would otherwise end after the first
  // \x01.
  EXPECT_EQ(memory.fileBytes("macchin.dat"),
            std::string("\x01\x00\x01\x00\x01\x00\x01\x00\x01\x00", 10));
}

}  // namespace
