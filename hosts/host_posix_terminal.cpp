// The POSIX host's terminal: the raw keyboard, and screen bytes that never hold the program.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "host_posix.h"

namespace posix {

volatile std::sig_atomic_t interruptKeyPressed = 0;
volatile std::sig_atomic_t resumed             = 0;
volatile std::sig_atomic_t wayOutStarted       = 0;

}  // namespace posix

namespace {

using namespace posix;

// How standard output takes screen bytes without ever holding the program.
enum class ScreenKind {
  blocking,     // a regular file or a device that is no terminal: never holds a write
  nonBlocking,  // a description of its own, opened again non-blocking (terminal or pipe)
  socket,       // a stream socket: each send asks not to wait
  polled,       // a terminal or pipe that cannot be opened again (no /proc): polled first,
                // then at most PIPE_BUF bytes, which a pipe with room takes whole
};

struct TerminalState {
  bool           keyboardIsTerminal = false;
  bool           screenIsTerminal   = false;
  struct termios saved {
  }, raw{};
  // The keyboard's settings: raw wanted once saved, and taken while raw may be in force.
  volatile sig_atomic_t rawWanted = 0, rawTaken = 0;
  // Screen bytes have gone to the terminal since it was last given back.
  volatile sig_atomic_t screenTaken = 0;
  int                   wakeRead = -1, wakeWrite = -1;  // the handlers' self-pipe
  int                   screenFd     = STDOUT_FILENO;
  ScreenKind            screenKind   = ScreenKind::blocking;
  bool                  screenBroken = false;  // standard output failed: drop later writes
  int64_t               leaveBy      = 0;      // screen bytes not taken by then are dropped
  uint8_t               keys[4096];
  ssize_t               keyPosition = 0, keyCount = 0;
  bool                  keysEnded = false;
};

TerminalState state;

constexpr cc_t kCtrlC = 3;
// However the terminal is slow to take them, the bytes of the way out wait no longer.
constexpr int64_t kWayOutMs = 500;

// Ctrl-C interrupts and the terminal's own suspend character stops; every other key is an
// ordinary byte, and output stays as the shell had it.
void enterRawMode() {
  if (tcgetattr(STDIN_FILENO, &state.saved) != 0) return;
  struct termios raw = state.saved;
  raw.c_lflag &= ~(ICANON | ECHO | IEXTEN);
  raw.c_lflag |= ISIG | NOFLSH;
  raw.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
  // The shell may have moved its interrupt character (to DEL, which would make Backspace stop
  // the run) or have none; the programs' interrupt key is Ctrl-C. VSUSP stays as the shell
  // has it: the suspend key suspends, as in every full-screen program.
  raw.c_cc[VINTR] = kCtrlC;
  if (raw.c_cc[VSUSP] == kCtrlC) raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
#ifdef VDSUSP
  raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
#ifdef VLNEXT
  raw.c_cc[VLNEXT] = _POSIX_VDISABLE;
#endif
  raw.c_cc[VMIN]  = 1;
  raw.c_cc[VTIME] = 0;
  state.raw       = raw;
  state.rawWanted = 1;
  takeKeyboard();
}

void openWakePipe() {
  int ends[2];
  if (pipe(ends) != 0) return;
  for (int end : ends) {
    fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    fcntl(end, F_SETFD, FD_CLOEXEC);
  }
  state.wakeRead  = ends[0];
  state.wakeWrite = ends[1];
}

// A terminal or a pipe as standard output is opened again, non-blocking, as a description of
// its own (the shell's stays as it is); without /proc it is polled before each write. A socket
// is sent to without waiting. A file or a device never holds a write: kept as is.
void openScreen() {
  struct stat status;
  if (fstat(STDOUT_FILENO, &status) != 0) return;
  if (S_ISSOCK(status.st_mode)) {
    state.screenKind = ScreenKind::socket;
    return;
  }
  if (!state.screenIsTerminal && !S_ISFIFO(status.st_mode)) return;
  state.screenKind = ScreenKind::polled;
  int fd           = open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat reopened;
  if (fstat(fd, &reopened) != 0 || reopened.st_ino != status.st_ino ||
      reopened.st_dev != status.st_dev) {
    close(fd);
    return;
  }
  state.screenFd   = fd;
  state.screenKind = ScreenKind::nonBlocking;
}

// From the interrupt key on, the screen gets a little time and no more.
bool leaving() {
  if (state.leaveBy == 0 && interruptKeyPressed) startScreenDeadline();
  return state.leaveBy != 0;
}

// Waits until the screen takes bytes; false when they are to be dropped instead. The interrupt
// key ends the wait at once.
bool waitUntilWritable() {
  for (;;) {
    int left = -1;
    if (leaving()) {
      left = static_cast<int>(state.leaveBy - nowMs());
      if (left <= 0) return false;
    }
    struct pollfd waits[2] = {
        {state.screenFd, POLLOUT, 0},
        {state.wakeRead, POLLIN,  0}
    };
    int ready = poll(waits, state.wakeRead >= 0 ? 2 : 1, left);
    if (ready < 0 && errno != EINTR && errno != EAGAIN) return false;
    if (ready > 0 && waits[1].revents != 0) drainWake();
    if (ready > 0 && waits[0].revents != 0) return true;
  }
}

// One write of at most count screen bytes as the screen's kind allows: what was taken, 0 when
// it would wait, -1 on a failure (errno says which).
ssize_t writeSome(const char* bytes, size_t count) {
  switch (state.screenKind) {
    case ScreenKind::socket:
      return send(state.screenFd, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    case ScreenKind::polled: {
      struct pollfd ready = {state.screenFd, POLLOUT, 0};
      if (poll(&ready, 1, 0) != 1) {
        errno = EAGAIN;
        return -1;
      }
      return write(state.screenFd, bytes, std::min<size_t>(count, PIPE_BUF));
    }
    case ScreenKind::blocking:
    case ScreenKind::nonBlocking:
      break;
  }
  return write(state.screenFd, bytes, count);
}

// The keys already typed, read without waiting, when the keyboard holds any.
void takeKeysTyped() {
  if (state.keysEnded) return;
  struct pollfd typed = {STDIN_FILENO, POLLIN, 0};
  if (poll(&typed, 1, 0) != 1 || (typed.revents & POLLIN) == 0) return;
  const ssize_t got = read(STDIN_FILENO, state.keys, sizeof state.keys);
  if (got > 0) {
    state.keyPosition = 0;
    state.keyCount    = got;
  }
}

// The screen's terminal is another process group's (the program was continued with bg): the
// bytes would land on that job's screen, the shell's. fg redraws the whole screen.
bool screenInBackground() {
  if (!state.screenIsTerminal) return false;
  const pid_t owner = tcgetpgrp(STDOUT_FILENO);
  return owner != -1 && owner != getpgrp();
}

// A standard descriptor that the parent closed would be taken by the next file opened, and
// screen bytes would land in it: it is held by /dev/null instead (no keys, no screen).
void holdStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace

namespace posix {

void restoreKeyboard() {
  if (!state.rawTaken) return;
  state.rawTaken = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &state.saved);
}

void forgetKeyboardTaken() {
  state.rawTaken = 0;
}

// Marked taken before the change, so that an ending signal arriving just after it still
// restores; restoring settings that did not change is harmless. Set even when marked taken: a
// stop by SIGSTOP, which no handler sees, may have left the shell's settings in force.
void takeKeyboard() {
  if (!state.rawWanted || wayOutStarted) return;
  state.rawTaken = 1;
  while (tcsetattr(STDIN_FILENO, TCSANOW, &state.raw) != 0 && errno == EINTR) {
  }
}

bool inForeground() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    const pid_t owner = tcgetpgrp(fd);
    if (owner != -1) return owner == getpgrp();
  }
  return true;
}

