// The host with one fixed name read from a file the user named, on POSIX.
#include "given_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// Read-only, a regular file only (a FIFO or a device could hold the reader or never end),
// as the working directory's files are read.
int openGiven(const std::string& path, int& handle) {
  int fd;
  // A signal can interrupt the open before it has an answer about the file, so EINTR alone repeats
  // it.
  do {
    // O_NONBLOCK lets the open of a FIFO with no writer return at once, so that the type check
    // below is reached.
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  // A missing file gives 2, since this access creates nothing; no descriptor is open yet, so none
  // is closed.
  if (fd < 0) return codeForErrno(errno, FileAccess::readExisting);
  struct stat status;
  int         code = 0;
  // Asks the descriptor, not the path, so the file checked is the one opened even if the path is
  // replaced meanwhile.
  if (fstat(fd, &status) != 0) {
    code = codeForErrno(errno, FileAccess::readExisting);
  } else if (!S_ISREG(status.st_mode)) {
    code = 5;  // refused as a directory is
  }
  // errno is already turned into code, so close cannot alter the result; handle is left as it was
  // on failure.
  if (code != 0) {
    close(fd);
    return code;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  handle = fd;
  return 0;
}

struct GivenFileHost final : Host {
  // Copies both texts, so the views may end after the call; wrapped is kept by reference and must
  // outlive this host.
  GivenFileHost(Host& wrapped, std::string_view fixed, std::string_view given)
      : inner(wrapped), fixedName(fixed), path(given) {
    interruptFlag = inner.interruptFlag;
  }
  Host&       inner;
  std::string fixedName, path;

  int openFile(std::string_view name, FileAccess access, int& handle) override {
    // The name must match whole, with its prefix and letter case, and only for reading: a create
    // of the same name still goes to inner. The handle given back is a plain descriptor, which
    // readFile, fileSize and closeFile pass to inner, so inner must take POSIX descriptors as
    // handles.
    if (name == fixedName && access == FileAccess::readExisting) return openGiven(path, handle);
    return inner.openFile(name, access, handle);
  }
  int readFile(int handle, uint8_t* buffer, size_t want, size_t& got) override {
    return inner.readFile(handle, buffer, want, got);
  }
  int writeFile(int handle, const uint8_t* bytes, size_t count) override {
    return inner.writeFile(handle, bytes, count);
  }
  int   fileSize(int handle, int64_t& size) override { return inner.fileSize(handle, size); }
  int   closeFile(int handle) override { return inner.closeFile(handle); }
  void* allocate(size_t bytes) override { return inner.allocate(bytes); }
  void  release(void* block) override { inner.release(block); }
  int   takeDrive() override { return inner.takeDrive(); }
  void  holdEndingSignals(bool hold) override { inner.holdEndingSignals(hold); }
  [[noreturn]] void exitAtOnce(int status) override {
    inner.exitAtOnce(status);
    std::abort();  // the inner host never returns
  }
  void startConsole() override { inner.startConsole(); }
  void writeScreen(const char* bytes, size_t count) override { inner.writeScreen(bytes, count); }
  int  readKeyByte(int timeoutMs) override { return inner.readKeyByte(timeoutMs); }
  bool keyboardIsTerminal() const override { return inner.keyboardIsTerminal(); }
  bool interruptPending() const override { return inner.interruptPending(); }
  void discardPendingKeys() override { inner.discardPendingKeys(); }
  [[noreturn]] void exitProgram(int status) override {
    inner.exitProgram(status);
    std::abort();
  }
  bool writeOutput(const char* bytes, size_t count) override {
    return inner.writeOutput(bytes, count);
  }
  void writeError(const char* bytes, size_t count) override { inner.writeError(bytes, count); }
  bool outputIsTerminal() const override { return inner.outputIsTerminal(); }
  std::string diskName(std::string_view name) override {
    // Unlike openFile, this looks at the name alone, whatever the access.
    return name == fixedName ? path : inner.diskName(name);
  }
  [[noreturn]] void endProcess(int status) override {
    inner.endProcess(status);
    std::abort();
  }
};

}  // namespace

Host& hostWithGivenFile(Host& inner, std::string_view fixedName, std::string_view path) {
  return *new GivenFileHost(inner, fixedName, path);  // lives to the end of the process
}
