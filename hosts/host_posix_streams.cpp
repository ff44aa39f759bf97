// The POSIX host's plain streams for the options: standard output and error, the quiet exit.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "host_posix.h"

namespace {

bool writeAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t written = write(fd, bytes, count);
    if (written > 0) {
      bytes += written;
      count -= static_cast<size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// Past the file size limit a write fails (EFBIG) as on a full device, rather than ending the
// process by SIGXFSZ; a closed pipe still ends it by SIGPIPE, as for any filter.
void PosixHost::startPlainOutput() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
}

bool PosixHost::writeOutput(const char* bytes, size_t count) {
  return writeAll(STDOUT_FILENO, bytes, count);
}

void PosixHost::writeError(const char* bytes, size_t count) {
  writeAll(STDERR_FILENO, bytes, count);
}

bool PosixHost::outputIsTerminal() const {
  return isatty(STDOUT_FILENO) == 1;
}

std::string PosixHost::diskName(std::string_view fixedName) {
  return pathFor(fixedName);
}
