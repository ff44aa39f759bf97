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

  void              startConsole() override {}
  void              writeScreen(const char* bytes, size_t count) override;
  int               readKeyByte(int timeoutMs) override;
  bool              keyboardIsTerminal() const override;
  bool              interruptPending() const override;
  void              discardPendingKeys() override;
  [[noreturn]] void exitProgram(int status) override;
  bool              writeOutput(const char* bytes, size_t count) override;
  void              writeError(const char* bytes, size_t count) override;
  [[noreturn]] void endProcess(int status) override;
};

Host& webHost();
