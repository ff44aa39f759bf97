// The real host's files in a scratch working directory: names, letter case, refusals, codes.
#include "host_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs the host's file calls on real files in a fresh temporary directory. SetUp makes that
// directory current, and TearDown leaves it and deletes it. A test plants files with plain system
// calls, goes through the host with names such as "a:\macchin.dat", and then compares the returned
// code, the bytes or the directory's own listing. The working directory belongs to the whole
// process, so two of these tests must not run at once in one process.
struct PosixFilesTest : ::testing::Test {
  char        previous[PATH_MAX] = {};
  std::string scratch;
  Host&       files = posixHost();

  void SetUp() override {
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // mkdtemp writes the chosen name over the six X's, so the pattern must be a writable array,
    // and scratch takes it only after success.
    char pattern[] = "/tmp/host_posix_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch = pattern;
    ASSERT_EQ(chdir(scratch.c_str()), 0);
  }

  void TearDown() override {
    // Leaving comes before deleting. The path from getcwd is absolute, so this works even from a
    // directory that a test has removed; if it fails, the assertion returns before the rm.
    ASSERT_EQ(chdir(previous), 0);
    std::string command = "rm -rf '" + scratch + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  // Bypasses the host, so the name keeps its exact letter case and an old file of that name is
  // emptied. ASSERT needs a void function and leaves only put: the calling test goes on after a
  // failure.
  static void put(const std::string& name, const std::string& bytes) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }

  static std::vector<std::string> names() {
    std::vector<std::string> found;
    DIR*                     directory = opendir(".");
    while (const dirent* entry = readdir(directory)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") found.push_back(name);
    }
    closedir(directory);
    // readdir gives names in no fixed order; sorting makes the list comparable.
    std::sort(found.begin(), found.end());
    return found;
  }

  // Makes a single read, so it suits files of up to 4096 bytes. The checks are EXPECT because
  // ASSERT cannot stand in a function that returns a value.
  std::string readAll(std::string_view fixedName) {
    int handle = -1;
    EXPECT_EQ(files.openFile(fixedName, FileAccess::readExisting, handle), 0);
    std::string bytes(4096, '\0');
    size_t      got = 0;
    EXPECT_EQ(files.readFile(handle, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), got),
              0);
    EXPECT_EQ(files.closeFile(handle), 0);
    bytes.resize(got);
    return bytes;
  }

  // Gives only the code of an open. A successful open is closed at once, so it holds nothing
  // afterwards, but a creating access has still made or emptied the file.
  int openCode(std::string_view fixedName, FileAccess access) {
    int       handle = -1;
    const int code   = files.openFile(fixedName, access, handle);
    if (code == 0) files.closeFile(handle);
    return code;
  }
};

TEST_F(PosixFilesTest, DriveANamesAreWorkingDirectoryNames) {
  EXPECT_EQ(hostPathFor("a:\\vessanto.txt"), "vessanto.txt");
  // No such file exists yet, so this is the plain rule: the drive prefix goes and the letters
  // become lower case.
  EXPECT_EQ(hostPathFor("A:\\MACCHIN.DAT"), "macchin.dat");
  put("vessanto.txt", "AB\r\n");
  EXPECT_EQ(readAll("a:\\vessanto.txt"), "AB\r\n");
}

TEST_F(PosixFilesTest, ANameInOtherLetterCaseIsFoundWhenTheLowerCaseOneIsMissing) {
  put("VESSANTO.TXT", "upper");
  EXPECT_EQ(hostPathFor("a:\\vessanto.txt"), "VESSANTO.TXT");
  EXPECT_EQ(readAll("a:\\vessanto.txt"), "upper");

  // With both spellings present the lower-case one wins. This needs a file system that tells
  // letter case apart; otherwise put would overwrite the single file under its upper-case name.
  put("vessanto.txt", "lower");
  EXPECT_EQ(hostPathFor("a:\\vessanto.txt"), "vessanto.txt");
  EXPECT_EQ(readAll("a:\\vessanto.txt"), "lower");
}

TEST_F(PosixFilesTest, ACreateReplacesACaseVariantInPlace) {
  for (FileAccess access : {FileAccess::createReadWrite, FileAccess::createForWrite}) {
    // The old text has 17 bytes and only two are written below, so a create that did not empty the
    // file would show the other 15 in readAll.
    put("MacChin.Dat", "an older bit file");
    int handle = -1;
    ASSERT_EQ(files.openFile("a:\\macchin.dat", access, handle), 0);
    const uint8_t bytes[] = {1, 0};
    EXPECT_EQ(files.writeFile(handle, bytes, sizeof bytes), 0);
    EXPECT_EQ(files.closeFile(handle), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"MacChin.Dat"});
    // The length is given because a string made from the literal alone would end before the zero
    // byte.
    EXPECT_EQ(readAll("a:\\macchin.dat"), std::string("\x01\x00", 2));
    ASSERT_EQ(unlink("MacChin.Dat"), 0);
  }
}