int wakeDescriptor() {
  return state.wakeRead;
}

void wake() {
  if (state.wakeWrite >= 0) {
    char                     byte    = 1;
    [[maybe_unused]] ssize_t ignored = write(state.wakeWrite, &byte, 1);
  }
}

void drainWake() {
  char stale[64];
  while (read(state.wakeRead, stale, sizeof stale) > 0) {
  }
}

int64_t nowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

int64_t screenDeadline() {
  return state.leaveBy;
}

void startScreenDeadline() {
  if (state.leaveBy == 0) state.leaveBy = nowMs() + kWayOutMs;
}

void giveScreenBack(std::string_view bytes) {
  if (!state.screenTaken) return;
  state.screenTaken = 0;
  if (state.screenIsTerminal && !state.screenBroken && !bytes.empty()) {
    [[maybe_unused]] ssize_t ignored = writeSome(bytes.data(), bytes.size());
  }
}

void forgetScreenTaken() {
  state.screenTaken = 0;
}

}  // namespace posix

void PosixHost::startConsole() {
  holdStandardDescriptors();
  state.keyboardIsTerminal = isatty(STDIN_FILENO) == 1;
  state.screenIsTerminal   = isatty(STDOUT_FILENO) == 1;
  openWakePipe();
  openScreen();
  installSignals();
  if (state.keyboardIsTerminal) enterRawMode();
}

