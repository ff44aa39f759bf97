// The Console: the model's rules, the keyboard line input, and a terminal fed its bytes.
#include "console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host.h"
#include "host_memory.h"
#include "vt100_terminal.h"

using namespace std::string_literals;

namespace {

// MemoryHost underneath; this layer counts the screen's hand-overs, notes how much of the
// screen existed at every key read, and can play key results before MemoryHost's keys.
struct ConsoleHost final : Host {
  // Keeps the files, the memory, the screen bytes and the ordinary keys. The overrides below
  // forward to it, so its interrupt and key controls still work when a test drives the console
  // through this layer.
  MemoryHost          memory;
  long                screenWrites = 0;
  // One entry per key read, taken before the key is returned. The first screenAtRead[n] bytes of
  // memory.screen are therefore what a user would have seen while read n, counted from 0, was
  // waiting.
  std::vector<size_t> screenAtRead;
  // Played in order, whatever timeout the reader asks for. Once they run out, reads fall through
  // to the keys set in memory. kResumed can be scripted too, to stand for a continue after a stop.
  std::vector<int>    scripted;  // bytes, kNoKeyYet, kEndOfInput
  size_t              nextScripted = 0;
  // False stands for piped input, where CR LF counts as one Enter. Set it to true before the first
  // wait to get a terminal's rule, where the two bytes are two Enters.
  bool                terminal     = false;

  int openFile(std::string_view name, FileAccess access, int& handle) override {
    return memory.openFile(name, access, handle);
  }
  int readFile(int handle, uint8_t* buffer, size_t want, size_t& got) override {
    return memory.readFile(handle, buffer, want, got);
  }
  int writeFile(int handle, const uint8_t* bytes, size_t count) override {
    return memory.writeFile(handle, bytes, count);
  }
  int   fileSize(int handle, int64_t& size) override { return memory.fileSize(handle, size); }
  int   closeFile(int handle) override { return memory.closeFile(handle); }
  void* allocate(size_t bytes) override { return memory.allocate(bytes); }
  void  release(void* block) override { memory.release(block); }
  void  startConsole() override {}
  void  writeScreen(const char* bytes, size_t count) override {
    ++screenWrites;
    memory.writeScreen(bytes, count);
  }
  // The size is noted before the result is chosen, so scripted and ordinary reads are both
  // recorded, including those that find no key.
  int readKeyByte(int timeoutMs) override {
    screenAtRead.push_back(memory.screen.size());
    if (nextScripted < scripted.size()) return scripted[nextScripted++];
    return memory.readKeyByte(timeoutMs);
  }
  bool                              keyboardIsTerminal() const override { return terminal; }
  // Hands out memory's own flag by reference, not a copy, so that an interrupt raised on memory
  // during a wait is seen by the console at its next look.
  const volatile std::sig_atomic_t& interruptFlag() const override {
    return memory.interruptFlag();
  }
  void              discardPendingKeys() override { memory.discardPendingKeys(); }
  [[noreturn]] void endProcess(int status) override { memory.endProcess(status); }
};

// Decodes the first character of a glyph's UTF-8, taking it to be well formed. The lead byte gives
// the number of bytes that follow, and 0x3F shifted right by that number masks out its length
// bits. For byte 196 the glyph is E2 94 80: two bytes follow, E2 & 0x0F is 2, then 2 << 6 | 0x14
// is 0x94, and 0x94 << 6 | 0 is 0x2500.
char32_t glyphCodePoint(uint8_t byte) {
  const auto* text = reinterpret_cast<const unsigned char*>(glyphUtf8(byte));
  if (text[0] < 0x80) return text[0];
  int      more  = text[0] >= 0xF0 ? 3 : text[0] >= 0xE0 ? 2 : 1;
  char32_t value = text[0] & (0x3F >> more);
  for (int i = 1; i <= more; ++i) value = value << 6 | (text[i] & 0x3F);
  return value;
}

struct ConsoleTest : ::testing::Test {
  ConsoleHost fake;
  // The one console the whole process shares, so a test would inherit the previous test's cells
  // and cursor without the reset in SetUp.
  Console&    console = theConsole();
  // How many bytes of memory.screen the test's terminal has been given. A test that clears
  // memory.screen must set this back to 0 as well: feed would otherwise skip new output, or throw
  // once the offset lies past the end.
  size_t      fed     = 0;

  void SetUp() override {
    setHost(fake);
    resetConsole(console);
  }
  // The fake host is a member and goes away with the fixture, so the process's real host is put
  // back before that happens.
  void TearDown() override { setHost(posixHost()); }

  // Rows and columns count from 1 as in goTo, while cells counts from 0. The length is given
  // explicitly because a row has no terminator and may hold zero bytes as glyphs.
  std::string row(int r) const {
    return std::string(reinterpret_cast<const char*>(console.cells[r - 1]), kColumns);
  }
  // The row's text without its trailing blanks.
  std::string rowText(int r) const {
    std::string text = row(r);
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
    // the empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  void expectCursor(int column, int r) const {
    EXPECT_EQ(console.column, column);
    EXPECT_EQ(console.row, r);
  }
  void keys(const std::string& bytes) { fake.memory.setKeys(bytes); }

  // Gives the terminal the screen bytes it has not seen yet.
  void feed(Vt100Terminal& terminal) {
    // Passes on just the part of the stream after fed. The terminal keeps its state between calls,
    // so a test can alternate output and checks without replaying everything.
    terminal.feed(std::string_view(fake.memory.screen).substr(fed));
    fed = fake.memory.screen.size();
  }

