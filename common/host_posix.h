// The host of the running process: files in the working directory, the terminal, signals.
#pragma once

#include <termios.h>

#include <string>

#include "host.h"

struct PosixHost final : Host {
  // Files, the drive's lock and memory (host_posix_files.cpp).
  int   openFile(std::string_view fixedName, FileAccess access, int& handle) override;
  int   readFile(int handle, uint8_t* buffer, size_t want, size_t& got) override;
  int   writeFile(int handle, const uint8_t* bytes, size_t count) override;
  int   fileSize(int handle, int64_t& size) override;
  int   closeFile(int handle) override;
  void* allocate(size_t bytes) override;
  void  release(void* block) override;
  int   takeDrive() override;

  // The terminal, the interrupt key, the signals and the exit (host_posix_terminal.cpp).
  void              startConsole() override;
  void              holdEndingSignals(bool hold) override;
  [[noreturn]] void exitAtOnce(int status) override;
  void              writeScreen(const char* bytes, size_t count) override;
  int               readKeyByte(int timeoutMs) override;
  bool              keyboardIsTerminal() const override;
  bool              interruptPending() const override;
  void              discardPendingKeys() override;
  [[noreturn]] void exitProgram(int status) override;

  // Standard output and error for the options (host_posix_streams.cpp).
  bool              writeOutput(const char* bytes, size_t count) override;
  void              writeError(const char* bytes, size_t count) override;
  bool              outputIsTerminal() const override;
  std::string       diskName(std::string_view fixedName) override;
  [[noreturn]] void endProcess(int status) override;
};

// The working-directory file that a fixed "a:\name" stands for: the exact lower-case name,
// else an existing name that differs only in letter case, else the lower-case name.
std::string hostPathFor(std::string_view fixedName);
