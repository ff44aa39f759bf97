// Files of drive A: as files of the working directory, its lock, and node memory, on POSIX.
#include <alloca.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "host_posix.h"
#include "way_out.h"

namespace {

// The name on drive A: without "a:\", in lower case.
std::string lowerCaseName(std::string_view fixedName) {
  if (fixedName.size() >= 3 && (fixedName[0] == 'a' || fixedName[0] == 'A') &&
      fixedName[1] == ':' && fixedName[2] == '\\') {
    fixedName.remove_prefix(3);
  }
  std::string name(fixedName);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// The descriptors that are FIFOs or devices, whose writes may wait for a reader.
constexpr int kWaitableKnown = 1024;
bool          waitables[kWaitableKnown];

void markWaitable(int fd, bool waits) {
  if (fd >= 0 && fd < kWaitableKnown) waitables[fd] = waits;
}

bool waitable(int fd) {
  return fd < 0 || fd >= kWaitableKnown || waitables[fd];
}

// The regular files of 16-bit records (the assembler's bit file): a write that stops short
// takes back a half record, so that the file always holds whole ones.
bool recordFiles[kWaitableKnown];

void markRecords(int fd, bool records) {
  if (fd >= 0 && fd < kWaitableKnown) recordFiles[fd] = records;
}

void dropHalfRecord(int fd) {
  if (fd < 0 || fd >= kWaitableKnown || !recordFiles[fd]) return;
  const off_t end = lseek(fd, 0, SEEK_CUR);
  if (end > 0 && end % 2 != 0 && ftruncate(fd, end - 1) == 0) lseek(fd, end - 1, SEEK_SET);
}

bool creates(FileAccess access) {
  return access == FileAccess::createForWrite || access == FileAccess::createReadWrite;
}

// A file to write is emptied only once it is locked (lockFile), so it is opened whole.
int openFlags(FileAccess access) {
  // Non-blocking so that a FIFO never holds the program; cleared once the file is open.
  const int always = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (access) {
    case FileAccess::readExisting:
    case FileAccess::readUnlessWritten:
      return always | O_RDONLY;
    case FileAccess::openReadWrite:
      return always | O_RDWR;
    case FileAccess::createForWrite:
      return always | O_WRONLY | O_CREAT;
    case FileAccess::createReadWrite:
      return always | O_RDWR | O_CREAT;
  }
  return always | O_RDONLY;
}

// A regular file that a program writes (or may write: the viewer's) is locked for the rest of
// the process, so that two programs never write one file, whatever names lead to it (a symlink
// from another directory); then a create empties it. 0, 5 when another program holds it, or
// the emptying's code. A file system without locks is not held. A file read only while no
// program writes it (vedibit --bytes) takes a shared lock, which a writer's excludes.
int lockFile(int fd, FileAccess access) {
  const int kind = access == FileAccess::readUnlessWritten ? LOCK_SH : LOCK_EX;
  int       locked;
  do {
    locked = flock(fd, kind | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0 && errno == EWOULDBLOCK) return 5;
  if (creates(access) && ftruncate(fd, 0) != 0) return codeForErrno(errno, access);
  return 0;
}

// A working directory removed under the program still stats, but with no links left.
bool workingDirectoryGone() {
  struct stat status;
  return stat(".", &status) != 0 || status.st_nlink == 0;
}

// A directory that path names on its way is missing (a named file, --check /nowhere/x).
bool directoryOnTheWayMissing(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return false;
  struct stat status;
  return stat(path.substr(0, slash).c_str(), &status) != 0 && errno == ENOENT;
}

int failureCode(int errnoValue, FileAccess access, const std::string& path) {
  if (errnoValue == ENOENT && !creates(access) &&
      (workingDirectoryGone() || directoryOnTheWayMissing(path))) {
    return 3;
  }
  return codeForErrno(errnoValue, access);
}

// Readers take regular files only: a FIFO or a device could hold them or never end.
// Writers may also reach a character device or a FIFO that has a reader.
bool acceptable(const struct stat& status, FileAccess access) {
  if (S_ISREG(status.st_mode)) return true;
  return creates(access) && (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode));
}

// A FIFO opened for reading and writing is its own reader: with nobody else reading, its
// records would fill it and then hold the program for ever, or vanish unseen. It is opened
// again for writing alone, which needs another reader (else the drive is not ready); the
// first descriptor goes before, as it would count as that reader.
int reopenFifoForWriting(const std::string& path, int& fd) {
  close(fd);
  do {
    fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? codeForErrno(errno, FileAccess::createReadWrite) : 0;
}

}  // namespace

std::string hostPathFor(std::string_view fixedName) {
  const std::string lower = lowerCaseName(fixedName);
  struct stat       status;
  if (lstat(lower.c_str(), &status) == 0) return lower;

  // DOS names know no case: take a name that differs only in letter case, the first in
  // byte order when there are several.
  std::string found;
  if (DIR* directory = opendir(".")) {
    while (const dirent* entry = readdir(directory)) {
      if (strcasecmp(entry->d_name, lower.c_str()) == 0 &&
          (found.empty() || entry->d_name < found)) {
        found = entry->d_name;
      }
    }
    closedir(directory);
  }
  return found.empty() ? lower : found;
}

void PosixHost::nameFile(std::string_view fixedName, std::string_view path) {
  namedFixed = fixedName;
  namedPath  = path;
}

std::string PosixHost::pathFor(std::string_view fixedName) const {
  return !namedFixed.empty() && fixedName == namedFixed ? namedPath : hostPathFor(fixedName);
}

int PosixHost::openFile(std::string_view fixedName, FileAccess access, int& handle) {
  const std::string path = pathFor(fixedName);
  int               fd;
  do {
    fd = open(path.c_str(), openFlags(access), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failureCode(errno, access, path);

  struct stat status;
  if (fstat(fd, &status) != 0) {
    const int code = failureCode(errno, access, path);
    close(fd);
    return code;
  }
  if (!acceptable(status, access)) {
    close(fd);
    return 5;  // refused as a directory would be
  }
  if (S_ISFIFO(status.st_mode) && access == FileAccess::createReadWrite) {
    if (const int code = reopenFifoForWriting(path, fd); code != 0) return code;
  }
  if (S_ISREG(status.st_mode) && access != FileAccess::readExisting) {
    if (const int code = lockFile(fd, access); code != 0) {
      close(fd);
      return code;
    }
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  markWaitable(fd, !S_ISREG(status.st_mode));
  markRecords(fd, S_ISREG(status.st_mode) && access == FileAccess::createReadWrite);
  handle = fd;
  return 0;
}

int PosixHost::readFile(int handle, uint8_t* buffer, size_t want, size_t& got) {
  got = 0;
  while (got < want) {
    const ssize_t count = read(handle, buffer + got, want - got);
    if (count > 0) {
      got += static_cast<size_t>(count);
    } else if (count == 0) {
      break;  // the physical end
    } else if (errno != EINTR) {
      return codeForErrno(errno, FileAccess::readExisting);
    }
  }
  return 0;
}

// A write to a FIFO or a device may wait for its reader. While ending signals are let in, a
// signal ends the wait (and the run) itself, and the interrupt key's EINTR gives the write up.
// While they wait (a hand-over, a way out), the descriptor is polled in slices, with a look
// between them for a way out that is due, and then takes at most PIPE_BUF bytes, which a pipe
// with room never holds: a pending ending signal gives the write up within kFileWaitSliceMs.
int PosixHost::writeFile(int handle, const uint8_t* bytes, size_t count) {
  const bool polled = posix::endingSignalsHeld() && waitable(handle);
  size_t     stored = 0;
  while (stored < count) {
    size_t want = count - stored;
    if (polled) {
      struct pollfd ready = {handle, POLLOUT, 0};
      if (poll(&ready, 1, 0) != 1) {  // it would wait: unless a way out is due, a slice
        if (posix::fileWriteGivesUp()) return kLeaving;
        struct pollfd waits[2] = {
            {handle,                  POLLOUT, 0},
            {posix::wakeDescriptor(), POLLIN,  0}
        };
        const int woken = poll(waits, waits[1].fd >= 0 ? 2 : 1, posix::kFileWaitSliceMs);
        if (woken > 0 && waits[1].revents != 0) posix::drainWake();
        continue;
      }
      want = want < PIPE_BUF ? want : PIPE_BUF;
    }
    const ssize_t written = write(handle, bytes + stored, want);
    if (written > 0) {
      stored += static_cast<size_t>(written);
      // Cut short by the interrupt key's signal: the rest would wait again.
      if (!polled && static_cast<size_t>(written) < want && posix::fileWriteGivesUp()) {
        dropHalfRecord(handle);
        return kLeaving;
      }
    } else if (written == 0) {
      dropHalfRecord(handle);
      return 101;  // nothing more was stored: a full disk
    } else if (errno == EINTR) {
      if (posix::fileWriteGivesUp()) return kLeaving;
    } else {
      const int code = codeForErrno(errno, FileAccess::createForWrite);
      dropHalfRecord(handle);
      return code;
    }
  }
  return 0;
}

int PosixHost::fileSize(int handle, int64_t& size) {
  struct stat status;
  if (fstat(handle, &status) != 0) return codeForErrno(errno, FileAccess::readExisting);
  size = status.st_size;
  return 0;
}

int PosixHost::closeFile(int handle) {
  // After EINTR the descriptor is closed on Linux; anything else is a real failure.
  if (close(handle) != 0 && errno != EINTR) return codeForErrno(errno, FileAccess::createForWrite);
  return 0;
}

// The lock is on the working directory itself, taken before any file in it is opened: a
// second program finds it held before it could empty the first one's listing or bit file.
// It lasts as long as the process (the descriptor is never closed). A directory that cannot
// be opened or locked (no read permission, a file system without locks) is not held.
int PosixHost::takeDrive() {
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  int locked;
  do {
    locked = flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return 0;
  const bool held = errno == EWOULDBLOCK;
  close(fd);
  return held ? 5 : 0;  // held by another program: refused as a shared file would be
}

// What the C library and the signal handlers' callers need on the stack besides the stages.
constexpr size_t kStackBesides = 64 * 1024;

// The stack limit is checked first: a stage that overflows it would end by SIGSEGV. Then the
// stack is grown now, so that the program ends before it touches the terminal where it cannot
// grow; one byte at the far end grows it, the pages between are only reserved.
int PosixHost::takeStack(size_t bytes) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < bytes + kStackBesides) {
    return 203;
  }
  // The address space must have room for the stack to grow into: where it has not, touching
  // the stack would end the process by SIGSEGV.
  void* probe = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return 203;
  munmap(probe, bytes);
  volatile char* room = static_cast<volatile char*>(alloca(bytes));
  room[0]             = 0;
  static_cast<void>(room[0]);
  return 0;
}

void* PosixHost::allocate(size_t bytes) {
  // A large block (the label index of a big program) is probed at random: on huge pages its
  // probes miss the TLB far less. Aligned to them, so that the kernel can use them.
  constexpr size_t kHugePage = size_t{2} << 20;
  if (bytes >= kHugePage) {
    void* block = nullptr;
    if (posix_memalign(&block, kHugePage, bytes) != 0) return nullptr;
    madvise(block, bytes, MADV_HUGEPAGE);  // only advice: without it the block is the same
    return block;
  }
  return std::malloc(bytes != 0 ? bytes : 1);
}

void PosixHost::release(void* block) {
  std::free(block);
}

Host& posixHost() {
  static PosixHost theHost;
  return theHost;
}

Host& processHost() {
  return posixHost();
}

int keyByte(int timeoutMs) {
  return host().readKeyByte(timeoutMs);
}