  // The terminal's top-left 80 by 25 cells are the model, nothing shows elsewhere, and its
  // cursor stands at the model's.
  void expectTerminalShowsModel(const Vt100Terminal& terminal, const std::string& when) {
    // A fault means the terminal met bytes it does not accept, which is reported first because a
    // cell mismatch after it would mislead. These ASSERTs leave only this helper: a caller that
    // loops has to look at HasFatalFailure itself.
    ASSERT_TRUE(terminal.faults.empty()) << when << ": " << terminal.faults.front();
    for (int r = 1; r <= terminal.height; ++r) {
      for (int c = 1; c <= terminal.width; ++c) {
        char32_t expected =
            r <= kRows && c <= kColumns ? glyphCodePoint(console.cells[r - 1][c - 1]) : U' ';
        ASSERT_EQ(terminal.at(c, r), expected) << when << " at column " << c << ", row " << r;
      }
    }
    // The terminal's at() counts from 1, but its cursor fields count from 0, hence the + 1 on one
    // side.
    ASSERT_EQ(terminal.column + 1, console.column) << when;
    ASSERT_EQ(terminal.row + 1, console.row) << when;
  }

  // Takes a plain function pointer, so an action is a function or a lambda without captures and
  // gets the console as its argument. The pointer's type also selects the waitForLine that takes a
  // console alone.
  int stopStatus(void (*action)(Console&)) {
    return exitStatusOf([&] { action(console); });
  }
};

// ---- The model ----

TEST_F(ConsoleTest, WritingWrapsAtColumn80AndScrollsFromTheLastCell) {
  // The wrap from row 24 goes to row 25 without scrolling, while the one from column 80 of row 25
  // scrolls. The z is stored before that scroll, so it ends up on row 24: 12 bytes of text, 67
  // blanks and the z make 80. The a moves from row 24 to row 23 in the same way.
  goTo(console, 80, 24);
  write(console, uint8_t('a'));
  expectCursor(1, 25);
  write(console, BoundedString("first row 25"));
  goTo(console, 1, 2);
  write(console, BoundedString("row two"));
  goTo(console, 80, 25);
  write(console, uint8_t('z'));
  expectCursor(1, 25);
  EXPECT_EQ(rowText(1), "row two");  // row 1 was lost
  EXPECT_EQ(rowText(23), std::string(79, ' ') + "a");
  EXPECT_EQ(rowText(24), "first row 25" + std::string(67, ' ') + "z");
  EXPECT_EQ(rowText(25), "");
}

TEST_F(ConsoleTest, ControlBytesMoveTheCursorAndOtherBytesAreGlyphs) {
  struct Case {
    const char* name;
    int         column, row;
    std::string bytes;
    int         endColumn, endRow;
    std::string rowAfter;  // of the starting row
  };
  // The s suffix keeps the zero byte, which would end a plain C string. The literal is split
  // before cdefgh because a hex escape takes in every hex digit after it, so c, d, e and f would
  // become part of \xff. In the last case the text has moved up to row 24, which leaves the
  // starting row empty.
  const Case cases[] = {
      {"backspace moves left, erasing nothing", 5, 3,  "\b",      4, 3,  "abcdefgh" },
      {"backspace in column 1 stays",           1, 3,  "\b",      1, 3,  "abcdefgh" },
      {"bell moves nothing",                    3, 3,  "\a",      3, 3,  "abcdefgh" },
      {"carriage return goes to column 1",      6, 3,  "\r",      1, 3,  "abcdefgh" },
      {"line feed keeps the column",            6, 3,  "\n",      6, 4,  "abcdefgh" },
      {"tab is a glyph, not a tab stop",        2, 3,  "\t",      3, 3,  "a\tcdefgh"},
      {"bytes 0 and 255 are glyphs too",        1, 3,  "\0\xff"s, 3, 3,
       "\0\xff"s
       "cdefgh"                                                                     },
      {"a line feed on row 25 scrolls",         7, 25, "\n",      7, 25, ""         },
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    clear(console);
    goTo(console, 1, test.row);
    write(console, BoundedString("abcdefgh"));
    goTo(console, test.column, test.row);
    write(console, BoundedString(test.bytes));
    expectCursor(test.endColumn, test.endRow);
    EXPECT_EQ(rowText(test.row), test.rowAfter);
  }
}

TEST_F(ConsoleTest, GoToOutOfRangeLeavesTheCursor) {
  const int outside[][2] = {
      {0,   5  },
      {81,  5  },
      {1,   0  },
      {1,   26 },
      {-1,  -1 },
      {200, 200}
  };
  goTo(console, 7, 9);
  // A call with one bad coordinate is dropped whole: (81, 5) must not move the row to 5 either.
  // The limits themselves are valid, as the move to (80, 25) shows.
  for (const auto& place : outside) goTo(console, place[0], place[1]);
  expectCursor(7, 9);
  goTo(console, 80, 25);
  expectCursor(80, 25);
  EXPECT_EQ(currentRow(console), 25);
}

TEST_F(ConsoleTest, WriteLineEndsWithCarriageReturnAndLineFeedScrollingOnRow25) {
  // The text lands on row 25, and the line feed then scrolls it up to row 24 and leaves the cursor
  // on the new blank row. That same row 24 is used afterwards to see that clear really blanks the
  // cells.
  goTo(console, 10, 25);
  writeLine(console, BoundedString("last"));
  expectCursor(1, 25);
  EXPECT_EQ(rowText(24), std::string(9, ' ') + "last");
  clear(console);
  expectCursor(1, 1);
  EXPECT_EQ(rowText(24), "");
}

// The byte rules one at a time, as plainly as they read; write must agree for any text.
struct ReferenceScreen {
  uint8_t cells[kRows][kColumns];
  int     column = 1, row = 1;