void PosixHost::writeScreen(const char* bytes, size_t count) {
  if (count > 0 && screenInBackground()) return;
  if (count > 0 && state.screenIsTerminal) state.screenTaken = 1;
  while (count > 0 && !state.screenBroken) {
    ssize_t written = writeSome(bytes, count);
    if (written > 0) {
      bytes += written;
      count -= static_cast<size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      if (leaving() && state.leaveBy <= nowMs()) return;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitUntilWritable()) return;  // dropped: the program is on its way out
    } else {
      state.screenBroken = true;
    }
  }
}

int PosixHost::readKeyByte(int timeoutMs) {
  // Taken only when a poll is due: a key already read, or the keys' end, answers without
  // the clock, which a page's wait would otherwise read twice.
  int64_t deadline = 0;
  for (;;) {
    if (interruptKeyPressed) return kInterrupted;
    if (state.keyPosition < state.keyCount) return state.keys[state.keyPosition++];
    if (resumed) {
      // Keys typed meanwhile are taken first, so that continues however many never hold
      // them back: the redraw comes once, and they after it.
      resumed = 0;
      takeKeysTyped();
      return kResumed;
    }
    if (state.keysEnded) return kEndOfInput;
    struct pollfd waits[2] = {
        {STDIN_FILENO,   POLLIN, 0},
        {state.wakeRead, POLLIN, 0}
    };
    if (timeoutMs >= 0 && deadline == 0) deadline = nowMs() + timeoutMs;
    int left  = timeoutMs < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - nowMs()));
    int ready = poll(waits, 2, left);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      state.keysEnded = true;
      return kEndOfInput;
    }
    if (ready == 0) return kNoKeyYet;
    if (waits[1].revents != 0) drainWake();
    if (waits[0].revents == 0) continue;  // woken by a handler: its flag is seen above
    if (interruptKeyPressed || resumed) continue;
    ssize_t got = read(STDIN_FILENO, state.keys, sizeof state.keys);
    if (got > 0) {
      state.keyPosition = 1;
      state.keyCount    = got;
      return state.keys[0];
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    state.keysEnded = true;  // end of input, a hang-up or a read error
    return kEndOfInput;
  }
}

bool PosixHost::keyboardIsTerminal() const {
  return state.keyboardIsTerminal;
}

const volatile std::sig_atomic_t& PosixHost::interruptFlag() const {
  return interruptKeyPressed;
}

void PosixHost::discardPendingKeys() {
  if (state.keyboardIsTerminal) tcflush(STDIN_FILENO, TCIFLUSH);
  state.keyPosition = state.keyCount = 0;
}
