// Both passes: source columns, mode sizes and label addresses; pass 2's pages, listing and code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler_support.h"
#include "bit_file.h"
#include "files.h"
#include "opcode_table.h"
#include "pass2.h"
#include "source.h"
#include "symbol_table.h"

namespace {

// Puts the small opcode table in place for every test. A test that needs another table writes the
// file again before assemble(), which loads it between the passes.
struct PassTest : AssemblerTest {
  PassTest() { memory.putFile("dicotomi.txt", kSmallTable); }

  // Gives 0 both for a label that is not in the table and for one whose value is 0. Values are
  // signed 16-bit, so addresses from $8000 up come back negative.
  int16_t valueOf(const std::string& label) {
    const IndexSlot* held = findLabel(run->symbols, field(8, padded(label, 8)));
    return held == nullptr ? 0 : held->value;
  }

  // The stages between the run's start and its summary.
  void assemble(const std::string& source) {
    memory.putFile("vessanto.txt", source);
    createRecordFile(run->bitFile, kBitFileName, Place{0, 1});
    runPass1(*run);
    loadOpcodeTable(run->opcodes);
    runPass2(*run);
  }

  // Rows and columns count from 1 as on the screen, hence the subtraction for the string index.
  std::string cellsOf(int row, int fromColumn, int count) const {
    return screenRow(row).substr(static_cast<size_t>(fromColumn - 1), static_cast<size_t>(count));
  }
};

// A row of the page: text from column 1, the frame's vertical line in column 36.
std::string framed(const std::string& text) {
  std::string row = padded(text, 80);
  row[35]         = '\xBA';
  return row;
}

std::string lines(int count, const std::string& line) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += line + "\r\n";
  return bytes;
}

// Line i of a numbered source, so that each shows which it is.
std::string numbered(int i) {
  return sourceLine("L" + std::to_string(i), "NOPimp", "", std::to_string(i));
}

std::string numberedSource(int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) bytes += numbered(i) + "\r\n";
  return bytes;
}