  // Blank cells and the cursor at (1, 1) are also where a reset console starts, so both sides can
  // take the same bytes from the first operation on.
  ReferenceScreen() { std::memset(cells, ' ', sizeof cells); }
  void scroll() {
    // Source and destination overlap by all but one row, which memmove allows and memcpy does not.
    std::memmove(cells[0], cells[1], (kRows - 1) * kColumns);
    std::memset(cells[kRows - 1], ' ', kColumns);
  }
  // On the last row the cursor stays where it is and the text moves up instead, so row never
  // exceeds kRows.
  void down() {
    if (row < kRows) {
      ++row;
    } else {
      scroll();
    }
  }
  // The four control bytes are handled before the glyph case, and any other byte, 0, 9 and 27
  // included, fills a cell. The wrap happens as soon as column 80 is filled, not when the next
  // byte arrives.
  void put(uint8_t byte) {
    if (byte == 7) return;
    if (byte == 8) {
      if (column > 1) --column;
    } else if (byte == 10) {
      down();
    } else if (byte == 13) {
      column = 1;
    } else {
      cells[row - 1][column - 1] = byte;
      if (column < kColumns) {
        ++column;
      } else {
        column = 1;
        down();
      }
    }
  }
};

TEST_F(ConsoleTest, WriteFollowsTheByteRulesForAnyText) {
  std::mt19937    random(7);
  ReferenceScreen reference;
  for (int op = 0; op < 20000; ++op) {
    BoundedString text;
    int           length = static_cast<int>(random() % 120);
    bool          plain  = random() % 2 == 0;  // long runs of glyphs, or anything
    for (int i = 0; i < length; ++i) {
      uint8_t byte = static_cast<uint8_t>(random() % 256);
      // Moves 0 to 13 to the letters a to n. The control bytes 7, 8, 10 and 13 all lie in that
      // range, so a plain text has none of them and can run on past column 80 as one stretch of
      // glyphs.
      if (plain && byte < 14) byte = 'a' + byte;
      text.bytes[text.len++] = byte;
    }
    if (op % 3 == 0) {
      writeLine(console, text);
      // A line is its text followed by 13 and 10. When the text ends exactly in column 80 the
      // cursor has already wrapped, so the line feed moves down a second row.
      for (int i = 0; i < text.len; ++i) reference.put(text.bytes[i]);
      reference.put(13);
      reference.put(10);
    } else {
      write(console, text);
      for (int i = 0; i < text.len; ++i) reference.put(text.bytes[i]);
    }
    // Random jumps keep the cursor from staying at the bottom, where long texts would soon take
    // it, so writes over old cells and wraps between middle rows are covered too.
    if (op % 5 == 0) {
      int column = static_cast<int>(random() % 80) + 1, row = static_cast<int>(random() % 25) + 1;
      goTo(console, column, row);
      reference.column = column;
      reference.row    = row;
    }
    // Compared after each operation, so a failure names the first one that differs. The fixed seed
    // gives the same sequence in each run.
    ASSERT_EQ(std::memcmp(console.cells, reference.cells, sizeof reference.cells), 0) << op;
    ASSERT_EQ(console.column, reference.column) << op;
    ASSERT_EQ(console.row, reference.row) << op;
    if (op % 100 == 0) flush(console);  // the scrolls then also move a terminal
  }
}

// ---- The keyboard line input ----

TEST_F(ConsoleTest, WaitForLineEchoesEditsAndEndsAtEnter) {
  struct Case {
    const char* name;
    std::string keys;
    std::string row1, row2;
    int         endRow;
  };
  // 126 bytes are kept of the 130, and the backspace then takes one away. The 125 left fill row 1
  // with 80 and row 2 with 45, so Enter ends on row 3.
  const std::string many(130, 'x');
  // Several key strings are split after a hex escape so that a following a or b is not read as
  // another hex digit. In the malformed case a broken sequence loses its own bytes but not the
  // letter that breaks it: C3 is dropped and q kept, then A8, FF and E2 94 are dropped and r kept.
  // An escape followed by an ordinary letter swallows that letter, so of \x1bxq just the q
  // remains.
  const Case        cases[] = {
             {"three letters, backspace, enter",        "abc\b\r",     "ab",           "",                                                       2                                                                                                                                             },
             {"DEL is backspace too",                   "abc\x7f\r",   "ab",           "",                                                       2                                                                                                                                             },
             {"backspace on an empty line",
              "\b\b\x7f"
                     "a\r",                                            "a",            "",                                                       2                                                                                                                                             },
             {"line feed is enter",                     "ab\ncd\r",    "ab",           "",                                                       2                                                                                                                                             },
             {"127th and later neither kept nor shown", many + "\b\r", std::string(80, 'x'),
              std::string(45,                                                                                                                                                                                                                                                                    'x'), 3},
             {"other control bytes are ignored",
              "a\x01\t\x1a\x1f"
                     "b\r",                                                    "ab",                                  "",                                                                                                                      2                                                                                                                                                                                                            },
             {"end of input is enter",                                       "ab",                                                    "ab",                                            "",2},
             {"cursor and function keys are ignored",                                       "\x1b[A\x1b[1;5C\x1bOP\x1b[15~\x1b[[A\x1bxq\r",                                                    "q",
              "",                                                             2                                                                                                                                                                                                                                                                                                                                     },
             {"UTF-8 mapped to code page 437",                                       "\xc3\xa8\xe2\x94\x80\xe2\x95\x91\xc3\x9f\r",
              "\x8a\xc4\xba\xe1",                                    "",2                                                                                                                                                                                                                                                               },
             {"characters without a byte are ignored",
              "\xe2\x82\xac\xe2\x98\xba\xf0\x9f\x98\x80"
                     "a\r",                                                    "a",                            "",                                                                                                                      2                                                                                                                                                                                                             },
             {"malformed UTF-8 is ignored",                                       "\xc3q\xa8\xff\xe2\x94r\r",                                                    "qr",                                       "",2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    resetConsole(console);
    keys(test.keys);
    waitForLine(console);
    EXPECT_EQ(rowText(1), test.row1);
    EXPECT_EQ(rowText(2), test.row2);
    expectCursor(1, test.endRow);
  }
}

// Backspace echoes through write, whose backspace stops in column 1: the byte typed on the row
// above leaves the line but stays shown, as the screens of both programs have it.
TEST_F(ConsoleTest, BackspaceNeverGoesUpARow) {
  BoundedString typed(126);
  // The 81st x stands alone in column 1 of row 2. The first backspace erases it there. The second
  // finds the cursor in column 1, so it shortens the line to 79 bytes while the 80th x stays on
  // screen. Enter then moves from row 2 to row 3.
  keys(std::string(81, 'x') + "\b\b\r");
  waitForLine(console, typed);
  EXPECT_EQ(std::string(typed.view()), std::string(79, 'x'));
  EXPECT_EQ(rowText(1), std::string(80, 'x'));
  EXPECT_EQ(rowText(2), "");
  expectCursor(1, 3);
}

TEST_F(ConsoleTest, PipedCarriageReturnLineFeedIsOneEnterAcrossWaits) {
  keys("\r\nz\r\n\r\n");
  waitForLine(console);
  expectCursor(1, 2);
  waitForLine(console);  // the LF belongs to the first Enter: z is typed here
  EXPECT_EQ(rowText(2), "z");
  expectCursor(1, 3);
  waitForLine(console);
  expectCursor(1, 4);
  // Seven bytes were given. The first wait reads CR, the second LF, z and CR, the third LF and CR.
  // An LF is thus dropped by the wait after its CR, and the last one is left unread; a look ahead
  // for it at the CR would make the count higher.
  EXPECT_EQ(fake.memory.keyReads, 6);
}

TEST_F(ConsoleTest, OnATerminalCarriageReturnAndLineFeedAreTwoEnters) {
  fake.terminal = true;
  // CR ends the first wait and LF the second, so z is still unread and row 2 stays empty.
  keys("\r\nz\r");
  waitForLine(console);
  waitForLine(console);
  expectCursor(1, 3);
  EXPECT_EQ(rowText(2), "");
}

TEST_F(ConsoleTest, EscapeAloneIsIgnoredAfterItsTimeout) {
  // Each wait for the rest of a sequence is a look without waiting, then one with the timeout.
  fake.scripted = {27, kNoKeyYet, kNoKeyYet, 'q', 27, kEndOfInput};
  waitForLine(console);
  EXPECT_EQ(rowText(1), "q");
  expectCursor(1, 2);
}

// The screen is brought up to date when the wait begins, and again before a read that waits.
TEST_F(ConsoleTest, TheScreenIsUpToDateBeforeEveryReadThatWaits) {
  write(console, BoundedString("premi invio"));
  fake.scripted = {kNoKeyYet, 'a', kNoKeyYet, '\r'};  // each read that finds nothing then waits
  waitForLine(console);
  // Reads 0 and 2 are looks without waiting that find nothing, and reads 1 and 3 are the waiting
  // ones that follow them. Were the screen not handed over before read 3, the echoed a would be
  // missing while the user sits idle.
  ASSERT_EQ(fake.screenAtRead.size(), 4u);
  auto shownAt = [&](size_t read) {
    Vt100Terminal terminal(kColumns, kRows);
    // A new terminal gets the stream from its start up to that read, so it shows that moment
    // whatever was written later.
    terminal.feed(std::string_view(fake.memory.screen).substr(0, fake.screenAtRead[read]));
    std::u32string text;
    for (int c = 1; c <= 12; ++c) text += terminal.at(c, 1);
    return text;
  };
  EXPECT_EQ(shownAt(1), U"premi invio ");  // the reads that wait: 1 and 3
  EXPECT_EQ(shownAt(3), U"premi invioa");
}

TEST_F(ConsoleTest, WaitsThatNeedNotWaitKeepTheirScreensInOneStream) {
  // With the keys at their end every wait ends at once: each wait's screen still goes into the
  // output, in order, but the output is handed over only as it grows large and at the end.
  fake.scripted.assign(300, kEndOfInput);
  for (int page = 0; page < 300; ++page) {
    clear(console);
    for (int r = 1; r <= 20; ++r) {
      goTo(console, 1, r);
      write(console, BoundedString(std::string(70, static_cast<char>('a' + (page + r) % 26))));
    }
    waitForLine(console);
    if (page % 50 == 0) {  // the stream so far, handed over or pending, shows this wait's cells
      Vt100Terminal terminal(kColumns, kRows);
      // What was handed over and what is still pending form one stream in this order, so together
      // they must show the page even when no hand-over has happened since the last check.
      // Replaying from the start gets slower with each page, so one page in 50 is checked.
      terminal.feed(fake.memory.screen + console.output);
      for (int r = 1; r <= kRows; ++r) {
        for (int c = 1; c <= kColumns; ++c) {
          ASSERT_EQ(terminal.at(c, r), glyphCodePoint(console.cells[r - 1][c - 1]))
              << "wait " << page << ", column " << c << ", row " << r;
        }
      }
    }
  }
  // The pages hold 300 * 20 * 70 = 420000 glyphs, which is 6 full blocks of 64 KiB, so at most 7
  // hand-overs are allowed before the final flush. One per wait would give 300.
  EXPECT_LE(fake.screenWrites, 300 * 20 * 70 / (64 * 1024) + 1);  // by size, not by wait
  flush(console);
  Vt100Terminal terminal(kColumns, kRows);
  feed(terminal);
  expectTerminalShowsModel(terminal, "after 300 waits");
  EXPECT_LT(fake.screenWrites, 300);
}

// ---- The interrupt key ----

TEST_F(ConsoleTest, InterruptDuringAWaitShowsCaretCAndEndsWith255) {
  keys("abcdef\r");
  // The interrupt comes after two key reads, so a and b are echoed and the rest of the keys must
  // not appear. The stop has to discard them, otherwise they would be left for whatever reads the
  // keyboard next.
  fake.memory.raiseInterruptAfter(2);
  EXPECT_EQ(stopStatus(waitForLine), 255);
  EXPECT_TRUE(fake.memory.keysDiscarded);
  EXPECT_EQ(rowText(1), "ab^C");
  expectCursor(1, 2);
  EXPECT_NE(fake.memory.screen.find("^C\r\n"), std::string::npos);
}

TEST_F(ConsoleTest, InterruptActsAtTheNextWrite) {
  goTo(console, 1, 25);
  fake.memory.raiseInterrupt();
  // The write finishes its text before it acts on the flag, so ^C follows the whole word. The line
  // end after ^C scrolls, which is why the text is looked for on row 24.
  EXPECT_EQ(stopStatus([](Console& c) { write(c, BoundedString("line")); }), 255);
  EXPECT_EQ(rowText(24), "line^C");
  expectCursor(1, 25);
  EXPECT_EQ(fake.memory.screen.find("Runtime error"), std::string::npos);
}

// ---- The renderer ----

// Random operations, with a terminal checked against the model at every hand-over: after
// flush, after the stops' line, and (for the cells) after the program leaves.
TEST_F(ConsoleTest, ContinuedAfterAStopTheWaitRedrawsEveryCellAndTheCursor) {
  Vt100Terminal terminal(kColumns, kRows);
  for (int r = 1; r <= 23; ++r) {
    goTo(console, 3 * r, r);
    write(console, BoundedString("row " + std::to_string(r)));
  }
  goTo(console, 1, 24);
  write(console, BoundedString("premi invio"));
  flush(console);
  feed(terminal);
  // While the program was stopped the shell cleared the terminal and wrote its own lines.
  terminal.feed("\x1b[r\x1b[H\x1b[2J$ fg\r\nassembla\r\n");
  fake.scripted = {'a', kResumed, '\r'};
  waitForLine(console);
  // As the wait read its Enter: every cell again, and the cursor after the typed letter.
  terminal.feed(std::string_view(fake.memory.screen).substr(fed, fake.screenAtRead.back() - fed));
  goTo(console, 13, 24);  // where the cursor stood before Enter moved it
  expectTerminalShowsModel(terminal, "at the read after the continue");
  EXPECT_EQ(rowText(24), "premi invioa");
}

TEST_F(ConsoleTest, ATerminalFedTheOutputShowsTheModel) {
  // On the exact size the terminal's right and bottom edges coincide with the model's, so its own
  // wrapping and scrolling come into play. On the larger one, output that strays past column 80 or
  // row 25 would show up in cells that must stay blank.
  const int sizes[][2] = {
      {kColumns, kRows},
      {100,      30   }
  };
  for (const auto& size : sizes) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
      SCOPED_TRACE("terminal " + std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                   ", seed " + std::to_string(seed));
      std::mt19937 random(seed);
      auto         below = [&](int n) { return static_cast<int>(random() % n); };
      auto         text  = [&] {
        BoundedString t;
        int           length = below(6) == 0 ? below(256) : below(40);
        for (int i = 0; i < length; ++i) {
          int kind         = below(10);
          // About one byte in ten is a control byte that acts, three in ten are arbitrary, and the
          // rest are letters, which give the renderer runs of glyphs to work on.
          t.bytes[t.len++] = static_cast<uint8_t>(kind == 0  ? "\a\b\n\r"[below(4)]
                                                           : kind < 4 ? below(256)
                                                                      : 'a' + below(26));
        }
        return t;
      };
      resetConsole(console);
      // The bytes and their offset are reset together, and the terminal is new, so each seed
      // stands alone and can be rerun from its number.
      fake.memory.screen.clear();
      fed = 0;
      Vt100Terminal terminal(size[0], size[1]);
      ScreenImage   image = imageOf(console);
      for (int op = 0; op < 300; ++op) {
        switch (below(13)) {
          case 0:
            clear(console);
            break;
          // The image may be many operations old, so putting it back changes cells all over the
          // screen and the cursor at once, with earlier scrolls possibly still waiting for a
          // flush.
          case 12:  // an image taken earlier put back, or the present one taken
            if (below(2) == 0) {
              putImage(console, image);
            } else {
              image = imageOf(console);
            }
            break;
          case 1:
          case 2:
            // Gives columns -1 to 82 and rows -1 to 27, so some jumps fall outside on either side
            // and must be ignored.
            goTo(console, below(84) - 1, below(29) - 1);
            break;
          case 3:
          case 4:
          case 5:
            write(console, text());
            break;
          case 6:
            write(console, static_cast<uint8_t>(below(256)));
            break;
          case 7:
            writeLine(console, text());
            break;
          case 8: {
            BoundedString line = text();
            // Control bytes become dots so that this is one line of glyphs. The start, in columns
            // 50 to 80 and rows 20 to 25, makes wraps and scrolls at the bottom frequent.
            for (int i = 0; i < line.len; ++i) {
              if (line.bytes[i] < 32) line.bytes[i] = '.';
            }
            goTo(console, 50 + below(31), 20 + below(6));
            // Checked without a flush: this call has to bring the terminal up to date by itself,
            // including whatever earlier operations left pending.
            writeLineThrough(console, line);
            feed(terminal);
            expectTerminalShowsModel(terminal, "after the line of op " + std::to_string(op));
            break;
          }
          default:
            flush(console);
            feed(terminal);
            expectTerminalShowsModel(terminal, "after op " + std::to_string(op));
        }
        // A failed ASSERT in expectTerminalShowsModel returns from that helper alone. Without this
        // line the loop would go on and bury the first mismatch under later ones.
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST_F(ConsoleTest, TheFirstFlushTakesTheTerminalOnceAndNeverSetsColours) {
  const std::string  take   = "\x1b[1;25r\x1b[H\x1b[2J";
  const std::string& screen = fake.memory.screen;
  write(console, BoundedString("a"));
  flush(console);
  // rfind from position 0 matches nowhere but at the start, so this says that the scroll region,
  // the home and the clear come before any other output.
  EXPECT_EQ(screen.rfind(take, 0), 0u);
  write(console, BoundedString("b"));
  flush(console);
  EXPECT_EQ(screen.find("\x1b[2J", take.size()), std::string::npos);
  // An m ends the sequence that sets colours, and the text written here has no m of its own, so a
  // single one anywhere would be such a sequence.
  EXPECT_EQ(screen.find('m'), std::string::npos);
}

// Where the renderer rewrites equal cells and where it skips them with a CUP. A row is taken as
// words of eight cells: the cells between two changes of a word are rewritten, and a span goes
// on into the next word across at most five equal cells.
TEST_F(ConsoleTest, ShortRunsOfEqualCellsAreRewrittenAndLongerOnesSkipped) {
  struct Case {
    std::vector<int> changed;   // columns written with "x", on row 3
    std::string      expected;  // the bytes of the flush
  };
  // Words cover columns 1 to 8, 9 to 16 and so on. Columns 1 and 8 share a word, so the six dots
  // between them are rewritten; 2 and 9 do not, and the same six are skipped with a CUP. After
  // column 80 the terminal's cursor does not stand at (1, 4) as the model's does, so that case
  // ends with a CUP of its own.
  const Case cases[] = {
      {{1, 7},           "\x1b[3;1Hx.....x"         }, // five equal between
      {{1, 8},           "\x1b[3;1Hx......x"        }, // six inside one word
      {{2, 9},           "\x1b[3;2Hx\x1b[3;9Hx"     }, // six across two words
      {{6, 12},          "\x1b[3;6Hx.....x"         }, // five across two words
      {{6, 13},          "\x1b[3;6Hx\x1b[3;13Hx"    }, // six across two words
      {{1, 17},          "\x1b[3;1Hx\x1b[3;17Hx"    }, // a whole word equal
      {{8, 9, 15, 21},   "\x1b[3;8Hxx.....x.....x"  }, // joined word after word
      {{75, 80},         "\x1b[3;75Hx....x\x1b[4;1H"}, // the last column
      {{58, 64, 65, 72}, "\x1b[3;58Hx.....xx......x"}, // across 64, six inside
      {{5, 62, 63},      "\x1b[3;5Hx\x1b[3;62Hxx"   }, // changes up to column 63
      {{57, 64},         "\x1b[3;57Hx......x"       }, // and one past it
  };
  for (const Case& c : cases) {
    resetConsole(console);
    for (int column = 1; column <= kColumns; ++column) {
      goTo(console, column, 3);
      write(console, BoundedString("."));
    }
    // Parks the cursor at (1, 1) before the flush. The changes then start away from it on row 3,
    // so each expected text begins with a CUP.
    goTo(console, 1, 1);
    flush(console);
    const size_t before = fake.memory.screen.size();
    for (int column : c.changed) {
      goTo(console, column, 3);
      write(console, BoundedString("x"));
    }
    flush(console);
    // Only the bytes of the second flush are compared; the row of dots and the first clearing of
    // the terminal lie before the offset.
    EXPECT_EQ(fake.memory.screen.substr(before), c.expected) << "first column " << c.changed[0];
  }
}

// A framed page like the assembler's, then the same page again after clear with other lines.
void drawFrame(Console& console) {
  // These three lines go wherever the cursor stands, so the caller must start at (1, 1), as after
  // clear or a reset. The rest is placed with goTo.
  writeLine(console,
            BoundedString("    CODICE MNEMONICO                           CODICE MACCHINA"));
  writeLine(console, BoundedString(" "));
  writeLine(console, BoundedString("label    c.o.    operandi "));
  for (int c = 1; c <= kColumns; ++c) {
    goTo(console, c, 4);
    write(console, uint8_t(196));
    goTo(console, c, 23);
    write(console, uint8_t(196));
  }
  // Drawn after the two rules, so the bar replaces their cells in column 36. It also leaves the
  // cursor at (37, 23), which an image of the frame carries along.
  for (int r = 1; r <= 23; ++r) {
    goTo(console, 36, r);
    write(console, uint8_t(186));
  }
}

void drawLines(Console& console, char fill) {
  // Fills the 18 rows between the rules. The labels are the same for any fill, so two pages differ
  // just in the 24 columns from 38 to 61.
  for (int r = 5; r <= 22; ++r) {
    goTo(console, 1, r);
    write(console, BoundedString(std::string("LABEL" + std::to_string(r)).c_str()));
    goTo(console, 38, r);
    write(console, BoundedString(std::string(24, fill)));
  }
}

void drawPage(Console& console, char fill) {
  drawFrame(console);
  drawLines(console, fill);
}

TEST_F(ConsoleTest, APageRedrawAfterClearEmitsOnlyTheChangedCells) {
  drawPage(console, '0');
  flush(console);
  Vt100Terminal terminal(kColumns, kRows);
  feed(terminal);
  uint8_t before[kRows][kColumns];
  std::memcpy(before, console.cells, sizeof before);
  const long printedBefore = terminal.glyphsPrinted;
  const long writesBefore  = fake.screenWrites;

  // Clearing and drawing change the model alone until the flush, which compares the result with
  // what the terminal already shows. Frame and labels come out equal and cost nothing, leaving 18
  // * 24 = 432 glyphs. A flush between clear and drawPage would send the whole page again.
  clear(console);
  drawPage(console, '1');
  flush(console);
  feed(terminal);
  int changed = 0;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) changed += before[r][c] != console.cells[r][c];
  }
  EXPECT_EQ(changed, 18 * 24);
  EXPECT_EQ(terminal.glyphsPrinted - printedBefore, changed);
  EXPECT_EQ(fake.screenWrites - writesBefore, 1);
  expectTerminalShowsModel(terminal, "after the redraw");
}

// The page change the assembler makes: the frame's image put back instead of clear and the
// frame drawn again. The terminal must get the same bytes, and the cursor stand the same.
TEST_F(ConsoleTest, AFramePutBackAsAnImageEmitsWhatClearAndDrawingWould) {
  const std::string& screen = fake.memory.screen;
  clear(console);
  drawFrame(console);
  // Holds the cells and the cursor as drawFrame left them, so putting it back must also place the
  // cursor where drawing would have.
  const ScreenImage frame = imageOf(console);

  std::string drawn[2];
  for (int way = 0; way < 2; ++way) {
    resetConsole(console);
    drawPage(console, '0');
    flush(console);
    // The screen's bytes are not cleared between the two ways, so each is cut out from its own
    // start.
    const size_t start = screen.size();
    for (int page = 1; page <= 3; ++page) {
      goTo(console, 1, 24);
      write(console, BoundedString("premi invio"));
      flush(console);
      if (way == 0) {
        clear(console);
        drawFrame(console);
      } else {
        putImage(console, frame);
      }
      expectCursor(frame.column, frame.row);
      // The third page stays without lines, so the rows the second page filled have to be blanked.
      // An image that merely added its own glyphs would fail here.
      if (page < 3) drawLines(console, static_cast<char>('0' + page));  // the last page is short
      flush(console);
    }
    drawn[way] = screen.substr(start);
  }
  EXPECT_EQ(drawn[1], drawn[0]);
  // A model that holds the image already has nothing to emit.
  const size_t before = screen.size();
  // The model already equals the image, cursor included, so not even a cursor move may be sent.
  putImage(console, frame);
  flush(console);
  EXPECT_EQ(screen.size() - before, 0u);
}

TEST_F(ConsoleTest, OneHandOverPerFlushAndNoneBetween) {
  // The 20 lines fit on the screen and stay pending. Writing alone must not reach the host, since
  // a hand-over per line would show half-drawn pages.
  for (int i = 0; i < 20; ++i) writeLine(console, BoundedString("a line of text"));
  EXPECT_EQ(fake.screenWrites, 0);
  flush(console);
  EXPECT_EQ(fake.screenWrites, 1);
  flush(console);  // nothing changed, nothing to hand over
  EXPECT_EQ(fake.screenWrites, 1);
}

TEST_F(ConsoleTest, ScrollingCostsALineAndPendingOutputStaysBounded) {
  Vt100Terminal       terminal(kColumns, kRows);
  const BoundedString row72(std::string(72, '1'));
  for (int i = 0; i < 200; ++i) {
    write(console, row72);
    writeLine(console, BoundedString(""));
    flush(console);
  }
  feed(terminal);
  expectTerminalShowsModel(terminal, "after 200 rows");
  const size_t perRow = fake.memory.screen.size() / 200;
  EXPECT_LT(perRow, 100u);  // a full redraw per scroll would be thousands of bytes
  // Of the 200 line ends the first 24 move the cursor down to row 25 and the other 176 scroll. The
  // terminal must have scrolled by line feeds and not been repainted.
  EXPECT_GE(terminal.lineFeeds, 200 - kRows);

  // Without any flush, a run that scrolls a lot hands its output over as it grows.
  const long writesBefore = fake.screenWrites;
  size_t     largest      = 0;
  // Lengths run from 1 to 79, so a line does not wrap by itself and each one scrolls once. Pending
  // output is measured after each line: it may pass the 64 KiB mark by the last addition but must
  // stay under 70 KiB.
  for (int i = 0; i < 20000; ++i) {
    write(console, BoundedString(std::string(1 + i % 79, 'a' + i % 26)));
    writeLine(console, BoundedString(""));
    largest = std::max(largest, console.output.size());
  }
  EXPECT_GT(fake.screenWrites - writesBefore, 5);
  EXPECT_LT(largest, 70u * 1024);
  flush(console);
  feed(terminal);
  expectTerminalShowsModel(terminal, "after the long run");
}

TEST_F(ConsoleTest, BellIsOneBelByte) {
  goTo(console, 4, 4);
  // A bell changes neither a cell nor the cursor, so comparing screens would find nothing to send.
  // It has to reach the output all the same, and exactly once.
  write(console, BoundedString("\a"));
  flush(console);
  Vt100Terminal terminal(kColumns, kRows);
  feed(terminal);
  EXPECT_EQ(terminal.bells, 1);
  expectTerminalShowsModel(terminal, "after the bell");
}

TEST_F(ConsoleTest, TheStopsLineStandsContiguousInTheOutput) {
  struct Case {
    const char* name;
    int         column, row;
  };
  const Case cases[] = {
      {"mid-screen",                            38, 10},
      {"ending exactly in column 80",           50, 12},
      {"wrapping on row 25",                    70, 25},
      {"ending exactly in column 80 of row 25", 50, 25},
  };
  // The text is 31 bytes long. From column 50 it ends at 50 + 31 - 1 = 80, the exact edge, and
  // from column 70 it wraps.
  const BoundedString line("Runtime error 002 at 0011:002A.");
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    resetConsole(console);
    fake.memory.screen.clear();
    fed = 0;
    Vt100Terminal terminal(kColumns, kRows);
    drawPage(console, '0');
    goTo(console, test.column, test.row);
    writeLineThrough(console, line);
    feed(terminal);
    expectTerminalShowsModel(terminal, test.name);
    // A line that wraps is spread over two rows and need not be one piece in the stream. One that
    // fits must be, with CR LF right after it even when it ends in column 80, so that a search of
    // the output finds it.
    if (test.column + line.len - 1 <= kColumns) {
      EXPECT_NE(fake.memory.screen.find(std::string(line.view()) + "\r\n"), std::string::npos);
    }
  }
}

TEST_F(ConsoleTest, LeavingGivesTheWholeHeightBackBelowWhatWasShown) {
  struct Case {
    const char* name;
    bool        fullPage;
    int         terminalRows;
    int         endRow;  // of the terminal's cursor, counted from 1
  };
  // The cursor goes below the last row that shows anything, not below the model's cursor, which is
  // left on row 8. The frame ends on row 23, giving 24. The summary on row 25 gives 26 when the
  // terminal has such a row, and 25 when it has not.
  const Case cases[] = {
      {"below the frame, not at the cursor", false, 25, 24},
      {"a full screen on a taller terminal", true,  30, 26},
      {"a full screen on a 25-row terminal", true,  25, 25},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    resetConsole(console);
    fake.memory.screen.clear();
    fed = 0;
    Vt100Terminal terminal(kColumns, test.terminalRows);
    drawPage(console, '0');
    if (test.fullPage) {
      goTo(console, 1, 25);
      write(console, BoundedString("summary"));
    }
    goTo(console, 1, 8);
    flush(console);
    leaveScreen(console);
    feed(terminal);
    EXPECT_TRUE(terminal.faults.empty());
    // The first flush limited scrolling to rows 1 to 25. Leaving must undo that, or the shell on a
    // taller terminal would go on scrolling inside those rows.
    EXPECT_EQ(terminal.top, 0);
    EXPECT_EQ(terminal.bottom, test.terminalRows - 1);
    EXPECT_EQ(terminal.row + 1, test.endRow);
    EXPECT_EQ(terminal.column, 0);
  }
}

// ---- The glyphs ----

TEST(Cp437Test, EveryByteHasOneGlyphThatMapsBack) {
  // Bytes 0 and 255 are left out because they show a blank as 32 does, and a blank can map back to
  // one byte only, which is 32.
  for (int byte = 1; byte <= 254; ++byte) {
    SCOPED_TRACE(byte);
    const char* glyph = glyphUtf8(uint8_t(byte));
    ASSERT_GT(std::strlen(glyph), 0u);
    EXPECT_EQ(cp437ForCodePoint(glyphCodePoint(uint8_t(byte))), byte);
  }
  struct Case {
    uint8_t     byte;
    const char* glyph;
  };
  const Case named[] = {
      {0,   " "  },
      {1,   "☺"},
      {3,   "♥"},
      {13,  "♪"},
      {31,  "▼"},
      {32,  " "  },
      {127, "⌂"},
      {128, "Ç" },
      {138, "è" },
      {186, "║"},
      {196, "─"},
      {225, "ß" },
      {254, "■"},
      {255, " "  },
  };
  for (const Case& test : named) EXPECT_STREQ(glyphUtf8(test.byte), test.glyph) << int(test.byte);
  // A no-break space has a byte of its own, 255, apart from the ordinary space. A character
  // without a byte gives -1, which cannot be mistaken for a byte, and the control code 10 maps to
  // itself.
  EXPECT_EQ(cp437ForCodePoint(0x00A0), 255);
  EXPECT_EQ(cp437ForCodePoint(0x20AC), -1);  // €
  EXPECT_EQ(cp437ForCodePoint(0x0A), 10);
}

}  // namespace
