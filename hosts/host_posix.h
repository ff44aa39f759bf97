// The host of the running process: files in the working directory, the terminal, signals.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include "host.h"

// The code a failed system call stops with, by its errno and the access it was for; every
// errno not named gets kOtherFailure (host_posix_errors.cpp).
int codeForErrno(int errnoValue, FileAccess access);

struct PosixHost final : Host {
  // Files, the drive's lock and memory (host_posix_files.cpp).
  int   openFile(std::string_view fixedName, FileAccess access, int& handle) override;
  int   readFile(int handle, uint8_t* buffer, size_t want, size_t& got) override;
  int   writeFile(int handle, const uint8_t* bytes, size_t count) override;
  int   fileSize(int handle, int64_t& size) override;
  int   closeFile(int handle) override;
  void* allocate(size_t bytes) override;
  void  release(void* block) override;
  int   takeStack(size_t bytes) override;
  int   takeDrive() override;

  // The keyboard and the screen (host_posix_terminal.cpp).
  void                              startConsole() override;
  void                              writeScreen(const char* bytes, size_t count) override;
  int                               readKeyByte(int timeoutMs) override;
  bool                              keyboardIsTerminal() const override;
  const volatile std::sig_atomic_t& interruptFlag() const override;
  void                              discardPendingKeys() override;

  // The signals and the way out's steps (host_posix_signals.cpp).
  void              beginWayOut(bool inHaste) override;
  void              holdEndingSignals(bool hold) override;
  void              giveScreenBack(std::string_view bytes) override;
  void              giveTerminalBack() override;
  [[noreturn]] void endProcess(int status) override;
  [[noreturn]] void endBySignal(int signalNumber) override;

  // Standard output and error for the options (host_posix_streams.cpp).
  void        startPlainOutput() override;
  bool        writeOutput(const char* bytes, size_t count) override;
  void        writeError(const char* bytes, size_t count) override;
  bool        outputIsTerminal() const override;
  std::string diskName(std::string_view fixedName) override;
  void        nameFile(std::string_view fixedName, std::string_view path) override;

  // The file a fixed name stands for: the one named by nameFile, else hostPathFor's.
  std::string pathFor(std::string_view fixedName) const;
  std::string namedFixed, namedPath;
};

// The working-directory file that a fixed "a:\name" stands for: the exact lower-case name,
// else an existing name that differs only in letter case, else the lower-case name.
std::string hostPathFor(std::string_view fixedName);

// What the POSIX host's files share about the terminal, the signals and the way out; every
// call here is safe in a signal handler.
namespace posix {

// The flags that handlers raise.
extern volatile std::sig_atomic_t interruptKeyPressed;
extern volatile std::sig_atomic_t resumed;        // continued in the foreground: redraw
extern volatile std::sig_atomic_t wayOutStarted;  // no stop or continue takes the terminal now

// The keyboard's settings: raw as the programs want it, or as they were.
void takeKeyboard();
void restoreKeyboard();
// The shell's settings are in force (the program is in the background): nothing to restore.
void forgetKeyboardTaken();
// Whether this process's group owns the terminal (true where there is no terminal).
bool inForeground();
// The handlers' self-pipe: a handler wakes a wait; drained by the wait.
int  wakeDescriptor();
void wake();
void drainWake();
// Milliseconds on a clock that never goes back.
int64_t nowMs();
// The screen's last moment (0: none yet): set at the interrupt key or a way out's start.
int64_t screenDeadline();
void    startScreenDeadline();
// The screen counts as given back; gives it back with bytes first when it was taken.
void giveScreenBack(std::string_view bytes);
void forgetScreenTaken();

// A write to a file that would wait is given up: an ending signal waits, the interrupt key was
// pressed, or the hurried way out's time is gone.
bool fileWriteGivesUp();
// At most this long between two looks at fileWriteGivesUp while a file write waits.
inline constexpr int kFileWaitSliceMs = 100;
// A hand-over or a way out holds the ending signals back now.
bool endingSignalsHeld();
// Installs the handlers (host_posix_signals.cpp).
void installSignals();

}  // namespace posix