TEST_F(PosixFilesTest, ANewFileGetsTheLowerCaseName) {
  int handle = -1;
  ASSERT_EQ(files.openFile("a:\\listing.txt", FileAccess::createForWrite, handle), 0);
  const uint8_t line[] = {'A', 13, 10};
  EXPECT_EQ(files.writeFile(handle, line, sizeof line), 0);
  // The size is asked while the file is still open and must already count the three bytes just
  // written; starting from -1 shows up a call that sets nothing.
  int64_t size = -1;
  EXPECT_EQ(files.fileSize(handle, size), 0);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(files.closeFile(handle), 0);
  EXPECT_EQ(names(), std::vector<std::string>{"listing.txt"});
}

TEST_F(PosixFilesTest, RefusalsAndTheirCodes) {
  ASSERT_EQ(mkdir("dicotomi.txt", 0755), 0);
  // No process here opens the other end of these FIFOs, so an open that waited for one would hang
  // the test instead of giving a code.
  ASSERT_EQ(mkfifo("vessanto.txt", 0644), 0);
  ASSERT_EQ(mkfifo("listing.txt", 0644), 0);  // nobody reads it
  ASSERT_EQ(mkfifo("records.dat", 0644), 0);  // nor this one
  struct Case {
    const char* what;
    const char* name;
    FileAccess  access;
    int         code;
  };
  // Several rows use the same name, so a refused open must leave the entry as it was: dicotomi.txt
  // has to be a directory still for its fourth row.
  const Case cases[] = {
      {"missing, read",                "a:\\macchin.dat",  FileAccess::readExisting,    2  },
      {"missing, read and write",      "a:\\macchin.dat",  FileAccess::openReadWrite,   2  },
      {"directory, read",              "a:\\dicotomi.txt", FileAccess::readExisting,    5  },
      {"directory, read and write",    "a:\\dicotomi.txt", FileAccess::openReadWrite,   5  },
      {"directory, create",            "a:\\dicotomi.txt", FileAccess::createForWrite,  5  },
      {"directory, create records",    "a:\\dicotomi.txt", FileAccess::createReadWrite, 5  },
      {"FIFO, read",                   "a:\\vessanto.txt", FileAccess::readExisting,    5  },
      {"FIFO, read and write",         "a:\\vessanto.txt", FileAccess::openReadWrite,   5  },
      {"FIFO without reader",          "a:\\listing.txt",  FileAccess::createForWrite,  152},
      {"FIFO without reader, records", "a:\\records.dat",  FileAccess::createReadWrite, 152},
  };
  for (const Case& c : cases) EXPECT_EQ(openCode(c.name, c.access), c.code) << c.what;
}

TEST_F(PosixFilesTest, ADeviceIsNeverReadButMayBeWritten) {
  // The link's target decides, not the link. /dev/zero has no end, so a reader waiting for the end
  // of the text would never finish.
  ASSERT_EQ(symlink("/dev/zero", "vessanto.txt"), 0);
  EXPECT_EQ(openCode("a:\\vessanto.txt", FileAccess::readExisting), 5);

  // A full disk: /dev/full takes the open and refuses every byte.
  ASSERT_EQ(symlink("/dev/full", "listing.txt"), 0);
  int handle = -1;
  ASSERT_EQ(files.openFile("a:\\listing.txt", FileAccess::createForWrite, handle), 0);
  const uint8_t line[] = {'A', 13, 10};
  // The open succeeded, so the full disk first shows here, as a code of the write.
  EXPECT_EQ(files.writeFile(handle, line, sizeof line), 101);
  files.closeFile(handle);
}

TEST_F(PosixFilesTest, AReadOnlyFileRefusesWriteAccess) {
  // Permission bits do not hold root back, so mode 0444 would refuse nothing.
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file; the process tests cover it";
  put("macchin.dat", "");
  ASSERT_EQ(chmod("macchin.dat", 0444), 0);
  EXPECT_EQ(openCode("a:\\macchin.dat", FileAccess::openReadWrite), 5);
  // The directory itself is writable, so the file could be deleted and made anew; a create must
  // refuse instead of going round the mode that way.
  EXPECT_EQ(openCode("a:\\macchin.dat", FileAccess::createReadWrite), 5);
  EXPECT_EQ(openCode("a:\\macchin.dat", FileAccess::readExisting), 0);
}