// Codes match exactly, so a capital, a letter O for the zero, or a missing third character gives
// size 0. The blank mode also has size 0, which is why blank lines and constants take no room.
TEST(ModeSize, EachCodeHasItsSize) {
  struct Case {
    std::string code;
    int         size;
  };
  const Case cases[] = {
      {"imp", 1},
      {"acc", 1},
      {"ass", 3},
      {"abx", 3},
      {"aby", 3},
      {"ind", 3},
      {"pa0", 2},
      {"(x)", 2},
      {"()y", 2},
      {"p0x", 2},
      {"p0y", 2},
      {"imm", 2},
      {"rel", 2},
      {"IMP", 0},
      {"paO", 0},
      {"im ", 0},
      {"im",  0},
      {"",    0},
      {"   ", 0},
      {"xyz", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(modeSize(field(3, c.code)), c.size) << c.code;
}

TEST(PadSourceLine, FillsAllColumnsWithBlanks) {
  // The three lengths are an empty line, a partly filled one, and one that already has all 33
  // columns and must not change.
  for (const std::string& line : {std::string(), std::string("ABC"), std::string(33, 'x')}) {
    BoundedString sourceLine = field(kSourceColumns, line);
    padSourceLine(sourceLine);
    EXPECT_EQ(bytesOf(sourceLine), padded(line, 33));
  }
}

// Addresses start at $0500 and grow by each line's mode size: 3, 2 and 1 bytes bring SIXTH to
// $0506. Lines of size 0 leave the counter alone, so BADMODE and TAIL share that address. K has a
// blank opcode and takes its number, 16; the "$FFFF" on TAIL's line stands in the notes and is not
// read as a value.
TEST_F(PassTest, EachLabelGetsTheAddressOfItsOwnLine) {
  memory.putFile("vessanto.txt", textFile({
                                     sourceLine("FIRST", "LDAass", "FIRST"),      // $0500, 3
                                     sourceLine("", "LDAimm", "01"),              // 2
                                     sourceLine("", "NOPimp", "", "comment"),     // 1
                                     sourceLine("SIXTH", "NOPIMP"),               // $0506, 0
                                     sourceLine("K", "", "     $10"),             // 0
                                     sourceLine("BADMODE", "LDAxyz", "FIRST"),    // $0506, 0
                                     std::string(33, ' '),                        // 0
                                     sourceLine("TAIL", "LDApa0", "K", "$FFFF"),  // $0506
                                     sourceLine("END", "NOPimp"),                 // $0508
                                 }));
  runPass1(*run);
  EXPECT_EQ(valueOf("FIRST"), 0x0500);
  EXPECT_EQ(valueOf("SIXTH"), 0x0506);
  EXPECT_EQ(valueOf("K"), 16);
  EXPECT_EQ(valueOf("BADMODE"), 0x0506);
  EXPECT_EQ(valueOf("TAIL"), 0x0506);
  EXPECT_EQ(valueOf("END"), 0x0508);
  EXPECT_FALSE(run->flags.unknownOperand);
  EXPECT_FALSE(run->flags.duplicateLabel);
}

// The sum is $0500 + 21418 * 3 = 1280 + 64254 = 65534, which is $FFFE. The repeated lines carry no
// label, so only LAST and WRAPPED are defined here.
TEST_F(PassTest, TheLocationCounterWrapsAfterFFFF) {
  // 21418 three-byte lines from $0500 reach $FFFE; two more bytes pass $FFFF.
  memory.putFile("vessanto.txt", lines(21418, sourceLine("", "LDAass", "A")) +
                                     textFile({sourceLine("LAST", "LDAimm", "00"),
                                               sourceLine("WRAPPED", "NOPimp")}));
  runPass1(*run);
  // valueOf() returns $FFFE as -2; without the cast it would be compared with 65534.
  EXPECT_EQ(valueOf("LAST"), static_cast<int16_t>(0xFFFE));
  EXPECT_EQ(valueOf("WRAPPED"), 0x0000);
}

// A blank in column 10 marks a constant, but a line that ends before that column has no such
// blank, so ALONE and NINE take the current address. Only the one-byte instruction moves the
// counter, which puts AFTER at $0501.
TEST_F(PassTest, ShortLinesAreReadAsPaddedButALabelAloneKeepsItsAddress) {
  memory.putFile("vessanto.txt", textFile({
                                     "ALONE",                 // ends before column 10
                                     "NINE     ",             // nine characters
                                     "K                $10",  // a number cut short: padded, invalid
                                     "M                     $10",  // right-aligned in 18-25
                                     "         NOPimp",            // a short instruction line
                                     "AFTER    NOPimp",
                                     "",
                                 }));
  runPass1(*run);
  EXPECT_EQ(valueOf("ALONE"), 0x0500);
  EXPECT_EQ(valueOf("NINE"), 0x0500);
  // The padding puts blanks behind the digits of K's number, which makes it invalid. The value is
  // then 0, and no unknown operand is flagged for it.
  EXPECT_EQ(valueOf("K"), 0);
  EXPECT_EQ(valueOf("M"), 16);
  EXPECT_EQ(valueOf("AFTER"), 0x0501);
  EXPECT_FALSE(run->flags.unknownOperand);
}

// If the text after column 33 were taken as a line, EXTRA would use one byte and NEXT would land
// on $0504 instead of $0503, with a third line in the listing.
TEST_F(PassTest, OnlyTheFirst33ColumnsOfALineCount) {
  // The first line goes on past column 33 with what would be a line of its own.
  assemble(sourceLine("LONG", "LDAass", "LONG", "12345678") +
           "EXTRA    NOPimp and more\r\nNEXT     NOPimp\r\n");
  close(run->bitFile, Place{0, 2});
  EXPECT_EQ(valueOf("NEXT"), 0x0503);
  EXPECT_EQ(memory.fileBytes("listing.txt"),
            textFile({sourceLine("LONG", "LDAass", "LONG", "12345678") + "   " +
                          "10101101"
                          "00000000"
                          "00000101",
                      padded("NEXT     NOPimp", 33) + "   " + "11101010" + std::string(16, ' ')}));
}

TEST_F(PassTest, AnEmptySourceDrawsThePageTopOnly) {
  // The second source starts with the byte 1A, the end-of-file mark of DOS text files. The line
  // after it must not be read, so LABEL stays undefined and both sources give the same result.
  for (const std::string& source : {std::string(), std::string("\x1A"
                                                               "LABEL    NOPimp\r\n")}) {
    // Both sources run on the same console; without the reset the second would start from the
    // cursor and screen that the first one left.
    resetConsole(run->console);
    assemble(source);
    close(run->bitFile, Place{0, 2});
    EXPECT_TRUE(memory.hasFile("listing.txt"));
    EXPECT_EQ(memory.fileBytes("listing.txt"), "");
    EXPECT_EQ(memory.fileBytes("macchin.dat"), "");
    EXPECT_EQ(run->console.column, 1);
    EXPECT_EQ(run->console.row, 5);
    EXPECT_EQ(findLabel(run->symbols, field(8, padded("LABEL", 8))), nullptr);
  }
}

// The fixture supplies only the opcode table, so opening the source fails with code 2, file not
// found. The same number must be the exit status and appear in the message.
TEST_F(PassTest, AMissingSourceStopsWithCode2) {
  EXPECT_EQ(exitStatusOf([&] { runPass1(*run); }), 2);
  EXPECT_NE(memory.screen.find("Runtime error 002 at 0011:"), std::string::npos);
}

TEST_F(PassTest, ThePageShowsHeadingFrameAndCode) {
  assemble(textFile({sourceLine("START", "LDAass", "START", "note")}));
  // One horizontal border is 35 + 1 + 44 = 80 cells, with the vertical line still in column 36.
  const std::string horizontal = std::string(35, '\xC4') + "\xBA" + std::string(44, '\xC4');
  EXPECT_EQ(screenRow(1),
            framed("    CODICE MNEMONICO                           CODICE MACCHINA "));
  EXPECT_EQ(screenRow(2), framed(" "));
  EXPECT_EQ(screenRow(3), framed("label    c.o.    operandi "));
  EXPECT_EQ(screenRow(4), horizontal);
  EXPECT_EQ(screenRow(5), framed(sourceLine("START", "LDAass", "START", "note") + "    " +
                                 "10101101"
                                 "00000000"
                                 "00000101"));
  // The frame of the unused rows is there after a single line, so it is drawn with the page and
  // not line by line.
  for (int row = 6; row <= 22; ++row) EXPECT_EQ(screenRow(row), framed("")) << row;
  EXPECT_EQ(screenRow(23), horizontal);
  EXPECT_EQ(screenRow(24), std::string(80, ' '));
  EXPECT_EQ(run->console.row, 6);
  EXPECT_EQ(run->console.column, 1);
}

// Code rows run from 5 to 22, which is room for eighteen lines. The prompt comes only when another
// line needs a page, so here the cursor just rests on the lower border, row 23.
TEST_F(PassTest, EighteenLinesFillOnePageWithoutAPrompt) {
  assemble(numberedSource(18));
  EXPECT_EQ(memory.keyReads, 0);
  for (int i = 1; i <= 18; ++i) EXPECT_EQ(cellsOf(4 + i, 1, 33), numbered(i)) << i;
  EXPECT_EQ(run->console.column, 1);
  EXPECT_EQ(run->console.row, 23);
}

TEST_F(PassTest, TheNineteenthLineWaitsOnAPrompt) {
  // Stopped at the prompt's wait, the screen shows the full page and the prompt on row 24.
  memory.raiseInterruptAfter(0);
  EXPECT_EQ(exitStatusOf([&] { assemble(numberedSource(19)); }), 255);
  EXPECT_EQ(cellsOf(24, 1, 30), padded("premi invio per continuare^C", 30));
  for (int i = 1; i <= 18; ++i) EXPECT_EQ(cellsOf(4 + i, 1, 33), numbered(i)) << i;
  EXPECT_EQ(memory.fileBytes("listing.txt"), "");  // still in its buffer
}

TEST_F(PassTest, TheNineteenthLineOpensANewPage) {
  memory.setKeys("typed and gone\r");
  assemble(numberedSource(19));
  close(run->bitFile, Place{0, 2});
  // The answer is read up to and including Enter: fourteen characters and the carriage return make
  // fifteen reads. What was typed has no effect and is gone from row 24 on the new page.
  EXPECT_EQ(memory.keyReads, 15);
  EXPECT_EQ(screenRow(1), framed("    CODICE MNEMONICO                           CODICE MACCHINA"));
  EXPECT_EQ(screenRow(3), framed("label    c.o.    operandi "));
  EXPECT_EQ(cellsOf(5, 1, 33), numbered(19));
  EXPECT_EQ(cellsOf(5, 38, 24), "11101010" + std::string(16, ' '));
  EXPECT_EQ(screenRow(6), framed(""));
  EXPECT_EQ(screenRow(24), std::string(80, ' '));
  EXPECT_EQ(run->console.row, 6);
  // Each of the 19 lines has one byte of code, stored as eight digits of two bytes each. Lines on
  // both sides of the page change are counted.
  EXPECT_EQ(memory.fileBytes("macchin.dat").size(), 19U * 8 * 2);
}

TEST_F(PassTest, ThirtySevenLinesTakeThreePages) {
  memory.raiseInterruptAfter(1);  // stop at the second prompt
  EXPECT_EQ(exitStatusOf([&] { assemble(numberedSource(37)); }), 255);
  for (int i = 19; i <= 36; ++i) EXPECT_EQ(cellsOf(i - 14, 1, 33), numbered(i)) << i;
  EXPECT_EQ(cellsOf(24, 1, 28), "premi invio per continuare^C");
}

// An answer that runs past row 24 scrolls the screen on Enter; the next page must still stand
// whole, at the first page change and at every one after it.
TEST_F(PassTest, APageAfterAnAnswerThatScrolledIsWholeAgain) {
  const std::string answer(100, 'A');  // from column 27 of row 24 into row 25
  // Columns 27 to 80 take 54 of the 100 characters and the other 46 go to row 25, the last row, so
  // Enter moves the whole screen up. A page change that redrew only the code rows would leave
  // borders and headings one row too high. Both prompts get this answer, to cover the second
  // change as well.
  memory.setKeys(answer + "\r" + answer + "\r");
  assemble(numberedSource(37));
  close(run->bitFile, Place{0, 2});
  const std::string horizontal = std::string(35, '\xC4') + "\xBA" + std::string(44, '\xC4');
  EXPECT_EQ(screenRow(1), framed("    CODICE MNEMONICO                           CODICE MACCHINA"));
  EXPECT_EQ(screenRow(2), framed(" "));
  EXPECT_EQ(screenRow(3), framed("label    c.o.    operandi "));
  EXPECT_EQ(screenRow(4), horizontal);
  EXPECT_EQ(screenRow(5), framed(numbered(37) + "    11101010"));
  for (int row = 6; row <= 22; ++row) EXPECT_EQ(screenRow(row), framed("")) << row;
  EXPECT_EQ(screenRow(23), horizontal);
  EXPECT_EQ(screenRow(24), std::string(80, ' '));
  EXPECT_EQ(screenRow(25), std::string(80, ' '));
  EXPECT_EQ(run->console.column, 1);
  EXPECT_EQ(run->console.row, 6);
}

TEST_F(PassTest, ThirtySevenLinesEndWithTheLastOnRowFive) {
  assemble(numberedSource(37));
  close(run->bitFile, Place{0, 2});
  // No keys are set here, and each of the two prompts is satisfied by a single read.
  EXPECT_EQ(memory.keyReads, 2);
  EXPECT_EQ(cellsOf(5, 1, 33), numbered(37));
  EXPECT_EQ(run->console.row, 6);
  // The listing runs on through all 37 lines: headings, borders and prompts belong to the screen
  // only. Code starts in column 37 here, one column earlier than on the screen.
  EXPECT_EQ(memory.fileBytes("listing.txt"), [] {
    std::string listing;
    for (int i = 1; i <= 37; ++i)
      listing += numbered(i) + "   11101010" + std::string(16, ' ') + "\r\n";
    return listing;
  }());
}

TEST_F(PassTest, AShortLineIsShownAndListedAsIfPadded) {
  assemble(textFile({
      "START    LDAass  START",  // 22 characters
      "",
      "ALONE",
      "         NOPimp",
  }));
  close(run->bitFile, Place{0, 2});
  EXPECT_EQ(memory.fileBytes("listing.txt"),
            textFile({
                padded("START    LDAass  START", 33) + "   " +
                    "10101101"
                    "00000000"
                    "00000101",
                std::string(36, ' ') + std::string(24, ' '),
                padded("ALONE", 36) + std::string(24, ' '),
                padded("         NOPimp", 36) + "11101010" + std::string(16, ' '),
            }));
  // The bit file gets the code of the two instructions, and nothing for the blank lines.
  std::string expected;
  // Each digit is stored as a 16-bit number, low byte first, so "1" becomes the bytes 01 00. The
  // 24 + 8 digits give 64 bytes.
  for (char digit : std::string("101011010000000000000101"
                                "11101010")) {
    expected += std::string{static_cast<char>(digit - '0'), '\0'};
  }
  EXPECT_EQ(memory.fileBytes("macchin.dat"), expected);
  EXPECT_EQ(cellsOf(5, 1, 36), padded("START    LDAass  START", 35) + "\xBA");
  EXPECT_EQ(cellsOf(7, 1, 36), padded("ALONE", 35) + "\xBA");
  EXPECT_FALSE(run->flags.unknownOpcode);
  EXPECT_FALSE(run->flags.unknownMode);
  // Only the three bytes of the first instruction count; the empty line and ALONE itself add
  // nothing.
  EXPECT_EQ(valueOf("ALONE"), 0x0503);
}

TEST_F(PassTest, WithoutABlankRowABlankLineIsAnUnknownOpcode) {
  // Replaces the fixture's table with one that has a single row. A blank opcode is looked up like
  // any other, so it needs a blank row in the table to be found.
  memory.putFile("dicotomi.txt", textFile({"NOPimp  11101010"}));
  assemble(textFile({"", "         NOPimp", ""}));
  close(run->bitFile, Place{0, 2});
  EXPECT_TRUE(run->flags.unknownOpcode);
  // The blank mode is known without any table, so only the opcode is reported. It also blanks the
  // operand digits, which is why just the eight opcode digits carry over to the last line.
  EXPECT_FALSE(run->flags.unknownMode);
  // The blank lines carry the opcode digits of the line before them, or the starting blanks.
  EXPECT_EQ(memory.fileBytes("listing.txt"),
            textFile({std::string(60, ' '),
                      padded("         NOPimp", 36) + "11101010" + std::string(16, ' '),
                      std::string(36, ' ') + "11101010" + std::string(16, ' ')}));
}

}  // namespace
