// The viewer in memory: rows of 72 values, one wait per row and a last one, and its stops.
#include "viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "host_memory.h"

namespace {

struct ViewerTest : ::testing::Test {
  MemoryHost memory;
  Console&   console = theConsole();

  void SetUp() override {
    setHost(memory);
    resetConsole(console);
  }

  void putValues(const std::vector<int16_t>& values, const std::string& tail = "") {
    std::string bytes;
    for (int16_t value : values) {
      bytes.push_back(static_cast<char>(value & 0xFF));
      bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
    }
    memory.putFile("macchin.dat", bytes + tail);
  }

  // The exit status of a stop, or -1 when the viewer returns.
  int run() {
    return exitStatusOf([&] { runViewer(console); });
  }

  std::string row(int number) const {
    std::string text(reinterpret_cast<const char*>(console.cells[number - 1]), kColumns);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

// Every wait echoes the letter typed before its Enter, so the letters on the screen tell
// which waits took place and where; the letters after the last wait are never shown.
constexpr const char* kLetteredEnters = "A\rB\rC\rD\rE\r";

TEST_F(ViewerTest, RowsOf72ValuesWithAWaitAfterEachAndOneAtTheEnd) {
  struct Case {
    const char*              what;
    int                      count;
    std::vector<std::string> rows;
  };
  const std::string digits72 = [] {
    std::string digits;
    for (int i = 0; i < 72; ++i) digits += (i % 3 == 0) ? '1' : '0';
    return digits;
  }();
  const Case cases[] = {
      {"empty file", 0,   {"A", ""}                                },
      {"one value",  1,   {"1A", "B", ""}                          },
      {"one row",    72,  {digits72 + "A", "B", ""}                },
      {"73 values",  73,  {digits72 + "A", "1B", "C", ""}          },
      {"two rows",   144, {digits72 + "A", digits72 + "B", "C", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetConsole(console);
    std::vector<int16_t> values;
    for (int i = 0; i < c.count; ++i) values.push_back(i % 3 == 0 ? 1 : 0);
    putValues(values);
    memory.setKeys(kLetteredEnters);
    EXPECT_EQ(run(), -1);
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(row(static_cast<int>(i) + 1), c.rows[i]);
  }
}

TEST_F(ViewerTest, OtherValuesAreShownWithTheirSignAndNothingBetween) {
  putValues({-16, 53, 0, -32768, 207, 1});
  memory.setKeys(kLetteredEnters);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(row(1), "-16530-327682071A");
  EXPECT_EQ(row(2), "B");
}

TEST_F(ViewerTest, LongValuesRunOnPastColumn80) {
  putValues(std::vector<int16_t>(30, -16));  // 90 characters in one row of values
  memory.setKeys(kLetteredEnters);
  EXPECT_EQ(run(), -1);
  std::string shown;
  for (int i = 0; i < 30; ++i) shown += "-16";
  EXPECT_EQ(row(1), shown.substr(0, 80));
  EXPECT_EQ(row(2), shown.substr(80) + "A");
  EXPECT_EQ(row(3), "B");
}

TEST_F(ViewerTest, ARowLongerThanOneTextStaysInOrder) {
  // 72 values of six characters: 432 characters, more than a text holds, so written in parts.
  std::vector<int16_t> values(72, -32768);
  values[40] = 5;
  putValues(values);
  memory.setKeys(kLetteredEnters);
  EXPECT_EQ(run(), -1);
  std::string shown;
  for (int16_t value : values) shown += std::to_string(value);
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(row(r), shown.substr(80 * (r - 1), 80)) << r;
  EXPECT_EQ(row(6), shown.substr(400) + "A");
}

TEST_F(ViewerTest, AnOddLengthStopsWith100InTheMiddleOfItsRow) {
  std::vector<int16_t> values(75, 1);
  putValues(values, "\x01");
  memory.setKeys(kLetteredEnters);
  EXPECT_EQ(run(), 100);
  EXPECT_EQ(row(1), std::string(72, '1') + "A");
  // The stop line starts at the cursor, behind the values of the broken row.
  EXPECT_EQ(row(2).rfind("111Runtime error 100 at 0020:", 0), 0u) << row(2);
}

TEST_F(ViewerTest, OneByteShowsNothingAndStops) {
  memory.putFile("macchin.dat", "\x01");
  EXPECT_EQ(run(), 100);
  EXPECT_EQ(row(1).rfind("Runtime error 100 at 0020:", 0), 0u) << row(1);
}

TEST_F(ViewerTest, AMissingOrRefusedFileStopsOnTheClearedScreen) {
  for (int i = 1; i <= kRows; ++i) {
    goTo(console, 1, i);
    write(console, BoundedString("old"));
  }
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(row(1).rfind("Runtime error 002 at 0020:", 0), 0u) << row(1);
  EXPECT_EQ(row(2), "");

  memory.putFile("macchin.dat", std::string(4, '\0'));
  memory.failOpen("macchin.dat", 5);
  resetConsole(console);
  EXPECT_EQ(run(), 5);
  EXPECT_EQ(row(1).rfind("Runtime error 005 at 0020:", 0), 0u) << row(1);
}

}  // namespace
