// The POSIX host's terminal: raw keyboard, screen bytes to standard output, signals, the exit.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include "console.h"
#include "host_posix.h"

namespace {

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
  // Screen bytes go here: a description of standard output of its own, non-blocking, when it
  // is a terminal or a pipe, so that a screen nobody reads never holds the program.
  int     screenFd     = STDOUT_FILENO;
  bool    screenBroken = false;  // standard output failed: drop later writes
  int64_t leaveBy      = 0;      // on the way out, screen bytes not taken by then are dropped
  uint8_t keys[4096];
  ssize_t keyPosition = 0, keyCount = 0;
  bool    keysEnded = false;
};

TerminalState         state;
volatile sig_atomic_t interruptKeyPressed = 0;
volatile sig_atomic_t resumed             = 0;  // continued after a stop: the screen is redrawn
// While held bytes are handed over an ending signal waits here, and acts once they are out
// (blocking it would cost two calls at every hand-over).
volatile sig_atomic_t handingOver = 0, waitingSignal = 0;

constexpr cc_t kCtrlC = 3;
// However the terminal is slow to take them, the bytes of the way out wait no longer.
constexpr int64_t kWayOutMs = 500;

// The signals whose default ends the process and that a handler can catch. The crash signals
// among them run on a stack of their own; SIGKILL and SIGSTOP cannot be caught, SIGPIPE and
// SIGXFSZ are ignored (a write fails instead), SIGINT is the interrupt key.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGTRAP, SIGSYS,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Stops from outside: the terminal is given back first, and taken again at SIGCONT.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

alignas(16) char signalStack[64 * 1024];

void wake() {
  if (state.wakeWrite >= 0) {
    char                     byte    = 1;
    [[maybe_unused]] ssize_t ignored = write(state.wakeWrite, &byte, 1);
  }
}

bool inForeground() {
  return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// The keyboard's settings as they were; safe in a signal handler.
void restoreKeyboard() {
  if (!state.rawTaken) return;
  state.rawTaken = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &state.saved);
}

// Taken before the change, so that an ending signal arriving just after it still restores;
// restoring settings that did not change is harmless.
void takeKeyboard() {
  if (!state.rawWanted || state.rawTaken) return;
  state.rawTaken = 1;
  while (tcsetattr(STDIN_FILENO, TCSANOW, &state.raw) != 0 && errno == EINTR) {
  }
}

// The whole height back, the cursor kept, a fresh line; one try, nothing waited for.
void giveScreenBack() {
  if (!state.screenTaken) return;
  state.screenTaken = 0;
  if (state.screenIsTerminal && !state.screenBroken) {
    [[maybe_unused]] ssize_t ignored =
        write(state.screenFd, kScreenGiveBack, sizeof kScreenGiveBack - 1);
  }
}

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
  state.raw       = raw;
  state.rawWanted = 1;
  takeKeyboard();
}

void onInterruptKey(int) {
  int savedErrno      = errno;
  interruptKeyPressed = 1;
  wake();
  errno = savedErrno;
}

// Every signal whose default ends the process: the held bytes to their files, the terminal
// given back, then the signal's own end (the handler runs once and the signal is not blocked
// inside it).
void endBySignal(int signalNumber) {
  handOverHeldFromSignal();
  restoreKeyboard();
  giveScreenBack();
  raise(signalNumber);
}

void onEndingSignal(int signalNumber) {
  if (handingOver) {
    waitingSignal = signalNumber;
    return;
  }
  endBySignal(signalNumber);
}

void install(int signalNumber, void (*handler)(int), int flags);

// A stop from outside: the terminal is given back, then the process stops by the signal's
// default; SIGCONT takes it up again.
void onStopSignal(int signalNumber) {
  int savedErrno = errno;
  restoreKeyboard();
  giveScreenBack();
  signal(signalNumber, SIG_DFL);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signalNumber);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
  raise(signalNumber);  // stopped here until continued
  install(signalNumber, onStopSignal, SA_RESTART);
  errno = savedErrno;
}

// Continued: raw mode again when the terminal is this program's, and the whole screen
// redrawn at the next key read.
void onContinue(int) {
  int savedErrno = errno;
  if (state.rawWanted && inForeground()) takeKeyboard();
  resumed = 1;
  wake();
  errno = savedErrno;
}

// A signal that the parent set to be ignored (nohup, a background job) stays ignored.
void install(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction action {
  }, previous{};
  action.sa_handler = handler;
  action.sa_flags   = flags;
  sigemptyset(&action.sa_mask);
  if (sigaction(signalNumber, &action, &previous) == 0 && previous.sa_handler == SIG_IGN) {
    sigaction(signalNumber, &previous, nullptr);
  }
}

