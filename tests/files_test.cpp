// Text and record files in memory: line ends, cutting, 1Ah, buffers, stops and their codes.
#include "files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "console.h"
#include "fatal.h"
#include "host.h"
#include "host_memory.h"
#include "host_posix.h"

namespace {

// The places are told apart by their digits, so a stop line on the screen shows which call's place
// was reported. kReadPlace, for example, must appear as 00AB:0C0D.
constexpr Place kReadPlace{0x00AB, 0x0C0D};
constexpr Place kWritePlace{0x0016, 0x0042};
constexpr Place kOtherPlace{0x0010, 0x0001};

// GoogleTest builds a new fixture for each test, so files, capacity limits and failing opens set
// in one test are gone in the next. The static readers, writers and record files inside the tests
// are not part of it and keep their state until the program ends.
struct FilesTest : ::testing::Test {
  MemoryHost memory;

  // setHost and theConsole() reach state outside the fixture, so both are set again before each
  // test body runs.
  void SetUp() override {
    setHost(memory);
    resetConsole(theConsole());
  }

  // The exit status of a stop inside action, or -1 when it returns.
  static int stopStatus(const std::function<void()>& action) { return exitStatusOf(action); }

  // A substring search over the whole screen: text left by an earlier stop in the same test still
  // matches, so each check needs text that only its own stop can have written.
  bool screenShows(const std::string& text) const {
    return memory.screen.find(text) != std::string::npos;
  }

