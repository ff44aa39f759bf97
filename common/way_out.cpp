// The way out: the held bytes, their single hand-over, the screen's and keyboard's give-back and
// the end, in one order for every ending.
#include "way_out.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "failure_words.h"
#include "host.h"

namespace {

// The holders of bytes not yet handed over; read by the signal handlers.
constexpr int           kMaxHolders = 8;
std::atomic<HeldBytes*> holders[kMaxHolders];

ScreenGiveBack screen;
char           plainWords[48];  // the mode's name, NUL-ended

void forget(HeldBytes& held) {
  for (std::atomic<HeldBytes*>& slot : holders) {
    if (slot.load(std::memory_order_relaxed) == &held) slot.store(nullptr);
  }
}

// One write of the held bytes (the caller holds ending signals back); they are gone afterwards,
// so that nothing hands them over a second time. Safe in a signal handler.
int writeOut(HeldBytes& held) {
  const size_t count = held.count.load(std::memory_order_acquire);
  const int    code  = count == 0 ? 0 : host().writeFile(held.handle, held.bytes, count);
  held.count.store(0, std::memory_order_release);
  return code;
}

// The first step of every way out: no stop or continue takes the terminal from here on, ending
// signals wait for good, and the screen's time starts (in haste: the held bytes' too).
void begin(bool inHaste) {
  host().wayOutHasBegun = 1;
  host().beginWayOut(inHaste);
}

// Hands over everything held in a way out: true when a write was given up.
bool handOverInTheWayOut() {
  bool gaveUp = false;
  for (std::atomic<HeldBytes*>& slot : holders) {
    if (HeldBytes* held = slot.load()) {
      gaveUp |= writeOut(*held) == kLeaving;
      slot.store(nullptr);
    }
  }
  return gaveUp;
}

// A write given up outside a way out was given up for the interrupt key: for an ending signal
// the run has ended as the hold was released.
int actOnGivenUp(int code) {
  if (code == kLeaving && !host().wayOutHasBegun) leaveByInterrupt();
  return code;
}

// The end once the terminal is given back; a write given up for an ending signal lets that
// signal in now, which ends the run as that signal.
[[noreturn]] void end(int status, bool gaveUp) {
  Host& h = host();
  if (gaveUp) h.holdEndingSignals(false);
  h.endProcess(status);
  std::abort();  // endProcess never returns; the compiler cannot see it through the call
}

}  // namespace

bool holdBytes(HeldBytes& held) {
  for (std::atomic<HeldBytes*>& slot : holders) {
    if (slot.load(std::memory_order_relaxed) == &held) return true;
  }
  for (std::atomic<HeldBytes*>& slot : holders) {
    HeldBytes* empty = nullptr;
    if (slot.compare_exchange_strong(empty, &held)) return true;
  }
  return false;
}

int handOver(HeldBytes& held) {
  Host& h = host();
  h.holdEndingSignals(true);
  const int code = writeOut(held);
  forget(held);
  h.holdEndingSignals(false);  // a signal that gave the write up arrives here and ends the run
  return actOnGivenUp(code);
}

int writeThrough(int handle, const uint8_t* bytes, size_t count) {
  return actOnGivenUp(host().writeFile(handle, bytes, count));
}

int handOverEverythingHeld(Place& failedAt) {
  int first = 0;
  for (std::atomic<HeldBytes*>& slot : holders) {
    HeldBytes* held = slot.load();
    if (held == nullptr) continue;
    const Place place = held->place;
    const int   code  = handOver(*held);
    if (code != 0 && first == 0) {
      first    = code;
      failedAt = place;
    }
  }
  return first;
}

void registerScreenGiveBack(const ScreenGiveBack& giveBack) {
  screen = giveBack;
}

std::string_view suddenScreenGiveBack() {
  return host().leavesScreenAlone ? std::string_view() : screen.suddenBytes;
}

void leavePlainly(std::string_view words) {
  const size_t length = words.size() < sizeof plainWords - 1 ? words.size() : sizeof plainWords - 1;
  std::memcpy(plainWords, words.data(), length);
  plainWords[length]       = '\0';
  host().leavesScreenAlone = true;
  host().startPlainOutput();
}

bool leavingPlainly() {
  return host().leavesScreenAlone;
}

void leavePlainlyWith(int code) {
  host().wayOutHasBegun = 1;
  // Built without memory, which may be what ran out.
  char                   line[160];
  const std::string_view words = failureInWords(code);
  const int length = std::snprintf(line, sizeof line, "%s: %.*s (status %d)\n", plainWords,
                                   static_cast<int>(words.size()), words.data(), code);
  Host&     h      = host();
  if (length > 0) h.writeError(line, std::min(static_cast<size_t>(length), sizeof line - 1));
  h.endProcess(code);
  std::abort();
}

bool wayOutBegun() {
  return host().wayOutHasBegun != 0;
}

namespace {

// Every way out but a signal's and memory's.
[[noreturn]] void leave(int status, std::string_view lastLine, bool inHaste) {
  begin(inHaste);
  const bool gaveUp = handOverInTheWayOut();
  Host&      h      = host();
  // The interrupt key that cut a normal end's wait for a FIFO's reader ends it as the key does.
  if (gaveUp && lastLine.empty() && h.interruptPending()) {
    h.discardPendingKeys();
    status   = 255;
    lastLine = "^C";
  }
  if (!host().leavesScreenAlone && screen.leave != nullptr) screen.leave(lastLine);
  h.giveTerminalBack();
  end(status, gaveUp);
}

}  // namespace

void leaveProgram(int status, std::string_view lastLine) {
  leave(status, lastLine, false);
}

void leaveByInterrupt() {
  host().discardPendingKeys();
  leave(255, "^C", true);
}

void leaveWithoutMemory(int status, std::string_view lastLine) {
  begin(false);
  const bool gaveUp = handOverInTheWayOut();
  Host&      h      = host();
  if (!host().leavesScreenAlone) {
    h.writeScreen("\r\n", 2);
    h.writeScreen(lastLine.data(), lastLine.size());
    h.writeScreen("\r\n", 2);
    h.giveScreenBack(screen.suddenBytes);
  }
  h.giveTerminalBack();
  end(status, gaveUp);
}

void leaveBySignal(int signalNumber) {
  begin(true);
  handOverInTheWayOut();
  Host& h = host();
  h.giveScreenBack(suddenScreenGiveBack());
  h.giveTerminalBack();
  h.endBySignal(signalNumber);
  std::abort();
}
