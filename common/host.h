// The one door to the operating system: files by fixed name, node memory, the terminal, the exit.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "place.h"

// How a file is opened; each returns 0 or one of the fatal stop's codes.
enum class FileAccess {
  readExisting,       // TextReader: read-only, the file must exist
  createForWrite,     // TextWriter: created empty (an existing file is emptied)
  createReadWrite,    // RecordFile of the assembler: created empty
  openReadWrite,      // RecordFile of the viewer: existing, read and write access asked
  readUnlessWritten,  // vedibit --bytes: as readExisting, refused (5) while a program writes it
};

// Results of readKeyByte besides a byte 0..255.
inline constexpr int kNoKeyYet    = -1;  // the timeout passed with no byte
inline constexpr int kEndOfInput  = -2;  // the keyboard has no more bytes (not a terminal)
inline constexpr int kInterrupted = -3;  // the interrupt key was pressed while waiting
inline constexpr int kResumed     = -4;  // stopped and continued: the terminal shows another screen

// The code a failed host call stops with when no other names the failure.
inline constexpr int kOtherFailure = 1;

struct Host {
  virtual ~Host() = default;

  // The way out's marks for this host's process (way_out.cpp): whether a way out has begun,
  // and whether an option's mode leaves the screen alone. A new host (a test's) has neither.
  volatile std::sig_atomic_t wayOutHasBegun    = 0;
  bool                       leavesScreenAlone = false;

  // Calls marked [signal-safe] are made from signal handlers too (by the way out, way_out.h):
  // a host implements them with calls that are safe there, and without memory.

  // fixedName is one of the programs' "a:\name" names; the host maps it onto its own files.
  virtual int openFile(std::string_view fixedName, FileAccess access, int& handle) = 0;
  // got < want only at the physical end of the file.
  virtual int readFile(int handle, uint8_t* buffer, size_t want, size_t& got) = 0;
  // 0 when every byte was stored, 101 when fewer were (a full disk), kLeaving (way_out.h) when
  // a write that would wait was given up for a way out, else the failure's code. [signal-safe]
  virtual int writeFile(int handle, const uint8_t* bytes, size_t count) = 0;
  virtual int fileSize(int handle, int64_t& size)                       = 0;
  virtual int closeFile(int handle)                                     = 0;

  // nullptr when no memory is left.
  virtual void* allocate(size_t bytes) = 0;
  virtual void  release(void* block)   = 0;
  // The stack may grow by bytes (the stages' largest need): 0, or 203 when it cannot, checked
  // before anything else happens.
  virtual int takeStack(size_t /*bytes*/) { return 0; }

  // This program alone works on the drive from now until it ends: 0, or the access denied code
  // 5 when another program holds it.
  virtual int takeDrive() { return 0; }

  // Takes the keyboard (raw mode on a terminal), the interrupt key and the signals; once,
  // before any output.
  virtual void startConsole() = 0;
  // Screen bytes (VT100 with UTF-8 text); never fails, errors are dropped. [signal-safe]
  virtual void writeScreen(const char* bytes, size_t count) = 0;
  // The next keyboard byte, waiting at most timeoutMs (negative: no limit).
  virtual int  readKeyByte(int timeoutMs) = 0;
  virtual bool keyboardIsTerminal() const = 0;
  // The flag that the interrupt key raises; the Console reads it at every write. [signal-safe]
  virtual const volatile std::sig_atomic_t& interruptFlag() const = 0;
  bool         interruptPending() const { return interruptFlag() != 0; }
  virtual void discardPendingKeys() = 0;

  // The way out's steps; way_out.cpp alone calls them, in its order. All [signal-safe].
  // No stop or continue takes the terminal from now on, ending signals wait for good, and the
  // screen gets the way out's time (half a second) and no more; inHaste (the interrupt key's
  // and a signal's way out): the held bytes too.
  virtual void beginWayOut(bool /*inHaste*/) {}
  // Ending signals wait while held bytes are handed over (true), and then arrive (false); the
  // holds nest, the outermost release lets a waiting signal in.
  virtual void holdEndingSignals(bool /*hold*/) {}
  // When screen bytes reached a terminal since it was last given back: bytes, one try.
  virtual void giveScreenBack(std::string_view /*bytes*/) {}
  // The keyboard's settings as they were; the screen counts as given back.
  virtual void giveTerminalBack() {}
  // Ends the process at once with status.
  [[noreturn]] virtual void endProcess(int status) = 0;
  // Ends the process as the signal's default action does (the status 128 + its number).
  [[noreturn]] virtual void endBySignal(int signalNumber);

  // The options' mode: the plain streams only, and a write past the file size limit fails
  // rather than ends the process.
  virtual void startPlainOutput() {}
  // The options' plain output, never the screen: standard output (false when not every byte
  // was written) and standard error. A host without them drops the bytes.
  virtual bool writeOutput(const char* bytes, size_t count);
  virtual void writeError(const char* bytes, size_t count);
  virtual bool outputIsTerminal() const;
  // The name that a fixed "a:\name" has on the host, as its user sees it: "vessanto.txt".
  virtual std::string diskName(std::string_view fixedName);
  // From now on the fixed name is the file at path, exactly as its user gave it (--check FILE):
  // opened and named by that path. A host whose files have no paths ignores it.
  virtual void nameFile(std::string_view /*fixedName*/, std::string_view /*path*/) {}
};

Host& host();
void  setHost(Host& replacement);
// The real host of the running process (files in the working directory, the terminal).
Host& posixHost();
// The current host's key byte (its readKeyByte), as the Console asks for one: its one way to a
// key. Natively a call through the interface; in the page a direct call of the page's host, so
// that the build finds every function on the way to a key by itself and makes each able to
// suspend (web/CMakeLists.txt).
int keyByte(int timeoutMs);
// The host a process of this platform has before any setHost, and again when an in-memory
// host it held goes: the POSIX host in a terminal, the page's host in WebAssembly.
Host& processHost();
