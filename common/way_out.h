// The one way out of a program: held bytes handed over once, the screen and the keyboard given
// back, the end; every ending (normal, stop, Ctrl-C, memory, signal) takes these steps in order.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "place.h"

// Returned by Host::writeFile when a write that would wait is given up because a way out is
// due (the interrupt key, an ending signal, the way out's time gone): the rest is not written.
inline constexpr int kLeaving = -1;

// Bytes that a file keeps back from the system for speed (the bit file's batch of records).
// Known here from the first held byte to the hand-over, so that every way out, an ending
// signal included, hands them over first, and once.
struct HeldBytes {
  int                 handle = -1;
  const uint8_t*      bytes  = nullptr;
  std::atomic<size_t> count{0};  // raised only once its bytes are stored
  Place               place{};   // the call that held the last of them: where a failure stops
};

// From its first held byte to its hand-over the way out knows of held; false when it knows of
// too many already.
bool holdBytes(HeldBytes& held);
// Hands held's bytes to the system now and forgets them, whatever the outcome: 0 or the write's
// code. Ending signals wait meanwhile, so that none finds the batch half written; a write given
// up for the interrupt key goes the interrupt's way out, for a signal that signal's.
int handOver(HeldBytes& held);
// Writes bytes that nothing holds back (a text file's buffer, a record kept nowhere): 0 or the
// write's code; a write given up for the interrupt key goes the interrupt's way out.
int writeThrough(int handle, const uint8_t* bytes, size_t count);
// Hands over everything held: the first failure's code and its place, or 0. Every wait does
// this before it asks the person, the way out before it gives the screen back.
int handOverEverythingHeld(Place& failedAt);

// The Console's part of the way out, registered by the Console itself: leave brings the screen
// up to date, writes lastLine through when it is not empty (then CR LF), gives the terminal its
// whole height back and leaves the cursor on a fresh line below; suddenBytes do the least of it
// for an end or a stop that cannot ask the Console (a signal's): height back, a fresh line.
struct ScreenGiveBack {
  void (*leave)(std::string_view lastLine) = nullptr;
  std::string_view suddenBytes;
};
void registerScreenGiveBack(const ScreenGiveBack& giveBack);
// Safe in a signal handler.
std::string_view suddenScreenGiveBack();

// An option's mode (--check, --bytes, --help, --version) draws no screen: from now every way
// out leaves it untouched and a stop is a line on standard error, "assembla --check: no memory
// is left (status 203)". words names the mode; it is copied.
void leavePlainly(std::string_view words);
bool leavingPlainly();
// The plain way out: "<mode>: <the code in words> (status N)" on standard error, then the end.
[[noreturn]] void leavePlainlyWith(int code);

// True once a way out has begun: memory that runs out now cannot start another one.
bool wayOutBegun();

// Every way out but a signal's: the held bytes, then the screen (with lastLine written through:
// a stop's line, "^C", or nothing), then the keyboard, then the end with status.
[[noreturn]] void leaveProgram(int status, std::string_view lastLine);
// The interrupt key's way out: pending keys thrown away, "^C", status 255.
[[noreturn]] void leaveByInterrupt();
// When even a stop finds no memory: the held bytes, lastLine on its own (CR LF before and
// after), the terminal given back without the Console's help, the end with status.
[[noreturn]] void leaveWithoutMemory(int status, std::string_view lastLine);
// An ending or crash signal's way out, from its handler: the same steps with only calls that are
// safe there, then the end by the signal itself.
[[noreturn]] void leaveBySignal(int signalNumber);

