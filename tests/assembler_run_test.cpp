// Whole runs in memory: listing and bit file of a program, the summary, and the stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assembler_support.h"
#include "run.h"
#include "symbol_table.h"

namespace {

struct RunTest : AssemblerTest {
  // The exit status of a whole run, -1 when the run returns after its final wait.
  int assemble(const std::string& source, const std::string& table = kSmallTable) {
    memory.putFile("vessanto.txt", source);
    memory.putFile("dicotomi.txt", table);
    return runAlone();
  }
  int runAlone() {
    return exitStatusOf([&] { runAssembler(*run); });
  }

  // Rows from..from+count-1, each cut to its text without trailing blanks.
  std::vector<std::string> rowTexts(int from, int count) const {
    std::vector<std::string> rows;
    for (int r = from; r < from + count; ++r) {
      std::string row = screenRow(r);
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    return rows;
  }
};

// One line of a program with the code that the small table and its labels give it.
struct Assembled {
  std::string line;
  std::string code;  // the 24 characters of columns 37 to 60 of its listing line
};

std::string listingOf(const std::vector<Assembled>& program) {
  std::string listing;
  for (const Assembled& a : program) listing += a.line + "   " + a.code + "\r\n";
  return listing;
}

// The records of every line: a blank where a byte would start ends the line's code.
std::string bitsOf(const std::vector<Assembled>& program) {
  std::string bytes;
  for (const Assembled& a : program) {
    for (size_t p = 0; p < 24; ++p) {
      if ((p == 0 || p == 8 || p == 16) && a.code[p] == ' ') break;
      const int value = static_cast<unsigned char>(a.code[p]) - '0';
      bytes += static_cast<char>(value & 0xFF);
      bytes += static_cast<char>((value >> 8) & 0xFF);
    }
  }
  return bytes;
}

const std::string kBlanks8(8, ' ');

// Constants ZP = $34 and BIG = $1234; START = $0500; DATA, a forward reference, = $051E.
// The columns 26-33 note each line's address.
// clang-format off
const std::vector<Assembled> kEveryMode = {
    //                 label    opcode    operand     notes      opcode    low byte  high byte
    {sourceLine("ZP",    "",       "     $34"),           "        " "        " "        "},
    {sourceLine("BIG",   "",       "   $1234"),           "        " "        " "        "},
    {sourceLine("START", "LDAimm", "A9",       "$0500"),  "10101001" "10101001" "        "},
    {sourceLine("",      "LDAass", "DATA",     "$0502"),  "10101101" "00011110" "00000101"},
    {sourceLine("",      "LDAabx", "DATA",     "$0505"),  "10111101" "00011110" "00000101"},
    {sourceLine("",      "LDAaby", "BIG",      "$0508"),  "10111001" "00110100" "00010010"},
    {sourceLine("",      "LDApa0", "ZP",       "$050B"),  "10100101" "00110100" "        "},
    {sourceLine("",      "LDAp0x", "ZP",       "$050D"),  "10110101" "00110100" "        "},
    {sourceLine("",      "LDXp0y", "ZP",       "$050F"),  "10110110" "00110100" "        "},
    {sourceLine("",      "ADC(x)", "ZP",       "$0511"),  "01100001" "00110100" "        "},
    {sourceLine("",      "ADC()y", "ZP",       "$0513"),  "01110001" "00110100" "        "},
    {sourceLine("LOOP",  "STApa0", "ZP",       "$0515"),  "10000101" "00110100" "        "},
    {sourceLine("",      "ASLacc", "",         "$0517"),  "00001010" "        " "        "},
    {sourceLine("",      "NOPimp", "",         "$0518"),  "11101010" "        " "        "},
    {sourceLine("",      "BNErel", "FB",       "$0519"),  "11010000" "11111011" "        "},
    {sourceLine("",      "JMPind", "START",    "$051B"),  "01101100" "00000000" "00000101"},
    {sourceLine("DATA",  "NOPimp", "",         "$051E"),  "11101010" "        " "        "},
};
// clang-format on

std::string sourceOf(const std::vector<Assembled>& program) {
  std::string source;
  for (const Assembled& a : program) source += a.line + "\r\n";
  return source;
}

TEST_F(RunTest, AProgramOfEveryModeGivesItsListingAndBitsExactly) {
  // The search needs the fixture's keys in ascending byte order.
  std::vector<std::string> keys;
  for (size_t at = 0; at < kSmallTable.size(); at += 18) keys.push_back(kSmallTable.substr(at, 8));
  ASSERT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  ASSERT_EQ(keys.size(), 15U);

  EXPECT_EQ(assemble(sourceOf(kEveryMode)), -1);
  EXPECT_EQ(memory.fileBytes("listing.txt"), listingOf(kEveryMode));
  EXPECT_EQ(memory.fileBytes("macchin.dat"), bitsOf(kEveryMode));
  EXPECT_EQ(memory.fileBytes("macchin.dat").size(), 2U * (16 + 24 * 4 + 16 * 6 + 8 * 3 + 16));

  // Each line on its row, its code from column 38; then the blank line of the summary alone.
  for (size_t i = 0; i < kEveryMode.size(); ++i) {
    const std::string row = screenRow(5 + static_cast<int>(i));
    EXPECT_EQ(row.substr(0, 33), kEveryMode[i].line) << i;
    EXPECT_EQ(row.substr(37, 24), kEveryMode[i].code) << i;
  }
  EXPECT_EQ(rowTexts(22, 1)[0], std::string(35, ' ') + "\xBA");
  EXPECT_EQ(run->console.row, 24);  // the blank line on row 22, the Enter on row 23
  EXPECT_FALSE(run->flags.duplicateLabel || run->flags.unknownOpcode || run->flags.unknownMode ||
               run->flags.unknownOperand || run->flags.pageZeroMismatch ||
               run->flags.nonHexOperand);
}

const std::string kSummary[] = {
    "errore: nel listato sono presenti almeno due etichette uguali",
    "errore: nel listato \x8A presente almeno un c.o. inesistente",
    "errore: nel listato non \x8A conosciuto un operando",
    "errore: nel listato un c.o. non mira a pag0 con un c.o. di pag0",
    "errore: nel listato ci sono c.o. imm. o rel. con operandi non hex",
    "        errori scritti sulle righe errate",
    "errore: nel listato non \x8A conosciuto nel c.o.,l indirizzamento",
    "        almeno in un c.o. non sono conosciute le ultime tre lettere",
};

TEST_F(RunTest, EveryKindOfErrorIsReportedOnceInItsOrder) {
  const std::string source = textFile({
      sourceLine("START", "LDAxyz", "START"),  // unknown mode (and not in the table)
      sourceLine("START", "NOPimp"),           // duplicate label
      sourceLine("", "LDAimm", "G1"),          // not hexadecimal
      sourceLine("", "LDAimm", "1G"),
      sourceLine("", "LDAass", "NOWHERE"),  // unknown operand
      sourceLine("BIG", "", "   $1234"),
      sourceLine("", "LDApa0", "BIG"),    // not in page zero
      sourceLine("", "LDAind", "START"),  // not in the table
      sourceLine("", "LDAxyz", "START"),
  });
  EXPECT_EQ(assemble(source), -1);
  // Nine lines leave the cursor on row 14: the blank there, the eight lines below.
  const std::vector<std::string> rows = rowTexts(14, 9);
  EXPECT_EQ(rows[0], std::string(35, ' ') + "\xBA");
  // Each line covers the frame's vertical line in column 36.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(rows[static_cast<size_t>(i + 1)], kSummary[i]) << i;
  EXPECT_EQ(screenRow(23).substr(0, 5), std::string(5, '\xC4'));
  // The error text stands where the operand's digits would be.
  const std::string listing = memory.fileBytes("listing.txt");
  EXPECT_NE(listing.find(sourceLine("", "LDAimm", "G1") + "   10101001 err0001" + kBlanks8),
            std::string::npos);
  EXPECT_NE(listing.find(sourceLine("", "LDAimm", "1G") + "   10101001 errore!" + kBlanks8),
            std::string::npos);
}

TEST_F(RunTest, OnlyTheKindsThatOccurredAreReported) {
  const std::string source = textFile({
      sourceLine("TWICE", "NOPimp"), sourceLine("TWICE", "NOPimp"),
      sourceLine("", "LDAIMM", "A9"),  // in this table, though its mode code is not known
  });
  const std::string table  = textFile({"                ", "LDAIMM  10101001", "NOPimp  11101010"});
  EXPECT_EQ(assemble(source, table), -1);
  EXPECT_EQ(rowTexts(9, 4), (std::vector<std::string>{kSummary[0], kSummary[6], kSummary[7],
                                                      std::string(35, ' ') + "\xBA"}));
}

TEST_F(RunTest, FlagsAreClearedBeforeTheStagesStart) {
  run->flags = ErrorFlags{true, true, true, true, true, true};
  EXPECT_EQ(assemble(sourceOf(kEveryMode)), -1);
  EXPECT_EQ(rowTexts(22, 3), (std::vector<std::string>{
                                 std::string(35, ' ') + "\xBA",
                                 std::string(35, '\xC4') + "\xBA" + std::string(44, '\xC4'), ""}));
}

TEST_F(RunTest, ASummaryBelowAFullPageStartsOnTheLowerBorder) {
  std::string source;
  for (int i = 0; i < 17; ++i) source += sourceLine("", "NOPimp") + "\r\n";
  source += "         ZZZimp\r\n";  // not in the table
  EXPECT_EQ(assemble(source), -1);
  // Row 23 took the blank, row 24 the message; the Enter on row 25 scrolled up by one row.
  EXPECT_EQ(rowTexts(22, 3), (std::vector<std::string>{
                                 " " + std::string(34, '\xC4') + "\xBA" + std::string(44, '\xC4'),
                                 kSummary[1], ""}));
  EXPECT_EQ(rowTexts(3, 1)[0], std::string(35, '\xC4') + "\xBA" + std::string(44, '\xC4'));
}

TEST_F(RunTest, AnEmptySourceEndsWithAnEmptyBitFileAndListing) {
  memory.putFile("macchin.dat", "left over from an earlier run");
  EXPECT_EQ(assemble(""), -1);
  EXPECT_EQ(memory.fileBytes("macchin.dat"), "");
  EXPECT_TRUE(memory.hasFile("listing.txt"));
  EXPECT_EQ(memory.fileBytes("listing.txt"), "");
  EXPECT_EQ(run->console.row, 7);  // the blank on row 5, the Enter on row 6
}

TEST_F(RunTest, AMissingSourceStopsBeforeAnySummary) {
  memory.putFile("macchin.dat", "old");
  memory.putFile("dicotomi.txt", kSmallTable);
  EXPECT_EQ(runAlone(), 2);
  EXPECT_TRUE(memory.hasFile("macchin.dat"));
  EXPECT_EQ(memory.fileBytes("macchin.dat"), "");
  EXPECT_FALSE(memory.hasFile("listing.txt"));
  EXPECT_NE(memory.screen.find("Runtime error 002 at 0011:"), std::string::npos);
  EXPECT_EQ(memory.screen.find("errore"), std::string::npos);
  EXPECT_EQ(memory.keyReads, 0);
}

TEST_F(RunTest, AMissingTableStopsAfterPassOne) {
  memory.putFile("vessanto.txt", sourceOf(kEveryMode));
  EXPECT_EQ(runAlone(), 2);
  EXPECT_NE(memory.screen.find("Runtime error 002 at 0013:"), std::string::npos);
  EXPECT_EQ(memory.fileBytes("macchin.dat"), "");
  EXPECT_FALSE(memory.hasFile("listing.txt"));
  const IndexSlot* data = findLabel(run->symbols, field(8, padded("DATA", 8)));
  ASSERT_NE(data, nullptr);  // pass 1 had finished
  EXPECT_EQ(data->value, 0x051E);
}

TEST_F(RunTest, ABitFileThatCannotBeCreatedStopsFirst) {
  memory.failOpen("macchin.dat", 5);
  EXPECT_EQ(runAlone(), 5);  // no source is needed to get here
  EXPECT_NE(memory.screen.find("Runtime error 005 at 0010:"), std::string::npos);
}

TEST_F(RunTest, ADriveHeldByAnotherProgramStopsBeforeAnyFileIsTouched) {
  memory.putFile("macchin.dat", "the other run's");
  memory.putFile("listing.txt", "the other run's");
  memory.driveHeldElsewhere = true;
  EXPECT_EQ(runAlone(), 5);
  EXPECT_NE(memory.screen.find("Runtime error 005 at 0010:"), std::string::npos);
  EXPECT_EQ(memory.fileBytes("macchin.dat"), "the other run's");
  EXPECT_EQ(memory.fileBytes("listing.txt"), "the other run's");
  EXPECT_EQ(memory.openHandles(), 0);
}

TEST_F(RunTest, AFullDiskForTheBitFileStopsAtTheFirstPagesWait) {
  // Two pages of code: the batch could hold them all, but the first page's wait hands over.
  std::string source;
  for (int line = 0; line < 30; ++line) source += "         NOPimp                  \r\n";
  memory.limitCapacity("macchin.dat", 100);
  memory.keyboardTerminal = true;
  EXPECT_EQ(assemble(source), 101);
  EXPECT_NE(memory.screen.find("Runtime error 101 at 0016:"), std::string::npos);
  EXPECT_EQ(memory.keyReads, 0);  // the person was never asked to go on
  EXPECT_EQ(memory.fileBytes("macchin.dat").size(), 100u);
}

TEST_F(RunTest, AFullDiskUnderKeysFromAFileStopsAtTheLatestAtTheClose) {
  // Keys that are there already ask nobody: the batch goes when it must, and nothing is lost.
  std::string source;
  for (int line = 0; line < 30; ++line) source += "         NOPimp                  \r\n";
  memory.limitCapacity("macchin.dat", 100);
  EXPECT_EQ(assemble(source), 101);
  EXPECT_NE(memory.screen.find("Runtime error 101 at 0010:"), std::string::npos);
  EXPECT_EQ(memory.screen.find("errore"), std::string::npos);  // no summary
  EXPECT_EQ(memory.fileBytes("macchin.dat").size(), 100u);
}

TEST_F(RunTest, AFullDiskForTheListingKeepsTheRecordsWrittenBefore) {
  // The listing reaches the disk only when it is closed, after every record.
  memory.limitCapacity("listing.txt", 0);
  EXPECT_EQ(assemble(sourceOf(kEveryMode)), 101);
  EXPECT_NE(memory.screen.find("Runtime error 101 at 0015:"), std::string::npos);
  EXPECT_EQ(memory.fileBytes("macchin.dat"), bitsOf(kEveryMode));
  EXPECT_EQ(memory.fileBytes("listing.txt"), "");
  EXPECT_EQ(memory.screen.find("errore"), std::string::npos);
}

TEST_F(RunTest, AFullDiskInTheMiddleOfTheListingKeepsTheRecordsBeforeIt) {
  std::vector<Assembled> program;
  for (int i = 0; i < 150; ++i) program.insert(program.end(), kEveryMode.begin(), kEveryMode.end());
  // Only one program's labels: later copies are duplicates and change no value.
  memory.limitCapacity("listing.txt", 1000);
  EXPECT_EQ(assemble(sourceOf(program)), 101);
  const std::string complete = bitsOf(program);
  const std::string written  = memory.fileBytes("macchin.dat");
  EXPECT_GT(written.size(), complete.size() / 4);
  EXPECT_LT(written.size(), complete.size());
  EXPECT_EQ(written, complete.substr(0, written.size()));
  EXPECT_EQ(memory.fileBytes("listing.txt"), listingOf(program).substr(0, 1000));
}

}  // namespace
