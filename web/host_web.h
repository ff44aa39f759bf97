// The host of the programs in a web page: files, screen, keys and the end all kept by the page.
#pragma once

#include "host.h"

// Every call goes to the page's script (web/host_web.js): the files of drive A: are its byte
// arrays, the screen bytes go to its terminal, a wait for a key suspends the program until the
// page hands one over, and the end throws the program's status out to the page.
struct WebHost final : Host {
  int   openFile(std::string_view fixedName, FileAccess access, int& handle) override;
  int   readFile(int handle, uint8_t* buffer, size_t want, size_t& got) override;
  int   writeFile(int handle, const uint8_t* bytes, size_t count) override;
  int   fileSize(int handle, int64_t& size) override;
  int   closeFile(int handle) override;
  void* allocate(size_t bytes) override;
  void  release(void* block) override;

  void                              startConsole() override;
  void                              writeScreen(const char* bytes, size_t count) override;
  int                               readKeyByte(int timeoutMs) override;
  bool                              keyboardIsTerminal() const override;
  const volatile std::sig_atomic_t& interruptFlag() const override { return interrupt; }
  void                              discardPendingKeys() override;
  bool                              writeOutput(const char* bytes, size_t count) override;
  void                              writeError(const char* bytes, size_t count) override;
  [[noreturn]] void                 endProcess(int status) override;

  // The page's interrupt key, as the program last heard of it: the page's script runs only
  // while the program waits for a key, so it is taken from the page after every such wait.
  volatile std::sig_atomic_t interrupt = 0;
};

Host& webHost();
