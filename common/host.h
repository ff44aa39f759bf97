// The one door to the operating system: files by fixed name, node memory, the terminal, the exit.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

  // Takes the keyboard (raw mode on a terminal) and the interrupt key; once, before any output.
  virtual void startConsole() = 0;
  // Screen bytes (VT100 with UTF-8 text); never fails, errors are dropped.
  virtual void writeScreen(const char* bytes, size_t count) = 0;
  // The next keyboard byte, waiting at most timeoutMs (negative: no limit).
  virtual int  readKeyByte(int timeoutMs) = 0;
  virtual bool keyboardIsTerminal() const = 0;
  virtual bool interruptPending() const   = 0;
  virtual void discardPendingKeys()       = 0;
  // Gives the terminal back as it was and ends the process.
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
