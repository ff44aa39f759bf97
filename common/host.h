// The one door to the operating system: files by fixed name, node memory, the terminal, the exit.
#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "place.h"

// How a file is opened; each returns 0 or one of the fatal stop's codes.
enum class FileAccess {
  readExisting,     // TextReader: read-only, the file must exist
  createForWrite,   // TextWriter: created empty (an existing file is emptied)
  createReadWrite,  // RecordFile of the assembler: created empty
  openReadWrite,    // RecordFile of the viewer: existing, read and write access asked
};

// Results of readKeyByte besides a byte 0..255.
inline constexpr int kNoKeyYet    = -1;  // the timeout passed with no byte
inline constexpr int kEndOfInput  = -2;  // the keyboard has no more bytes (not a terminal)
inline constexpr int kInterrupted = -3;  // the interrupt key was pressed while waiting
inline constexpr int kResumed     = -4;  // stopped and continued: the terminal shows another screen

// The code a failed host call stops with; every unnamed errno gets kOtherFailure.
inline constexpr int kOtherFailure = 1;
int                  codeForErrno(int errnoValue, FileAccess access);

struct Host {
  virtual ~Host() = default;

  // fixedName is one of the programs' "a:\name" names; the host maps it onto its own files.
  virtual int openFile(std::string_view fixedName, FileAccess access, int& handle) = 0;
  // got < want only at the physical end of the file.
  virtual int readFile(int handle, uint8_t* buffer, size_t want, size_t& got) = 0;
  // 0 when every byte was stored, 101 when fewer were (a full disk), else the failure's code.
  virtual int writeFile(int handle, const uint8_t* bytes, size_t count) = 0;
  virtual int fileSize(int handle, int64_t& size)                       = 0;
  virtual int closeFile(int handle)                                     = 0;

  // nullptr when no memory is left.
  virtual void* allocate(size_t bytes) = 0;
  virtual void  release(void* block)   = 0;

  // This program alone works on the drive from now until it ends: 0, or the access denied code
  // 5 when another program holds it.
  virtual int takeDrive() { return 0; }
  // Ending signals wait while held bytes are handed over (true), and then arrive (false).
  virtual void holdEndingSignals(bool /*hold*/) {}
  // The end when even a stop finds no memory: held bytes, then the terminal given back with
  // no help from the Console (its settings, its whole height, a fresh line).
  [[noreturn]] virtual void exitAtOnce(int status);

  // Takes the keyboard (raw mode on a terminal) and the interrupt key; once, before any output.
  virtual void startConsole() = 0;
  // Screen bytes (VT100 with UTF-8 text); never fails, errors are dropped.
  virtual void writeScreen(const char* bytes, size_t count) = 0;
  // The next keyboard byte, waiting at most timeoutMs (negative: no limit).
  virtual int  readKeyByte(int timeoutMs) = 0;
  virtual bool keyboardIsTerminal() const = 0;
  virtual bool interruptPending() const   = 0;
  virtual void discardPendingKeys()       = 0;
  // Hands every held byte over, gives the terminal back as it was and ends the process.
  [[noreturn]] virtual void exitProgram(int status) = 0;

  // The options' plain output, never the screen: standard output (false when not every byte
  // was written) and standard error. A host without them drops the bytes.
  virtual bool writeOutput(const char* bytes, size_t count);
  virtual void writeError(const char* bytes, size_t count);
  virtual bool outputIsTerminal() const;
  // The name that a fixed "a:\name" has on the host, as its user sees it: "vessanto.txt".
  virtual std::string diskName(std::string_view fixedName);
  // Ends the process at once, the terminal untouched (for the options, which never take it).
  [[noreturn]] virtual void endProcess(int status);

  // When a host sets it: the flag that interruptPending reads, which the Console tests at
  // every write without a call.
  const volatile std::sig_atomic_t* interruptFlag = nullptr;
};

Host& host();
void  setHost(Host& replacement);
// The real host of the running process (files in the working directory, the terminal).
Host& posixHost();

// Bytes that a file keeps back from the system for speed (the bit file's batch of records).
// The host knows where they are, so that every way the process ends, an ending signal
// included, hands them over first.
struct HeldBytes {
  int                 handle = -1;
  const uint8_t*      bytes  = nullptr;
  std::atomic<size_t> count{0};  // raised only once its bytes are stored
  Place               place{};   // the call that held the last of them: where a failure stops
};

// From its first held byte to its hand-over the host knows of held; false when it knows of
// too many already.
bool holdBytes(HeldBytes& held);
// Hands held's bytes to the system now and forgets them, whatever the outcome: 0 or the
// write's code. No ending signal arrives in between.
int handOver(HeldBytes& held);
// Hands over everything held: the first failure's code and its place, or 0.
int handOverEverythingHeld(Place& failedAt);
// The same from a signal handler, failures ignored: only calls that are safe there.
void handOverHeldFromSignal();