void ignore(int signalNumber) {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

void installSignals() {
  stack_t alternate{};
  alternate.ss_sp   = signalStack;
  alternate.ss_size = sizeof signalStack;
  sigaltstack(&alternate, nullptr);

  install(SIGINT, onInterruptKey, SA_RESTART);
  for (int number : kEndingSignals) {
    install(number, onEndingSignal, SA_RESETHAND | SA_NODEFER);
  }
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
    install(number, onEndingSignal, SA_RESETHAND | SA_NODEFER);
  }
  for (int number : kCrashSignals) {
    install(number, endBySignal, SA_RESETHAND | SA_NODEFER | SA_ONSTACK);
  }
  for (int number : kStopSignals) {
    install(number, onStopSignal, SA_RESTART);
  }
  install(SIGCONT, onContinue, SA_RESTART);
  ignore(SIGPIPE);
  ignore(SIGXFSZ);  // a file grown past its limit is a full disk (101), not an end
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

void drainWakePipe() {
  char stale[64];
  while (read(state.wakeRead, stale, sizeof stale) > 0) {
  }
}

// A terminal or a pipe as standard output is opened again, non-blocking, as a description of
// its own (the shell's stays as it is). A file or a device never holds a write: kept as is.
void openScreen() {
  struct stat status;
  if (fstat(STDOUT_FILENO, &status) != 0) return;
  if (!state.screenIsTerminal && !S_ISFIFO(status.st_mode)) return;
  int fd = open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat reopened;
  if (fstat(fd, &reopened) != 0 || reopened.st_ino != status.st_ino ||
      reopened.st_dev != status.st_dev) {
    close(fd);
    return;
  }
  state.screenFd = fd;
}

int64_t nowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// From the interrupt key on, the screen gets a little time and no more.
bool leaving() {
  if (state.leaveBy == 0 && interruptKeyPressed) state.leaveBy = nowMs() + kWayOutMs;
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
    if (ready > 0 && waits[1].revents != 0) drainWakePipe();
    if (ready > 0 && waits[0].revents != 0) return true;
  }
}

// The stack that the stages need (pass 2 holds two 64 KiB file buffers) is taken now: where
// memory is so short that it cannot grow, the program ends before it touches the terminal.
// One byte at the far end grows it; the pages between are only reserved.
[[gnu::noinline]] void takeStack() {
  volatile char room[256 * 1024];
  room[0] = 0;
  static_cast<void>(room[0]);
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

// Held bytes before the screen, with an ending signal kept waiting meanwhile.
void handOverBeforeTheEnd() {
  Place ignored{};
  handOverEverythingHeld(ignored);
}

}  // namespace

void PosixHost::startConsole() {
  interruptFlag = &interruptKeyPressed;
  takeStack();
  holdStandardDescriptors();
  state.keyboardIsTerminal = isatty(STDIN_FILENO) == 1;
  state.screenIsTerminal   = isatty(STDOUT_FILENO) == 1;
  openWakePipe();
  openScreen();
  installSignals();
  if (state.keyboardIsTerminal) enterRawMode();
}

void PosixHost::writeScreen(const char* bytes, size_t count) {
  if (count > 0 && state.screenIsTerminal) state.screenTaken = 1;
  while (count > 0 && !state.screenBroken) {
    ssize_t written = write(state.screenFd, bytes, count);
    if (written > 0) {
      bytes += written;
      count -= static_cast<size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitUntilWritable()) return;  // dropped: the program is on its way out
    } else {
      state.screenBroken = true;
    }
  }
}

int PosixHost::readKeyByte(int timeoutMs) {
  // Taken only when a poll is due: a key already read, or the keys' end, answers without
  // the clock (pfit: two clock readings a page, 0.5% of its time).
  int64_t deadline = 0;
  for (;;) {
    if (interruptKeyPressed) return kInterrupted;
    if (resumed) {
      resumed = 0;
      return kResumed;
    }
    if (state.keyPosition < state.keyCount) return state.keys[state.keyPosition++];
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
    if (waits[1].revents != 0) drainWakePipe();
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

bool PosixHost::interruptPending() const {
  return interruptKeyPressed != 0;
}

void PosixHost::discardPendingKeys() {
  if (state.keyboardIsTerminal) tcflush(STDIN_FILENO, TCIFLUSH);
  state.keyPosition = state.keyCount = 0;
}

void PosixHost::holdEndingSignals(bool hold) {
  handingOver = hold;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (!hold && waitingSignal != 0) endBySignal(waitingSignal);
}

void PosixHost::exitProgram(int status) {
  handOverBeforeTheEnd();
  state.leaveBy = nowMs() + kWayOutMs;
  leaveScreen(theConsole());
  restoreKeyboard();
  _exit(status);
}

void PosixHost::exitAtOnce(int status) {
  handOverBeforeTheEnd();
  restoreKeyboard();
  giveScreenBack();
  _exit(status);
}
