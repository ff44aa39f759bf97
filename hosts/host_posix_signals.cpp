// The POSIX host's signals: the interrupt key, stops and continues, and every signal that ends
// the process, each handed to the way out; and the way out's own steps on POSIX.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "host_posix.h"
#include "way_out.h"

namespace {

using namespace posix;

// The signals whose default ends the process and that a handler can catch. SIGKILL and SIGSTOP
// cannot be caught, nor the two real-time signals below SIGRTMIN that the C library keeps for
// its threads; SIGPIPE and SIGXFSZ are ignored (a write fails instead), SIGINT is the
// interrupt key.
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
// These run on a stack of their own: the program's may be what failed.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Stops from outside and the suspend key: the terminal is given back first, taken again at
// SIGCONT.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

alignas(16) char signalStack[64 * 1024];

sigset_t endingSet;   // the ending and crash signals
sigset_t crashSet;    // the crash signals: held by the system while ending signals wait
sigset_t wayOutSet;   // the crash signals and the stops: nothing stops a way out
sigset_t handlerSet;  // all of these: no handler interrupts another
// Nested holdEndingSignals(true) not yet released, and the way out's own hold.
volatile std::sig_atomic_t holds = 0;
// The first ending signal that came while they wait: it alone is let in, as it came first.
volatile std::sig_atomic_t firstWaiting = 0;
volatile std::sig_atomic_t continues    = 0;  // SIGCONT seen, counted
int64_t                    filesBy      = 0;  // a hurried way out's held bytes wait no longer

void makeSets() {
  sigemptyset(&endingSet);
  sigemptyset(&crashSet);
  for (int number : kEndingSignals) sigaddset(&endingSet, number);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) sigaddset(&endingSet, number);
  for (int number : kCrashSignals) {
    sigaddset(&endingSet, number);
    sigaddset(&crashSet, number);
  }
  wayOutSet = crashSet;
  for (int number : kStopSignals) sigaddset(&wayOutSet, number);
  handlerSet = endingSet;
  for (int number : kStopSignals) sigaddset(&handlerSet, number);
}

void onInterruptKey(int) {
  const int savedErrno = errno;
  interruptKeyPressed  = 1;
  wake();
  errno = savedErrno;
}

// Every signal whose default ends the process. The others wait meanwhile (the handler's
// mask), so the run ends by the first. While ending signals wait (a hand-over, a way out) it
// is only noted, the first of them kept, and the wait woken: the system would let several
// in by their numbers, not in the order they came.
void onEndingSignal(int signalNumber) {
  if (holds > 0) {
    if (firstWaiting == 0) firstWaiting = signalNumber;
    const int savedErrno = errno;
    wake();
    errno = savedErrno;
    return;
  }
  leaveBySignal(firstWaiting != 0 ? firstWaiting : signalNumber);
}

void install(int signalNumber, void (*handler)(int), int flags, const sigset_t& mask);

// A stop from outside or the suspend key: the terminal is given back, then the process stops
// by the signal's default; SIGCONT takes it up again. In an orphaned process group the system
// drops the stop: no SIGCONT follows, and the terminal is taken again at once.
// In the background (a read or a change of settings there) the terminal is the shell's, with
// the shell's settings: nothing is given back, and fg takes it afresh.
void onStopSignal(int signalNumber) {
  const int savedErrno = errno;
  if (inForeground()) {
    restoreKeyboard();
    posix::giveScreenBack(suddenScreenGiveBack());
  } else {
    forgetKeyboardTaken();
    forgetScreenTaken();
  }
  const std::sig_atomic_t before = continues;
  signal(signalNumber, SIG_DFL);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signalNumber);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
  raise(signalNumber);  // stopped here until continued
  sigset_t none;
  sigemptyset(&none);
  install(signalNumber, onStopSignal, 0, none);
  if (continues == before && inForeground()) {
    takeKeyboard();
    resumed = 1;  // the give-back moved the cursor: the whole screen again
    wake();
  }
  errno = savedErrno;
}