  // Puts the bytes into the memory host under one fixed name and reads them back until atEnd.
  // Capacity is the longest line kept; readLine cuts what goes beyond it.
  std::vector<std::string> readAllLines(const std::string& bytes, int capacity) {
    memory.putFile("vessanto.txt", bytes);
    static TextReader reader;
    openForReading(reader, "a:\\vessanto.txt", kReadPlace);
    std::vector<std::string> lines;
    BoundedString            line(capacity);
    // The limit ends the loop should atEnd stay false for good. It lies well above the 20000 lines
    // of the largest input here.
    while (!atEnd(reader, kReadPlace) && lines.size() < 100000) {
      readLine(reader, line, kReadPlace);
      // Each line is copied into its own string because the next readLine overwrites the one
      // buffer.
      lines.emplace_back(line.view());
    }
    return lines;
  }
};

using Lines = std::vector<std::string>;

TEST_F(FilesTest, LinesEndAtCrOrCrLfAndTheTextAt1AhOrTheEnd) {
  struct Case {
    const char* what;
    std::string bytes;
    int         capacity;
    Lines       expected;
  };
  // The lengths are given because a string built from a bare literal would end at the NUL. Six
  // bytes go in and four come out, without the CR LF.
  const std::string withNul("A\0\tB\r\n", 6), nulLine("A\0\tB", 4);

  // Only a CR ends a line, and one LF right after it goes with it. In "AB\r\n\nCD" the second LF
  // is therefore text and gives "\nCD", while "AB\r\r\nCD" has an empty line between its two CRs.
  // A 1Ah ends the text even in the part of a line being cut: "ABCD\032EF\r\nGH" at capacity 2
  // gives "AB", and GH is not reached.
  const Case cases[] = {
      {"CR LF",                   "AB\r\nCD\r\n",       8, {"AB", "CD"}    },
      {"CR alone",                "AB\rCD",             8, {"AB", "CD"}    },
      {"CR CR LF",                "AB\r\r\nCD",         8, {"AB", "", "CD"}},
      {"CR LF LF",                "AB\r\n\nCD",         8, {"AB", "\nCD"}  },
      {"1Ah inside",              "AB\r\nC\032D\r\nEF", 8, {"AB", "C"}     },
      {"1Ah after a line",        "AB\r\n\032CD",       8, {"AB"}          },
      {"1Ah at the start",        "\032AB\r\n",         8, {}              },
      {"empty file",              "",                   8, {}              },
      {"exactly N",               "ABCD\r\nEF\r\n",     4, {"ABCD", "EF"}  },
      {"more than N",             "ABCDEFG\r\nHI",      4, {"ABCD", "HI"}  },
      {"more than N, CR alone",   "ABCDEFG\rHI",        4, {"ABCD", "HI"}  },
      {"rest cut, 1Ah in it",     "ABCD\032EF\r\nGH",   2, {"AB"}          },
      {"LF-only lines",           "AB\nCD\nEF\n",       8, {"AB\nCD\nEF"}  },
      {"LF-only, shorter than N", "AB\nCD\n",           8, {"AB\nCD\n"}    },
      {"last line without CR LF", "AB\r\nCD",           8, {"AB", "CD"}    },
      {"empty lines",             "\r\n\r\n",           8, {"", ""}        },
      {"CR at the very end",      "AB\r",               8, {"AB"}          },
      {"NUL and tab are bytes",   withNul,              8, {nulLine}       },
      {"bytes above 127",         "\xC4\xBA\x8A\r\n",   8, {"\xC4\xBA\x8A"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readAllLines(c.bytes, c.capacity), c.expected) << c.what;
  }
}

TEST_F(FilesTest, AtEndDoesNotMoveAndAnEndedTextGivesEmptyLines) {
  memory.putFile("vessanto.txt", "AB\r\nCD");
  static TextReader reader;
  openForReading(reader, "a:\\vessanto.txt", kReadPlace);
  EXPECT_FALSE(atEnd(reader, kReadPlace));
  // Asked twice on purpose: if atEnd used up the byte it looks at, the first line read below would
  // lack its start.
  EXPECT_FALSE(atEnd(reader, kReadPlace));
  BoundedString line(8);
  readLine(reader, line, kReadPlace);
  EXPECT_EQ(line.view(), "AB");
  readLine(reader, line, kReadPlace);
  EXPECT_EQ(line.view(), "CD");
  EXPECT_TRUE(atEnd(reader, kReadPlace));
  // The line still holds "CD" from the read before, so a length of 0 shows that reading past the
  // end empties it instead of leaving old text.
  readLine(reader, line, kReadPlace);
  EXPECT_EQ(line.len, 0);
}

TEST_F(FilesTest, LinesAcrossTheReadBuffersEdges) {
  // 11-byte lines put the buffer edges at different places in a line; one CR LF pair is split.
  std::string bytes;
  Lines       expected;
  for (int i = 0; i < 20000; ++i) {
    // Nine digits plus CR LF make 11 bytes. With a buffer of 65536 bytes the first edge comes
    // after 5957 whole lines and 9 digits, so the next buffer starts with a CR; the following
    // edges come after 7 and 5 digits of a line.
    const std::string line = std::to_string(100000000 + i);
    bytes += line + "\r\n";
    expected.push_back(line);
  }
  EXPECT_EQ(readAllLines(bytes, 255), expected);

  const std::string longLine(65535, 'x');  // its CR is the buffer's last byte, the LF the next
  // The reader must remember across the refill that a CR has just ended the line. Otherwise the LF
  // at the start of the second buffer would be taken as text, and the next line would be "\nNEXT".
  EXPECT_EQ(readAllLines(longLine + "\r\nNEXT\r\n", 255), (Lines{std::string(255, 'x'), "NEXT"}));
  // Here y fills the last byte of the first buffer and the 1Ah opens the second. It is met while
  // the rest of the long line is being skipped and must still end the text, so z does not become a
  // line.
  EXPECT_EQ(readAllLines(longLine + "y\032z", 255), (Lines{std::string(255, 'x')}));
}

TEST_F(FilesTest, AMissingFileStopsWithCode2AndThePlace) {
  static TextReader reader;
  // No file was put into this test's host, so the open itself fails. The reader is static so that
  // a lambda without captures can use it.
  EXPECT_EQ(stopStatus([] { openForReading(reader, "a:\\vessanto.txt", kReadPlace); }), 2);
  EXPECT_TRUE(screenShows("Runtime error 002 at 00AB:0C0D.\r\n")) << memory.screen;
}

TEST_F(FilesTest, TheHostsOpenCodeIsPassedOn) {
  memory.putFile("vessanto.txt", "AB\r\n");
  // The file exists, so 152 can only be the code the host was told to give; the reader must not
  // turn it into the 2 of a missing file.
  memory.failOpen("vessanto.txt", 152);
  static TextReader reader;
  EXPECT_EQ(stopStatus([] { openForReading(reader, "a:\\vessanto.txt", kReadPlace); }), 152);
  EXPECT_TRUE(screenShows("Runtime error 152 at 00AB:0C0D."));
}

TEST_F(FilesTest, FilesUsedInTheWrongStateStop) {
  struct Case {
    const char*           what;
    std::function<void()> action;
    int                   code;
  };
  // None of these objects is opened anywhere in the test, so each action meets a file in its
  // initial state. The code depends on the operation: 104 for reading text, 105 for writing a
  // line, 103 for closing and for the record file calls.
  static TextReader    reader;
  static TextWriter    writer;
  static RecordFile    records;
  static BoundedString line(8);

  const Case cases[] = {
      {"readLine, reader not open",   [] { readLine(reader, line, kReadPlace); },  104},
      {"atEnd, reader not open",      [] { atEnd(reader, kReadPlace); },           104},
      {"writeLine, writer not open",  [] { writeLine(writer, line, kReadPlace); }, 105},
      {"close, writer not open",      [] { close(writer, kReadPlace); },           103},
      {"writeRecord, not open",       [] { writeRecord(records, 1, kReadPlace); }, 103},
      {"readRecord, not open",        [] { readRecord(records, kReadPlace); },     103},
      {"atEnd, record file not open", [] { atEnd(records, kReadPlace); },          103},
      {"close, record file not open", [] { close(records, kReadPlace); },          103},
  };
  for (const Case& c : cases) EXPECT_EQ(stopStatus(c.action), c.code) << c.what;
}

TEST_F(FilesTest, TheWriterEndsLinesWithCrLfAndNeverAdds1Ah) {
  memory.putFile("listing.txt", "an older listing");
  static TextWriter writer;
  createForWriting(writer, "a:\\listing.txt", kWritePlace);
  // Creating empties the old file at once, before anything is written or closed.
  EXPECT_EQ(memory.fileBytes("listing.txt"), "");
  writeLine(writer, BoundedString("AB"), kWritePlace);
  writeLine(writer, BoundedString(""), kWritePlace);
  // The literal is split because a hex escape takes in every hex digit that follows: in one piece,
  // C and D would become part of the \xC4 escape.
  writeLine(writer,
            BoundedString("\xC4"
                          "CD"),
            kWritePlace);
  close(writer, kWritePlace);
  EXPECT_EQ(memory.fileBytes("listing.txt"),
            "AB\r\n\r\n\xC4"
            "CD\r\n");
  EXPECT_EQ(memory.openHandles(), 0);

  // A closed writer can be created again. Closing it without a line must leave an empty file, not
  // a missing one and not one holding a 1Ah.
  createForWriting(writer, "a:\\listing.txt", kWritePlace);
  close(writer, kWritePlace);
  EXPECT_TRUE(memory.hasFile("listing.txt"));
  EXPECT_EQ(memory.fileBytes("listing.txt"), "");
}

TEST_F(FilesTest, TheWritersBufferGoesOutWhenFullAndIsLostAtAStop) {
  static TextWriter writer;
  createForWriting(writer, "a:\\listing.txt", kWritePlace);
  const BoundedString line(std::string(58, 'L'));  // 60 bytes a line with its CR LF
  std::string         written;
  for (int i = 0; i < 1200; ++i) {  // 72000 bytes: one full buffer and some more
    writeLine(writer, line, kWritePlace);
    written += std::string(58, 'L') + "\r\n";
  }
  static TextReader reader;
  // The stop comes from another file while the writer is still open. Of the 72000 bytes, 65536
  // went out when the buffer filled and the other 6464 are lost. The file thus ends 16 bytes into
  // the 1093rd line, since 1092 lines take 65520.
  EXPECT_EQ(stopStatus([] { openForReading(reader, "a:\\vessanto.txt", kReadPlace); }), 2);
  EXPECT_EQ(memory.fileBytes("listing.txt"), written.substr(0, 65536));
}

TEST_F(FilesTest, AFullDiskStopsTheWriterWith101) {
  memory.limitCapacity("listing.txt", 4);
  static TextWriter writer;
  createForWriting(writer, "a:\\listing.txt", kWritePlace);
  // The 7 bytes with CR LF stay in the buffer, so this call returns although only 4 would fit on
  // the disk. The failure shows first at close, which is why the stop must carry the place given
  // to close.
  writeLine(writer, BoundedString("short"), kWritePlace);
  EXPECT_EQ(stopStatus([] { close(writer, kOtherPlace); }), 101);
  EXPECT_TRUE(screenShows("Runtime error 101 at 0010:0001."));
  EXPECT_EQ(memory.fileBytes("listing.txt"), "shor");

  memory.limitCapacity("listing.txt", 100);
  createForWriting(writer, "a:\\listing.txt", kWritePlace);
  // Each line takes 202 bytes, so the 65536-byte buffer overflows during the 325th line. This time
  // the stop comes out of writeLine and carries its place, with the 100 bytes that fit kept in the
  // file.
  const BoundedString line(std::string(200, 'L'));
  EXPECT_EQ(stopStatus([&] {
              for (int i = 0; i < 1000; ++i) writeLine(writer, line, kWritePlace);
            }),
            101);
  EXPECT_TRUE(screenShows("Runtime error 101 at 0016:0042."));
  EXPECT_EQ(memory.fileBytes("listing.txt").size(), 100u);
}

TEST_F(FilesTest, RecordsAreLittleEndianSignedIntegers) {
  static RecordFile file;
  createRecordFile(file, "a:\\macchin.dat", kWritePlace);
  EXPECT_TRUE(atEnd(file, kWritePlace));
  // The values cover zero, both signs and both ends of the 16-bit range. The low byte comes first:
  // -16 is stored as F0 FF, 207 as CF 00 and -32768 as 00 80.
  const int16_t values[] = {0, 1, -16, 207, -48, -32768, 32767};
  for (int16_t value : values) writeRecord(file, value, kWritePlace);
  close(file, kWritePlace);
  EXPECT_EQ(memory.fileBytes("macchin.dat"),
            std::string("\x00\x00\x01\x00\xF0\xFF\xCF\x00\xD0\xFF\x00\x80\xFF\x7F", 14));

  openRecordFile(file, "a:\\macchin.dat", kReadPlace);
  for (int16_t value : values) {
    ASSERT_FALSE(atEnd(file, kReadPlace));
    EXPECT_EQ(readRecord(file, kReadPlace), value);
  }
  EXPECT_TRUE(atEnd(file, kReadPlace));
}

TEST_F(FilesTest, RecordsWrittenInGroupsAreTheRecordsWrittenOneByOne) {
  // Groups of 24 do not divide a batch: some groups are cut by a batch's end.
  static RecordFile file;
  createRecordFile(file, "a:\\macchin.dat", kWritePlace);
  std::string expected;
  int16_t     group[24];
  for (int g = 0; g < 1000; ++g) {
    // Counts run through 8, 16 and 24, and every fourth group is empty: g = 1 gives 16, g = 3
    // gives 0. An empty group must add nothing to the file.
    const int count = g % 4 == 3 ? 0 : 8 * (1 + g % 3);
    for (int i = 0; i < count; ++i) {
      // All values fit in 16 bits, from -300 up to 30661 at g = 998 and i = 23. The array is
      // filled anew for each group, so writeRecords must be done with it when it returns.
      group[i] = static_cast<int16_t>(g * 31 + i - 300);
      // The expected bytes are built by hand, low byte first, so they do not depend on the writer
      // under test: -300 gives D4 FE.
      expected += static_cast<char>(group[i] & 0xFF);
      expected += static_cast<char>((group[i] >> 8) & 0xFF);
    }
    writeRecords(file, group, count, kWritePlace);
  }
  close(file, kWritePlace);
  EXPECT_EQ(memory.fileBytes("macchin.dat"), expected);
}

TEST_F(FilesTest, RecordFilesOf0And3And4Bytes) {
  static RecordFile file;
  memory.putFile("macchin.dat", "");
  openRecordFile(file, "a:\\macchin.dat", kReadPlace);
  EXPECT_TRUE(atEnd(file, kReadPlace));

  memory.putFile("macchin.dat", std::string("\x01\x00\xF0\xFF", 4));
  openRecordFile(file, "a:\\macchin.dat", kReadPlace);
  EXPECT_EQ(readRecord(file, kReadPlace), 1);
  EXPECT_FALSE(atEnd(file, kReadPlace));
  EXPECT_EQ(readRecord(file, kReadPlace), -16);
  EXPECT_TRUE(atEnd(file, kReadPlace));

  memory.putFile("macchin.dat", std::string("\x01\x00\x07", 3));
  openRecordFile(file, "a:\\macchin.dat", kReadPlace);
  EXPECT_EQ(readRecord(file, kReadPlace), 1);
  // One byte is left after the first record. That is enough for atEnd to say false, but not for a
  // record of two bytes, so the read that follows stops with 100.
  EXPECT_FALSE(atEnd(file, kReadPlace));
  EXPECT_EQ(stopStatus([] { readRecord(file, kReadPlace); }), 100);
  EXPECT_TRUE(screenShows("Runtime error 100 at 00AB:0C0D."));
}

TEST_F(FilesTest, ManyRecordsReadBackAndAnOddTailStopsWith100) {
  std::string bytes;
  // Record i holds the value i, so a skipped or repeated record shows as a mismatch. The largest,
  // 19999, is 4E1F in hex and stays positive as a signed record.
  for (int i = 0; i < 20000; ++i) {
    bytes.push_back(static_cast<char>(i & 0xFF));
    bytes.push_back(static_cast<char>(i >> 8));
  }
  memory.putFile("macchin.dat", bytes + "\x05");
  static RecordFile file;
  openRecordFile(file, "a:\\macchin.dat", kReadPlace);
  int count = 0;
  EXPECT_EQ(stopStatus([&] {
              while (!atEnd(file, kReadPlace)) {
                // A failed ASSERT only leaves the lambda. stopStatus then gives -1 instead of 100,
                // so the outer check fails too.
                ASSERT_EQ(readRecord(file, kReadPlace), count);
                ++count;
              }
            }),
            100);
  EXPECT_EQ(count, 20000);
}

TEST_F(FilesTest, AReadOnlyBitFileIsRefusedToTheViewer) {
  memory.putFile("macchin.dat", "");
  // The file is there and empty, so the 5 can come only from the refused open and must reach the
  // stop line unchanged.
  memory.failOpen("macchin.dat", 5);
  static RecordFile file;
  EXPECT_EQ(stopStatus([] { openRecordFile(file, "a:\\macchin.dat", kReadPlace); }), 5);
  EXPECT_TRUE(screenShows("Runtime error 005 at 00AB:0C0D."));
}

TEST_F(FilesTest, AFullDiskStopsWith101AndKeepsTheRecordsThatFit) {
  memory.limitCapacity("macchin.dat", 1000);
  static RecordFile file;
  createRecordFile(file, "a:\\macchin.dat", kWritePlace);
  int written = 0;
  EXPECT_EQ(stopStatus([&] {
              // Records are gathered in batches, so the write that stops may come well after the
              // one that passed the limit. The counter lives outside the lambda so that it can
              // still be read after the stop.
              for (; written < 20000; ++written) writeRecord(file, 1, kWritePlace);
            }),
            101);
  EXPECT_TRUE(screenShows("Runtime error 101 at 0016:0042."));
  EXPECT_LT(written, 20000);
  std::string expected;
  // The limit of 1000 bytes holds exactly 500 records of two bytes; what fits of a failing batch
  // is kept.
  for (int i = 0; i < 500; ++i) expected += std::string("\x01\x00", 2);
  EXPECT_EQ(memory.fileBytes("macchin.dat"), expected);
}

TEST_F(FilesTest, AFullDiskFoundAtCloseStopsThere) {
  memory.limitCapacity("macchin.dat", 6);
  static RecordFile file;
  createRecordFile(file, "a:\\macchin.dat", kWritePlace);
  // Ten records are 20 bytes and stay in the batch, so close is the first call to meet the 6-byte
  // limit. Three records fit, and the place reported is the one given to close.
  for (int i = 0; i < 10; ++i) writeRecord(file, -16, kWritePlace);
  EXPECT_EQ(stopStatus([] { close(file, kOtherPlace); }), 101);
  EXPECT_TRUE(screenShows("Runtime error 101 at 0010:0001."));
  EXPECT_EQ(memory.fileBytes("macchin.dat"), std::string("\xF0\xFF\xF0\xFF\xF0\xFF"));
}

TEST_F(FilesTest, AStopKeepsEveryRecordWrittenButNoTextBuffer) {
  static RecordFile records;
  static TextWriter listing;
  createRecordFile(records, "a:\\macchin.dat", kWritePlace);
  createForWriting(listing, "a:\\listing.txt", kWritePlace);
  writeRecord(records, 1, kWritePlace);
  writeRecord(records, 0, kWritePlace);
  writeRecord(records, -16, kWritePlace);
  writeLine(listing, BoundedString("lost"), kWritePlace);
  static TextReader reader;
  // Neither open file takes part in this stop. The stop itself must write out the three waiting
  // records, while the listing's buffered line is dropped and its file stays empty as created.
  EXPECT_EQ(stopStatus([] { openForReading(reader, "a:\\dicotomi.txt", kOtherPlace); }), 2);
  EXPECT_EQ(memory.fileBytes("macchin.dat"), std::string("\x01\x00\x00\x00\xF0\xFF", 6));
  EXPECT_EQ(memory.fileBytes("listing.txt"), "");
}

TEST_F(FilesTest, AStopWhoseRecordsNoLongerFitStillStopsWithItsOwnCode) {
  memory.limitCapacity("macchin.dat", 2);
  static RecordFile records;
  createRecordFile(records, "a:\\macchin.dat", kWritePlace);
  // Five records wait in the batch but only one fits in 2 bytes. Writing them out during the stop
  // therefore meets a full disk, and that must not replace the code 2 and the place of the stop
  // already under way.
  for (int i = 0; i < 5; ++i) writeRecord(records, 1, kWritePlace);
  static TextReader reader;
  EXPECT_EQ(stopStatus([] { openForReading(reader, "a:\\vessanto.txt", kOtherPlace); }), 2);
  EXPECT_TRUE(screenShows("Runtime error 002 at 0010:0001."));
  EXPECT_EQ(memory.fileBytes("macchin.dat"), std::string("\x01\x00", 2));
}

TEST_F(FilesTest, TheInterruptKeepsRecordsAndDropsKeys) {
  memory.setKeys("typed ahead\n");
  static RecordFile records;
  createRecordFile(records, "a:\\macchin.dat", kWritePlace);
  writeRecord(records, 1, kWritePlace);
  // An interrupt ends with status 255 and shows ^C without a runtime error line, yet it writes out
  // waiting records as other stops do.
  EXPECT_EQ(stopStatus([] { interruptStop(); }), 255);
  EXPECT_TRUE(memory.keysDiscarded);
  EXPECT_TRUE(screenShows("^C\r\n"));
  EXPECT_FALSE(screenShows("Runtime error"));
  EXPECT_EQ(memory.fileBytes("macchin.dat"), std::string("\x01\x00", 2));
  // The keys set at the start were not read by anyone, so reaching the end of input here shows
  // that the stop threw them away.
  EXPECT_EQ(memory.readKeyByte(-1), kEndOfInput);
}

TEST_F(FilesTest, TheStopLineWritesCodeAndPlaceInFixedWidths) {
  struct Case {
    int         code;
    Place       place;
    const char* line;
  };
  const Case cases[] = {
      {2,   {0x0010, 0x002A}, "Runtime error 002 at 0010:002A.\r\n"},
      {101, {0x0016, 0xFFFF}, "Runtime error 101 at 0016:FFFF.\r\n"},
      {203, {0x0012, 0x0000}, "Runtime error 203 at 0012:0000.\r\n"},
      {1,   {0xABCD, 0x00EF}, "Runtime error 001 at ABCD:00EF.\r\n"},
  };
  for (const Case& c : cases) {
    // The screen is emptied so that a line from an earlier case cannot satisfy this one. Codes
    // take three decimal digits and both halves of the place four upper-case hex digits, padded
    // with zeros.
    memory.screen.clear();
    EXPECT_EQ(stopStatus([&] { fatalIoStop(c.code, c.place); }), c.code);
    EXPECT_TRUE(screenShows(c.line)) << memory.screen;
  }
}

TEST(CodeForErrno, NamedConditionsAndEverythingElse) {
  struct Case {
    int        errnoValue;
    FileAccess access;
    int        code;
  };
  // ENOENT is the one value listed whose code changes with the access: 2 when an existing file is
  // opened, 3 when one is created, since then it is a directory on the path that is missing.
  // Values without a code of their own, even 9999, give kOtherFailure.
  const Case cases[] = {
      {ENOENT,       FileAccess::readExisting,    2            },
      {ENOENT,       FileAccess::openReadWrite,   2            },
      {ENOENT,       FileAccess::createForWrite,  3            },
      {ENOENT,       FileAccess::createReadWrite, 3            },
      {ENOTDIR,      FileAccess::readExisting,    3            },
      {ENOTDIR,      FileAccess::createForWrite,  3            },
      {EMFILE,       FileAccess::readExisting,    4            },
      {ENFILE,       FileAccess::createReadWrite, 4            },
      {EACCES,       FileAccess::openReadWrite,   5            },
      {EPERM,        FileAccess::createForWrite,  5            },
      {EISDIR,       FileAccess::readExisting,    5            },
      {EROFS,        FileAccess::createReadWrite, 150          },
      {ENXIO,        FileAccess::createForWrite,  152          },
      {ENODEV,       FileAccess::readExisting,    152          },
      {ENOMEDIUM,    FileAccess::readExisting,    152          },
      {ENOSPC,       FileAccess::createForWrite,  101          },
      {EDQUOT,       FileAccess::createReadWrite, 101          },
      {EFBIG,        FileAccess::createReadWrite, 101          },
      {EIO,          FileAccess::readExisting,    162          },
      {EINVAL,       FileAccess::readExisting,    kOtherFailure},
      {ELOOP,        FileAccess::readExisting,    kOtherFailure},
      {ENAMETOOLONG, FileAccess::createForWrite,  kOtherFailure},
      {EBADF,        FileAccess::readExisting,    kOtherFailure},
      {9999,         FileAccess::readExisting,    kOtherFailure},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codeForErrno(c.errnoValue, c.access), c.code) << "errno " << c.errnoValue;
  }
}

TEST(MemoryHostAllocation, TheBudgetRunsOutAndBlocksAreFreed) {
  MemoryHost memory;
  // The budget counts blocks, not bytes: two calls succeed and the third gets a null pointer.
  memory.limitAllocations(2);
  void* first  = memory.allocate(16);
  void* second = memory.allocate(16);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(memory.allocate(16), nullptr);
  memory.release(first);
  EXPECT_EQ(memory.liveAllocations(), 1u);  // the destructor frees the other
}

}  // namespace
