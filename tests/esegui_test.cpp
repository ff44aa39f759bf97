// esegui in memory: programs assembled and run to their stop, the bad inputs, the commands.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assembler_support.h"
#include "load.h"
#include "machine.h"
#include "options.h"
#include "session_loop.h"
#include "words.h"

namespace {

// Binary mode keeps the line ends of the shipped files exactly as they are on disk. A path that
// cannot be opened gives an empty string instead of an error, so a wrong path shows up later,
// where the text is used.
std::string fileText(const std::string& path) {
  std::ifstream     in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string shipped(const std::string& relative) {
  // SHIPPED_TABLE has to end in data/dicotomi.txt: its last 17 characters are cut off by length,
  // without being compared. What stays ends in the slash before data, so relative is appended
  // directly. With a path shorter than that the subtraction would wrap and erase would throw
  // std::out_of_range.
  std::string root = SHIPPED_TABLE;
  root.erase(root.size() - std::string("data/dicotomi.txt").size());
  return fileText(root + relative);
}

struct EseguiTest : AssemblerTest {
  static inline Session session;  // large: one for the whole suite

  // Assembles source with the shipped table, as assembla does in the directory.
  void assemble(const std::string& source) {
    memory.putFile("vessanto.txt", source);
    memory.putFile("dicotomi.txt", shipped("data/dicotomi.txt"));
    // A failed ASSERT leaves just the function it stands in, so after a failure here the calling
    // test still goes on to load. The macro also needs a function that returns void; load, with
    // its int result, cannot use it and hands its status back for the caller to assert.
    ASSERT_EQ(exitStatusOf([&] { runAssembler(*run); }), -1);
    Place ignored{};
    handOverEverythingHeld(ignored);
  }
  // Gives back loadProgram's status, 0 for a program that is ready to run. For another status the
  // tests look for the reason in problem.
  int load(std::string& problem) {
    // The session is static, so the memory and the instruction count of an earlier case would
    // still be in it. It is replaced whole before loading, so a field that a test sets itself,
    // such as limit, has to be set after load.
    session = Session{};
    return loadProgram(session, problem);
  }
  std::string row(int number) const {
    // A row of blanks works too: find_last_not_of gives npos, adding 1 wraps to 0, and the result
    // is empty. Code that indexes into a row must therefore check its length first.
    std::string text = screenRow(number);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

// A byte to look at after the stop. Zeros are listed as well, to show that the neighbours of a
// written area were left alone.
struct Expected {
  uint16_t address;
  uint8_t  value;
};

// The classics as a learner writes them; each ends with the memory it must leave.
const std::string kStringCopy = textFile({
    sourceLine("", "", "", ""),
    sourceLine("DA", "", "     $F0", ""),
    sourceLine("DAH", "", "     $F1", ""),
    sourceLine("A", "", "     $F2", ""),
    sourceLine("AH", "", "     $F3", ""),
    sourceLine("", "LDAimm", "43", "'C'"),
    sourceLine("", "STAass", "TESTO", ""),
    sourceLine("", "LDAimm", "49", "'I'"),
    sourceLine("", "STAass", "TESTO1", ""),
    sourceLine("", "LDAimm", "00", "end"),
    sourceLine("", "STAass", "TESTO2", ""),
    sourceLine("", "LDAimm", "00", ""),
    sourceLine("", "STApa0", "DA", ""),
    sourceLine("", "STApa0", "A", ""),
    sourceLine("", "LDAimm", "03", ""),
    sourceLine("", "STApa0", "DAH", ""),
    sourceLine("", "LDAimm", "04", ""),
    sourceLine("", "STApa0", "AH", ""),
    sourceLine("", "LDYimm", "00", ""),
    sourceLine("COPIA", "LDA()y", "DA", ""),
    sourceLine("", "STA()y", "A", ""),
    sourceLine("", "BEQrel", "03", "done"),
    sourceLine("", "INYimp", "", ""),
    sourceLine("", "BNErel", "F7", "COPIA"),
    sourceLine("", "BRKimp", "", ""),
    sourceLine("TESTO", "", "   $0300", ""),
    sourceLine("TESTO1", "", "   $0301", ""),
    sourceLine("TESTO2", "", "   $0302", ""),
});

// DOPPIO doubles A at each call: 5 becomes 10, then 20, which is stored in $F0. The code starts at
// $0500, so the two JSRs push $0504 and $0507, the addresses of their own last bytes. RTS moves
// the stack pointer back but does not erase them, hence the high byte 05 expected at $01FD.
const std::string kSubroutine = textFile({
    sourceLine("", "LDAimm", "05", ""),
    sourceLine("", "JSRass", "DOPPIO", ""),
    sourceLine("", "JSRass", "DOPPIO", ""),
    sourceLine("", "STApa0", "RIS", ""),
    sourceLine("", "BRKimp", "", ""),
    sourceLine("DOPPIO", "ASLacc", "", "A*2"),
    sourceLine("", "RTSimp", "", ""),
    sourceLine("RIS", "", "     $F0", ""),
});

// In the string copy the loop from COPIA is 9 bytes long, so BNE's F7, which is -9, leads back to
// its start, and BEQ's 03 skips INY (1 byte) and BNE (2 bytes). STA changes no flags, so BEQ still
// tests the byte that LDA read. The zero at the end is therefore copied before the loop is left.
TEST_F(EseguiTest, ProgramsRunToTheirStopWithTheMemoryTheyMustLeave) {
  struct Case {
    const char*           what;
    std::string           source;
    Stop                  stop;
    std::vector<Expected> memory;
  };
  // Results of two bytes lie low byte first: moltipli works out $1B * $0D = 27 * 13 = 351 = $015F,
  // so $F2 holds 5F and $F3 holds 01. For riempi the first, a middle and the last byte of page $06
  // are checked, with one byte on either side that must still be 0.
  const Case kCases[] = {
      {"somma16",     shipped("examples/somma16.txt"),  Stop::finalRts, {{0xF4, 0x01}, {0xF5, 0x22}}},
      {"moltipli",    shipped("examples/moltipli.txt"), Stop::finalRts, {{0xF2, 0x5F}, {0xF3, 0x01}}},
      {"riempi",
       shipped("examples/riempi.txt"),
       Stop::finalRts,
       {{0x0600, 0xAA}, {0x067F, 0xAA}, {0x06FF, 0xAA}, {0x0700, 0x00}, {0x05FF, 0x00}}             },
      {"string copy",
       kStringCopy,                                     Stop::brk,
       {{0x0400, 'C'}, {0x0401, 'I'}, {0x0402, 0x00}, {0x0403, 0x00}}                               },
      {"subroutine",  kSubroutine,                      Stop::brk,      {{0xF0, 20}, {0x01FD, 0x05}}},
  };
  for (const Case& c : kCases) {
    assemble(c.source);
    std::string problem;
    ASSERT_EQ(load(problem), 0) << c.what << ": " << problem;
    // assemble left vessanto.txt on the drive, and it makes the very bytes of macchin.dat, so the
    // code can be tied to its source lines.
    EXPECT_TRUE(session.sourceKnown) << c.what;
    EXPECT_TRUE(runSession(session, kStepLimit)) << c.what;
    EXPECT_EQ(session.stop, c.stop) << c.what << ": " << stopInWords(session);
    // $FD is also where the stack pointer stands at the start. Both kinds of stop, BRK and the
    // final RTS, must leave it there, and so must the calls made on the way.
    EXPECT_EQ(session.cpu.r.s, 0xFD) << c.what;
    for (const Expected& e : c.memory) {
      EXPECT_EQ(session.cpu.memory[e.address], e.value) << c.what << " at " << e.address;
    }
  }
}

// Each address the trace names is on the line that wrote its code.
TEST_F(EseguiTest, TheTraceNamesEachInstructionsSourceLine) {
  assemble(shipped("examples/moltipli.txt"));
  std::string problem;
  ASSERT_EQ(load(problem), 0) << problem;
  // Whatever the drive's output holds by now is dropped, so that the trace's heading is the first
  // line read below.
  memory.output.clear();
  EXPECT_EQ(writeTrace(session), 0);
  std::istringstream lines(memory.output);
  std::string        line;
  std::getline(lines, line);  // the heading
  std::getline(lines, line);
  // The first 30 columns are the address, the code bytes and the instruction, with the blanks that
  // pad them.
  EXPECT_EQ(line.substr(0, 30), "0500  A9 1B     LDAimm 1B     ") << line;
  EXPECT_NE(line.find("A=1B X=00 Y=00 S=FD P=00110100 nv-BdIzc  2  line 11"), std::string::npos)
      << line;
  // The loop overwrites last until the lines run out, which leaves the closing line. A trace that
  // ended after its first instruction would leave last empty and fail the comparison.
  std::string last;
  while (std::getline(lines, line)) last = line;
  EXPECT_EQ(last, "stop: the final RTS at $051B after 61 instructions and 188 cycles");
}

TEST_F(EseguiTest, BadInputsAreNamedWithAStatus) {
  // Writes each digit as a record of two bytes, its value and then a zero, so "10" becomes 01 00
  // 00 00. Digits other than 0 and 1 go through unchanged, which the case with a 2 relies on.
  auto records = [](const std::string& bits) {
    std::string bytes;
    for (char bit : bits) bytes += {static_cast<char>(bit - '0'), '\0'};
    return bytes;
  };
  struct Case {
    const char* what;
    bool        bitFile;
    std::string bits, source;
    int         status;
    const char* words;
  };
  const std::string lda      = sourceLine("", "LDAimm", "01", "");
  // Records count from 1 and bytes from 0, so the 2 in the eighth record is at byte 14. In the
  // case of less code, macchin.dat holds A9 01 EA and the source makes A9 01: the bytes agree as
  // far as both go, and the lengths are what is reported. From $0500 to $FFFF there is room for
  // 65536 - 1280 = 64256 bytes, and the last but one case holds one byte more.
  const Case        kCases[] = {
             {"half a record",         true, std::string(records("11101010")) + "\1",      "",              1,       "and half a record"                     },
             {"not a whole byte",      true, records("1110101"),                           "",              1,       "not a whole number of bytes"           },
             {"a record of 2",         true, records("11101012"),                          "",              1,       "record 8 (byte 14) holds 2, not 0 or 1"},
             {"source of other code",  true, records("1110101011101010"),                  textFile({lda}), 1,
              "line 1 of vessanto.txt does not make the code that macchin.dat holds at $0500"                                                                },
             {"source of less code",   true, records("101010010000000111101010"),          textFile({lda}), 1,
              "macchin.dat holds 3 bytes of code, vessanto.txt makes 2"                                                                                      },
             {"more code than memory", true, records(std::string((65536 - 0x0500 + 1) * 8, '0')),           "",      1,
              "holds 64257 bytes of code, more than the 64256 from $0500 to $FFFF"},
             {"missing",                       false,                   "",                                    "",                               2, "cannot read macchin.dat: the file does not exist (status 2)"         },
  };
  for (const Case& c : kCases) {
    memory.putFile("macchin.dat", c.bits);
    if (!c.bitFile) memory.failOpen("macchin.dat", 2);
    // No case removes a source that an earlier one put on the drive. The case with more code than
    // memory therefore still has the single LDAimm in vessanto.txt, and must be refused for its
    // size, not for differing from that source.
    if (!c.source.empty()) {
      memory.putFile("vessanto.txt", c.source);
      memory.putFile("dicotomi.txt", shipped("data/dicotomi.txt"));
    }
    std::string problem;
    EXPECT_EQ(load(problem), c.status) << c.what;
    EXPECT_NE(problem.find(c.words), std::string::npos) << c.what << ": " << problem;
  }
}

// The commands at the screen; the message row shows what the last one before q did.
TEST_F(EseguiTest, CommandsStepRunToLinesAndBreakpoints) {
  // Each command in keys ends with a carriage return, and an empty one runs one instruction: two
  // of them go from $0500 to $0504, while the message counts just the last. Unknown commands are
  // quoted whole up to 18 characters. From 19 on, the first 15 and three dots are shown, and a
  // blank at the cut is dropped, as in "run to the end...". The last case needs no q, because the
  // program's end also ends the commands.
  struct Case {
    const char* keys;
    int         status;
    const char* message;
    const char* marked;  // the start of the row marked as PC's, after its marks (a breakpoint's
                         // '*' when the keys set one)
  };
  // clang-format off
  const Case kCases[] = {
    {"\r\rq\r",          0, "ran 1 instruction",                                 "13 0504 A9 0D"},
    {"4\rq\r",            0, "ran 4 instructions",                                "15 0508 A9 00"},
    {"b 21\rg\rq\r",      0, "at the breakpoint on line 21 ($0513) after 10 instructions",
                                                                                  "21 0513 6A   "},
    {"b 21\rg\rg\rq\r",   0, "at the breakpoint on line 21 ($0513) after 6 instructions",
                                                                                  "21 0513 6A   "},
    {"l 26\rq\r",         0, "at line 26 ($051B) after 61 instructions",          "26 051B 60"},
    {"l 2\rq\r",          0, "l: line 2 has no code",                             "11 0500 A9 1B"},
    {"m 0600\rq\r",       0, "memory at $0600",                                   "11 0500 A9 1B"},
    {"xyz\rq\r",          0, "unknown command \"xyz\": Enter, a number, g, l N, b N, m ADDR or q",
                                                                                  "11 0500 A9 1B"},
    {"abcdefghijklmnopqr\rq\r", 0,
     "unknown command \"abcdefghijklmnopqr\": Enter, a number, g, l N, b N, m ADDR or q",
                                                                                  "11 0500 A9 1B"},
    {"abcdefghijklmnopqrs\rq\r", 0,
     "unknown command \"abcdefghijklmno...\": Enter, a number, g, l N, b N, m ADDR or q",
                                                                                  "11 0500 A9 1B"},
    {"run to the end of the program\rq\r", 0,
     "unknown command \"run to the end...\": Enter, a number, g, l N, b N, m ADDR or q",
                                                                                  "11 0500 A9 1B"},
    {"g\r",              0, "ended (status 0): the final RTS at $051B; 61 instructions, 188 cycles",
                                                                                  "26 051B 60"},
  };
  // clang-format on
  for (const Case& c : kCases) {
    assemble(shipped("examples/moltipli.txt"));
    std::string problem;
    ASSERT_EQ(load(problem), 0) << problem;
    memory.setKeys(c.keys);
    EXPECT_EQ(runCommands(theConsole(), session), c.status) << c.keys;
    EXPECT_EQ(row(22), c.message) << c.keys;
    bool found = false;
    // Rows 3 to 13 are searched for PC's mark: column 0 holds the breakpoint's mark, column 1 the
    // '>', and the text compared starts at column 3. The size check comes first because row trims
    // blanks, and an empty row has no column 1.
    for (int r = 3; r <= 13; ++r) {
      if (row(r).size() > 2 && row(r)[1] == '>') {
        EXPECT_EQ(row(r).substr(3, std::string(c.marked).size()), c.marked) << c.keys;
        // In the cases that set a breakpoint the program stops on that same line, so one row
        // carries both marks.
        EXPECT_EQ(row(r)[0], std::string(c.keys).starts_with("b ") ? '*' : ' ') << c.keys;
        found = true;
      }
    }
    // Without this a screen that marks no row at all would pass, since the comparisons above would
    // never run.
    EXPECT_TRUE(found) << c.keys;
  }
}

// An address inside an instruction is never where PC stops: b and l refuse it and say where
// the instruction starts. The first byte, PC's own address and one outside the code are taken,
// and a breakpoint set while PC stood inside an instruction can be cleared.
struct InsideCase {
  // The commands to type and the message that the last one before q must leave; both tests of
  // addresses below use it.
  const char* keys;
  const char* message;
};

TEST_F(EseguiTest, WithTheSourceAnAddressInsideAnInstructionNamesItsStartAndLine) {
  // riempi.txt: LDAimm at $0500 (line 6), LDXimm at $0502, STAabx at $0504 (line 8), ...
  // clang-format off
  const InsideCase kCases[] = {
    {"b $0501\rq\r", "b: $0501 is inside the instruction that starts at $0500 (line 6)"},
    {"b $0506\rq\r", "b: $0506 is inside the instruction that starts at $0504 (line 8)"},
    {"l $0505\rq\r", "l: $0505 is inside the instruction that starts at $0504 (line 8)"},
    {"b $0504\rq\r", "breakpoint on line 8 ($0504)"},
    {"b $050B\rq\r", "breakpoint on ($050B)"},
  };
  // clang-format on
  for (const InsideCase& c : kCases) {
    assemble(shipped("examples/riempi.txt"));
    std::string problem;
    ASSERT_EQ(load(problem), 0) << problem;
    memory.setKeys(c.keys);
    EXPECT_EQ(runCommands(theConsole(), session), 0) << c.keys;
    EXPECT_EQ(row(22), c.message) << c.keys;
    // None of these commands may run the program, not even l, which runs to its address when it
    // accepts one.
    EXPECT_EQ(session.cpu.instructions, 0u) << c.keys;
  }
}

TEST_F(EseguiTest, WithoutTheSourceAnAddressInsideADecodedInstructionNamesItsStart) {
  // $0500 JMPass 0504, $0503 LDAimm EA, $0505 RTSimp: the jump lands on the EA, a NOP.
  std::string bits;
  // Each byte becomes eight records, highest bit first: $4C = 01001100 gives the values 0, 1, 0,
  // 0, 1, 1, 0, 0, each followed by a zero byte.
  for (uint8_t byte : {0x4C, 0x04, 0x05, 0xA9, 0xEA, 0x60}) {
    for (int bit = 7; bit >= 0; --bit) bits += {static_cast<char>(byte >> bit & 1), '\0'};
  }
  memory.putFile("macchin.dat", bits);
  // clang-format off
  const InsideCase kCases[] = {
    {"b $0502\rq\r",               "b: $0502 is inside the instruction that starts at $0500"},
    {"b $0504\rq\r",               "b: $0504 is inside the instruction that starts at $0503"},
    {"l $0501\rq\r",               "l: $0501 is inside the instruction that starts at $0500"},
    {"b $0503\rq\r",               "breakpoint on ($0503)"},
    {"b $0506\rq\r",               "breakpoint on ($0506)"},
    {"\rb $0504\rq\r",             "breakpoint on ($0504)"},
    {"\rb $0504\r\rb $0504\rq\r", "no breakpoint on ($0504)"},
  };
  // clang-format on
  for (const InsideCase& c : kCases) {
    std::string problem;
    ASSERT_EQ(load(problem), 0) << problem;
    // With no vessanto.txt on the drive, the starts come from reading the code in order from
    // $0500: $0500, $0503 and $0505. $0504 is thus refused at first, but one step takes the jump
    // there and then it is accepted as PC's own address. In the last case another step runs the
    // NOP and moves PC to $0505; b on $0504 must still clear the breakpoint set before.
    ASSERT_FALSE(session.sourceKnown);
    memory.setKeys(c.keys);
    EXPECT_EQ(runCommands(theConsole(), session), 0) << c.keys;
    EXPECT_EQ(row(22), c.message) << c.keys;
  }
}

// A run of many instructions keeps no record of them: the page-zero view still goes to the
// quarter the program changed.
TEST_F(EseguiTest, ThePageZeroViewFollowsTheProgramsBytes) {
  assemble(shipped("examples/moltipli.txt"));
  std::string problem;
  ASSERT_EQ(load(problem), 0) << problem;
  // The run stops at the breakpoint after 10 instructions, far from the program's end, with $F0
  // and $F1 already changed.
  memory.setKeys("b 21\rg\rq\r");
  EXPECT_EQ(runCommands(theConsole(), session), 0);
  EXPECT_EQ(row(16), "page zero   * written by the last instruction, + changed since the start");
  // The view shows a quarter of page zero, 64 bytes in four rows of 16. Rows 17 to 20 are $C0,
  // $D0, $E0 and $F0, the last quarter.
  EXPECT_EQ(row(17).substr(0, 4), "00C0");
  // Both bytes differ from the start, hence the plus signs: $1B, and 06, which is $0D shifted
  // right once. Neither was written by the last instruction, or it would have a star.
  EXPECT_EQ(row(20), "00F0 +1B+06 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

// The stops that are not the program's own end, and their statuses.
TEST_F(EseguiTest, UndocumentedOpcodesAndTheStepLimitEndWithTheirStatus) {
  auto bitsOf = [](std::initializer_list<uint8_t> code) {
    std::string bytes;
    for (uint8_t byte : code) {
      for (int bit = 7; bit >= 0; --bit) bytes += {static_cast<char>(byte >> bit & 1), '\0'};
    }
    return bytes;
  };
  // The arrays behind the braced lists live as long as kCases, which is initialised from them
  // directly. A Case copied out of this test would point at arrays that are gone.
  struct Case {
    std::initializer_list<uint8_t> code;
    uint64_t                       limit;
    int                            status;
    const char*                    message;
  };
  // The last, LDXimm 00, DEXimp, BNErel FD and $02, ends too long for its row with the cycles.
  const Case kCases[] = {
      {{0xEA, 0x02},
       kStepLimit, 6,
       "ended (status 6): undocumented opcode $02 at $0501; 1 instruction, 2 cycles"},
      {{0x4C, 0x00, 0x05},
       1000,       7,
       "ended (status 7): the step limit; 1000 instructions, 3000 cycles"           },
      {{0xA2, 0x00, 0xCA, 0xD0, 0xFD, 0x02},
       kStepLimit, 6,
       "ended (status 6): undocumented opcode $02 at $0505; 513 instructions"       },
  };
  // An opcode that stops the run is not counted: $EA and $02 make 1 instruction and 2 cycles. A
  // jump to itself takes 3 cycles, so 1000 of them take 3000. In the last case DEX goes from 0
  // through $FF down to 0 again in 256 rounds of DEX and BNE, and with the LDX that makes 1 + 2 *
  // 256 = 513 instructions.
  for (const Case& c : kCases) {
    memory.putFile("macchin.dat", bitsOf(c.code));
    std::string problem;
    ASSERT_EQ(load(problem), 0) << problem;
    EXPECT_FALSE(session.sourceKnown);
    // Set after load, which replaces the whole session and would undo it.
    session.limit = c.limit;
    memory.setKeys("g\r");
    EXPECT_EQ(runCommands(theConsole(), session), c.status);
    EXPECT_EQ(row(22), c.message);
  }
}

// Addresses as the commands and --raw take them, and as suites' instructions write them.
TEST(EseguiAddresses, HexadecimalWithOrWithoutAPrefix) {
  // At most one prefix is taken, $ or 0x in either case, and at least one digit must follow it.
  // $FFFF is the highest address, so 10000 is refused and not cut to 0000.
  struct Case {
    const char* text;
    bool        parsed;
    uint16_t    address;
  };
  const Case kCases[] = {
      {"0400",    true,  0x0400},
      {"$0400",   true,  0x0400},
      {"400",     true,  0x0400},
      {"0x0400",  true,  0x0400},
      {"0X400",   true,  0x0400},
      {"ffFF",    true,  0xFFFF},
      {"0",       true,  0x0000},
      {"",        false, 0     },
      {"$",       false, 0     },
      {"0x",      false, 0     },
      {"10000",   false, 0     },
      {"0x10000", false, 0     },
      {"$0x400",  false, 0     },
      {"04g0",    false, 0     },
      {"-400",    false, 0     },
  };
  for (const Case& c : kCases) {
    uint16_t address = 0;
    EXPECT_EQ(parseAddress(c.text, address), c.parsed) << c.text;
    // After a refusal the content of address is not checked, so callers must go by the result.
    if (c.parsed) EXPECT_EQ(address, c.address) << c.text;
  }
}

}  // namespace