// Continued: raw mode and the whole screen redrawn at the next key read, when the terminal is
// this program's and no way out has begun; in the background nothing is touched.
void onContinue(int) {
  const int savedErrno = errno;
  continues            = continues + 1;
  if (!wayOutStarted && inForeground()) {
    takeKeyboard();
    resumed = 1;
    wake();
  }
  errno = savedErrno;
}

// A signal that the parent set to be ignored (nohup, a background job) stays ignored.
void install(int signalNumber, void (*handler)(int), int flags, const sigset_t& mask) {
  struct sigaction action {
  }, previous{};
  action.sa_handler = handler;
  action.sa_flags   = flags;
  action.sa_mask    = mask;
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

bool endingSignalWaits() {
  if (firstWaiting != 0) return true;
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (int number = 1; number < NSIG; ++number) {
    if (sigismember(&endingSet, number) == 1 && sigismember(&pending, number) == 1) return true;
  }
  return false;
}

}  // namespace

namespace posix {

void installSignals() {
  makeSets();
  stack_t alternate{};
  alternate.ss_sp   = signalStack;
  alternate.ss_size = sizeof signalStack;
  sigaltstack(&alternate, nullptr);

  sigset_t none;
  sigemptyset(&none);
  // Not restarted: a write that waits for a FIFO's reader ends, so that the key acts.
  install(SIGINT, onInterruptKey, 0, none);
  for (int number : kEndingSignals) install(number, onEndingSignal, 0, handlerSet);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
    install(number, onEndingSignal, 0, handlerSet);
  }
  for (int number : kCrashSignals) install(number, onEndingSignal, SA_ONSTACK, handlerSet);
  // Not restarted either: a key read that a stop interrupted comes back to redraw at once.
  for (int number : kStopSignals) install(number, onStopSignal, 0, none);
  install(SIGCONT, onContinue, 0, none);
  ignore(SIGPIPE);
  ignore(SIGXFSZ);  // a file grown past its limit is a full disk (101), not an end
}

bool endingSignalsHeld() {
  return holds > 0;
}

bool fileWriteGivesUp() {
  // The key acts at once, but in its own way out or a signal's, which have their time.
  if (interruptKeyPressed && (!wayOutStarted || filesBy == 0)) return true;
  if (filesBy != 0 && nowMs() >= filesBy) return true;
  return endingSignalWaits();
}

}  // namespace posix

// The hold taken here is released only by a write given up for a signal (way_out.cpp).
void PosixHost::beginWayOut(bool inHaste) {
  if (!wayOutStarted) {
    sigprocmask(SIG_BLOCK, &wayOutSet, nullptr);
    holds = holds + 1;
  }
  wayOutStarted = 1;
  startScreenDeadline();
  if (inHaste) filesBy = screenDeadline();
}

// A crash signal cannot be noted and returned from: the system holds those meanwhile.
void PosixHost::holdEndingSignals(bool hold) {
  if (hold) {
    if (holds == 0) sigprocmask(SIG_BLOCK, &crashSet, nullptr);
    holds = holds + 1;
  } else if (holds > 0) {
    holds = holds - 1;
    if (holds != 0) return;
    if (firstWaiting != 0) leaveBySignal(firstWaiting);
    sigprocmask(SIG_UNBLOCK, &endingSet, nullptr);
  }
}

void PosixHost::giveScreenBack(std::string_view bytes) {
  posix::giveScreenBack(bytes);
}

void PosixHost::giveTerminalBack() {
  restoreKeyboard();
  forgetScreenTaken();
}

void PosixHost::endProcess(int status) {
  _exit(status);
}

// The signal's own end: its default action, with it alone let in.
void PosixHost::endBySignal(int signalNumber) {
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signalNumber);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
  _exit(128 + signalNumber);  // a default that did not end the process
}
