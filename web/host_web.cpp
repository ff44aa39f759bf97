// The browser's host: each call handed to the page's script, which keeps the files and keys.
#include "host_web.h"

#include <cstdlib>
#include <string>

// The page's side of every call, in web/host_web.js. A result below 0 is minus a stop's code.
extern "C" {
int               webOpen(const char* name, int nameLength, int access);
int               webRead(int handle, uint8_t* buffer, int want);
int               webWrite(int handle, const uint8_t* bytes, int count);
int               webSize(int handle);
int               webClose(int handle);
void              webScreen(const char* bytes, int count);
int               webKey(int timeoutMs);  // suspends the program while the page waits for a key
int               webKeyboardIsTerminal();
int               webInterruptPending();
void              webDiscardKeys();
void              webOutput(int toError, const char* bytes, int count);
[[noreturn]] void webExit(int status);  // throws out to the page; the program never resumes
}

namespace {

// The page hands files and keys over as ints: the access keeps its order in FileAccess.
int accessNumber(FileAccess access) {
  return static_cast<int>(access);
}

}  // namespace

namespace {

WebHost& thePage() {
  static WebHost host;
  return host;
}

bool keyAsked = false;  // keyByte's call of the key read under way

}  // namespace

Host& webHost() {
  return thePage();
}

// In the page the process's own host is this one.
Host& processHost() {
  return thePage();
}

// The page has no other host: the key read named directly, not through the interface.
int keyByte(int timeoutMs) {
  keyAsked       = true;
  const int byte = thePage().WebHost::readKeyByte(timeoutMs);
  keyAsked       = false;
  return byte;
}

int WebHost::openFile(std::string_view fixedName, FileAccess access, int& handle) {
  const std::string name = diskName(fixedName);
  const int result = webOpen(name.data(), static_cast<int>(name.size()), accessNumber(access));
  if (result < 0) return -result;
  handle = result;
  return 0;
}

int WebHost::readFile(int handle, uint8_t* buffer, size_t want, size_t& got) {
  const int result = webRead(handle, buffer, static_cast<int>(want));
  got              = result < 0 ? 0 : static_cast<size_t>(result);
  return result < 0 ? -result : 0;
}

int WebHost::writeFile(int handle, const uint8_t* bytes, size_t count) {
  return -webWrite(handle, bytes, static_cast<int>(count));
}

int WebHost::fileSize(int handle, int64_t& size) {
  const int result = webSize(handle);
  if (result < 0) return -result;
  size = result;
  return 0;
}

int WebHost::closeFile(int handle) {
  return -webClose(handle);
}

void* WebHost::allocate(size_t bytes) {
  return std::malloc(bytes != 0 ? bytes : 1);
}

void WebHost::release(void* block) {
  std::free(block);
}

void WebHost::writeScreen(const char* bytes, size_t count) {
  webScreen(bytes, static_cast<int>(count));
}

void WebHost::startConsole() {
  interrupt = webInterruptPending();
}

int WebHost::readKeyByte(int timeoutMs) {
  // A wait for a key reached through the interface, not by keyByte, would suspend functions the
  // build did not make able to: the program stops here instead of going on wrong.
  if (!keyAsked) __builtin_trap();
  const int key = webKey(timeoutMs);
  interrupt     = webInterruptPending();
  return key;
}

bool WebHost::keyboardIsTerminal() const {
  return webKeyboardIsTerminal() != 0;
}

void WebHost::discardPendingKeys() {
  webDiscardKeys();
}

bool WebHost::writeOutput(const char* bytes, size_t count) {
  webOutput(0, bytes, static_cast<int>(count));
  return true;
}

void WebHost::writeError(const char* bytes, size_t count) {
  webOutput(1, bytes, static_cast<int>(count));
}

void WebHost::endProcess(int status) {
  webExit(status);
}
