// The way out in memory: an option's stops on standard error only, and held records handed
// over once.
#include "way_out.h"

#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "fatal.h"
#include "files.h"
#include "host_memory.h"

namespace {

constexpr uint16_t kUnit = 0x00F0;

struct WayOutTest : ::testing::Test {
  MemoryHost memory;

  WayOutTest() {
    setHost(memory);
    resetConsole(theConsole());
  }
};

TEST_F(WayOutTest, AnOptionsStopIsOneLineOnStandardErrorAndNoScreen) {
  const struct {
    int         code;
    const char* line;
  } cases[] = {
      {2,   "vedibit --bytes: the file does not exist (status 2)\n"},
      {203, "vedibit --bytes: no memory is left (status 203)\n"    },
      {77,  "vedibit --bytes: the system failed (status 77)\n"     },
  };
  for (const auto& each : cases) {
    memory.errors.clear();
    setHost(memory);  // a fresh start: no way out begun, no mode
    leavePlainly("vedibit --bytes");
    write(theConsole(), BoundedString("drawn"));
    EXPECT_EQ(exitStatusOf([&] { fatalIoStop(each.code, HERE); }), each.code);
    EXPECT_EQ(memory.errors, each.line);
    EXPECT_EQ(memory.screen, "");
  }
}

TEST_F(WayOutTest, HeldRecordsReachTheFileOnceWhateverStopsTheRun) {
  static RecordFile bitFile;
  createRecordFile(bitFile, "a:\\macchin.dat", HERE);
  writeRecord(bitFile, 1, HERE);
  writeRecord(bitFile, 0, HERE);
  EXPECT_EQ(memory.fileBytes("macchin.dat"), "");  // held
  EXPECT_EQ(exitStatusOf([] { fatalIoStop(2, HERE); }), 2);
  const std::string once("\1\0\0\0", 4);
  EXPECT_EQ(memory.fileBytes("macchin.dat"), once);
  Place ignored{};
  EXPECT_EQ(handOverEverythingHeld(ignored), 0);  // nothing is left to hand over again
  EXPECT_EQ(memory.fileBytes("macchin.dat"), once);
}

}  // namespace
