// The POSIX host's terminal: raw keyboard, screen bytes to standard output, signals, the exit.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "console.h"
#include "host_posix.h"

namespace {

struct TerminalState {
  bool           keyboardIsTerminal = false;
  bool           screenIsTerminal   = false;
  bool           rawModeTaken       = false;
  struct termios saved {};
  int            wakeRead = -1, wakeWrite = -1;  // the interrupt handler's self-pipe
  bool           screenBroken = false;           // standard output failed: drop later writes
  uint8_t        keys[4096];
  ssize_t        keyPosition = 0, keyCount = 0;
  bool           keysEnded = false;
};

TerminalState         state;
volatile sig_atomic_t interruptKeyPressed = 0;

void restoreKeyboard(int when) {
  if (state.rawModeTaken) tcsetattr(STDIN_FILENO, when, &state.saved);
}

constexpr cc_t kCtrlC = 3;

// Ctrl-C only: every other key is an ordinary byte, output stays as the shell had it.
void enterRawMode() {
  if (tcgetattr(STDIN_FILENO, &state.saved) != 0) return;
  struct termios raw = state.saved;
  raw.c_lflag &= ~(ICANON | ECHO | IEXTEN);
  raw.c_lflag |= ISIG | NOFLSH;
  raw.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
  // The shell may have moved its interrupt character (to DEL, which would make Backspace stop
  // the run) or have none; the programs' interrupt key is Ctrl-C.
  raw.c_cc[VINTR] = kCtrlC;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
#ifdef VDSUSP
  raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
#ifdef VLNEXT
  raw.c_cc[VLNEXT] = _POSIX_VDISABLE;
#endif
  raw.c_cc[VMIN]  = 1;
  raw.c_cc[VTIME] = 0;
  // Taken before the change, so that an ending signal arriving just after it still restores;
  // restoring settings that did not change is harmless.
  state.rawModeTaken = true;
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) != 0) state.rawModeTaken = false;
}

void onInterruptKey(int) {
  int savedErrno      = errno;
  interruptKeyPressed = 1;
  if (state.wakeWrite >= 0) {
    char                     wake    = 1;
    [[maybe_unused]] ssize_t ignored = write(state.wakeWrite, &wake, 1);
  }
  errno = savedErrno;
}

// SIGTERM, SIGHUP, SIGQUIT: the terminal is given back, then the signal's own end (the
// handler runs once and the signal is not blocked inside it).
void onEndingSignal(int signalNumber) {
  restoreKeyboard(TCSANOW);
  if (state.screenIsTerminal && !state.screenBroken) {
    [[maybe_unused]] ssize_t ignored =
        write(STDOUT_FILENO, kScreenGiveBack, sizeof kScreenGiveBack - 1);
  }
  raise(signalNumber);
}

// A signal that the parent set to be ignored (nohup, a background job) stays ignored.
void install(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction previous {};
  if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags   = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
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

int64_t nowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

void waitUntilWritable(int fd) {
  pollfd out = {fd, POLLOUT, 0};
  poll(&out, 1, -1);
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

void PosixHost::startConsole() {
  interruptFlag = &interruptKeyPressed;
  holdStandardDescriptors();
  state.keyboardIsTerminal = isatty(STDIN_FILENO) == 1;
  state.screenIsTerminal   = isatty(STDOUT_FILENO) == 1;
  openWakePipe();
  install(SIGINT, onInterruptKey, SA_RESTART);
  install(SIGTERM, onEndingSignal, SA_RESETHAND | SA_NODEFER);
  install(SIGHUP, onEndingSignal, SA_RESETHAND | SA_NODEFER);
  install(SIGQUIT, onEndingSignal, SA_RESETHAND | SA_NODEFER);
  install(SIGPIPE, SIG_IGN, 0);
  if (state.keyboardIsTerminal) enterRawMode();
}

void PosixHost::writeScreen(const char* bytes, size_t count) {
  while (count > 0 && !state.screenBroken) {
    ssize_t written = write(STDOUT_FILENO, bytes, count);
    if (written > 0) {
      bytes += written;
      count -= static_cast<size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      waitUntilWritable(STDOUT_FILENO);
    } else {
      state.screenBroken = true;
    }
  }
}

int PosixHost::readKeyByte(int timeoutMs) {
  if (interruptKeyPressed) return kInterrupted;
  if (state.keyPosition < state.keyCount) return state.keys[state.keyPosition++];
  if (state.keysEnded) return kEndOfInput;
  int64_t deadline = timeoutMs >= 0 ? nowMs() + timeoutMs : 0;
  for (;;) {
    struct pollfd waits[2] = {
        {STDIN_FILENO,   POLLIN, 0},
        {state.wakeRead, POLLIN, 0}
    };
    int left  = timeoutMs < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - nowMs()));
    int ready = poll(waits, 2, left);
    if (interruptKeyPressed) return kInterrupted;
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      state.keysEnded = true;
      return kEndOfInput;
    }
    if (ready == 0) return kNoKeyYet;
    if (waits[0].revents == 0) {  // a stale wake-up byte
      char stale;
      while (read(state.wakeRead, &stale, 1) == 1) {
      }
      continue;
    }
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

bool PosixHost::interruptPending() const {
  return interruptKeyPressed != 0;
}

void PosixHost::discardPendingKeys() {
  if (state.keyboardIsTerminal) tcflush(STDIN_FILENO, TCIFLUSH);
  state.keyPosition = state.keyCount = 0;
}

void PosixHost::exitProgram(int status) {
  leaveScreen(theConsole());
  restoreKeyboard(TCSADRAIN);
  _exit(status);
}