TEST_F(PosixFilesTest, AWorkingDirectoryRemovedUnderTheProgramIsAMissingPath) {
  ASSERT_EQ(mkdir("gone", 0755), 0);
  ASSERT_EQ(chdir("gone"), 0);
  // The process now stands in a directory without a name, where nothing can be found or created.
  // The code is 3 for all four accesses, unlike the 2 of a file missing from a directory that
  // exists.
  ASSERT_EQ(rmdir("../gone"), 0);
  EXPECT_EQ(openCode("a:\\vessanto.txt", FileAccess::readExisting), 3);
  EXPECT_EQ(openCode("a:\\macchin.dat", FileAccess::openReadWrite), 3);
  EXPECT_EQ(openCode("a:\\listing.txt", FileAccess::createForWrite), 3);
  EXPECT_EQ(openCode("a:\\macchin.dat", FileAccess::createReadWrite), 3);
}

TEST_F(PosixFilesTest, ReadsStopShortOnlyAtThePhysicalEnd) {
  const std::string bytes(100000, 'x');
  put("vessanto.txt", bytes);
  int handle = -1;
  ASSERT_EQ(files.openFile("a:\\vessanto.txt", FileAccess::readExisting, handle), 0);
  std::vector<uint8_t> buffer(65536);
  size_t               got = 0;
  // 100000 bytes through a buffer of 65536 give 65536, then 34464, then 0. The short read and the
  // empty one both return code 0, so the end shows only in the count.
  EXPECT_EQ(files.readFile(handle, buffer.data(), buffer.size(), got), 0);
  EXPECT_EQ(got, 65536u);
  EXPECT_EQ(files.readFile(handle, buffer.data(), buffer.size(), got), 0);
  EXPECT_EQ(got, 100000u - 65536u);
  EXPECT_EQ(files.readFile(handle, buffer.data(), buffer.size(), got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(files.closeFile(handle), 0);
}

// A file that one open writes is locked before it is emptied: a second open of it, under
// another name too, is refused and empties nothing; once the first is closed it is free.
TEST_F(PosixFilesTest, AFileBeingWrittenIsRefusedToASecondWriterAndKeptWhole) {
  const struct {
    FileAccess first, second;
  } cases[] = {
      {FileAccess::createReadWrite, FileAccess::createReadWrite},
      {FileAccess::createForWrite,  FileAccess::createReadWrite},
      {FileAccess::openReadWrite,   FileAccess::createForWrite },
  };
  for (const auto& each : cases) {
    put("macchin.dat", "held");
    // A second name for the same file: the refusal must follow the file, not the spelling of its
    // name.
    ASSERT_EQ(::symlink("macchin.dat", "other.dat"), 0);
    int first = -1;
    ASSERT_EQ(files.openFile("a:\\macchin.dat", each.first, first), 0);
    const uint8_t bytes[] = {1, 0};
    // An openReadWrite first open writes nothing, so the old "held" must survive; the two creates
    // have emptied the file and put 1, 0 there.
    if (each.first != FileAccess::openReadWrite) {
      EXPECT_EQ(files.writeFile(first, bytes, sizeof bytes), 0);
    }
    EXPECT_EQ(openCode("a:\\other.dat", each.second), 5);
    EXPECT_EQ(openCode("a:\\macchin.dat", each.second), 5);
    // Reading is allowed while the writer is open, and it shows that the two refused creates
    // emptied nothing.
    EXPECT_EQ(readAll("a:\\macchin.dat"),
              each.first == FileAccess::openReadWrite ? "held" : std::string("\1\0", 2));
    EXPECT_EQ(files.closeFile(first), 0);
    // Each second access is a create, so once it is let in the file ends up empty.
    EXPECT_EQ(openCode("a:\\other.dat", each.second), 0);
    EXPECT_EQ(readAll("a:\\macchin.dat"), "");
    ::unlink("other.dat");
  }
}

TEST_F(PosixFilesTest, DescriptorsAreNotInheritedAndMemoryComesBack) {
  put("vessanto.txt", "x");
  int handle = -1;
  ASSERT_EQ(files.openFile("a:\\vessanto.txt", FileAccess::readExisting, handle), 0);
  // The handle is the descriptor itself, so fcntl can inspect it. With FD_CLOEXEC set, a program
  // started by exec does not receive it.
  EXPECT_NE(fcntl(handle, F_GETFD) & FD_CLOEXEC, 0);
  // Reads through the handle must wait for data in the ordinary way, so the flag must not remain
  // set after the open.
  EXPECT_EQ(fcntl(handle, F_GETFL) & O_NONBLOCK, 0);
  files.closeFile(handle);

  void* block = files.allocate(64);
  ASSERT_NE(block, nullptr);
  files.release(block);
}

}  // namespace
