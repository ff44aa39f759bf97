// A host held in memory for tests and fuzz targets: files, screen, keys, faults.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host.h"

// What endProcess throws, so that a test sees the stop and its status.
struct ProgramExit {
  int status;
};

// The status of the stop that body ends in; -1 when it returns.
template <typename Body>
int exitStatusOf(Body body) {
  try {
    body();
  } catch (const ProgramExit& stop) {
    return stop.status;
  }
  return -1;
}

struct MemoryHost final : Host {
  MemoryHost() = default;
  // Frees every block still allocated, and gives the process its real host back when this
  // one is current. Destroy whatever releases through it (a Run) first.
  ~MemoryHost() override;
  MemoryHost(const MemoryHost&)            = delete;
  MemoryHost& operator=(const MemoryHost&) = delete;

  // Files are named as after "a:\": "vessanto.txt".
  void        putFile(const std::string& name, std::string bytes);
  bool        hasFile(const std::string& name) const;
  std::string fileBytes(const std::string& name) const;  // empty when there is no such file

  // Faults: every later open of name fails with code; writes to name store no byte past
  // capacity and then report 101, a full disk; allocate gives nullptr after count successes.
  void failOpen(const std::string& name, int code);
  // The open-th open of name (counted from 1) finds bytes there instead of what it held.
  void changeAtOpen(const std::string& name, int open, std::string bytes);
  void limitCapacity(const std::string& name, size_t capacity);
  void limitAllocations(long count);

  // Keys: the bytes of keys, then the end of input. The interrupt key: raised now, or at the
  // key read that follows the first afterKeyReads reads (that read returns kInterrupted).
  void setKeys(std::string keys);
  void raiseInterrupt() { interrupt = 1; }
  void raiseInterruptAfter(long afterKeyReads) { interruptAfterReads = afterKeyReads; }

  std::string screen;                    // every byte given to writeScreen
  std::string output;                    // every byte given to writeOutput (standard output)
  std::string errors;                    // every byte given to writeError (standard error)
  bool        outputTerminal   = false;  // what outputIsTerminal answers
  bool        keyboardTerminal = false;  // what keyboardIsTerminal answers
  bool        consoleStarted   = false;
  bool        keysDiscarded    = false;
  long        keyReads         = 0;  // calls of readKeyByte
  int         openHandles() const;
  size_t      liveAllocations() const { return blocks.size(); }

  // The drive's lock: taken by takeDrive, or (a fault) held by another program, which makes
  // takeDrive refuse it with code 5.
  bool driveTaken         = false;
  bool driveHeldElsewhere = false;

  int   openFile(std::string_view fixedName, FileAccess access, int& handle) override;
  int   readFile(int handle, uint8_t* buffer, size_t want, size_t& got) override;
  int   writeFile(int handle, const uint8_t* bytes, size_t count) override;
  int   fileSize(int handle, int64_t& size) override;
  int   closeFile(int handle) override;
  void* allocate(size_t bytes) override;
  void  release(void* block) override;
  int   takeDrive() override;

  void                              startConsole() override { consoleStarted = true; }
  void                              writeScreen(const char* bytes, size_t count) override;
  int                               readKeyByte(int timeoutMs) override;
  bool                              keyboardIsTerminal() const override { return keyboardTerminal; }
  const volatile std::sig_atomic_t& interruptFlag() const override { return interrupt; }
  void                              discardPendingKeys() override;
  bool                              writeOutput(const char* bytes, size_t count) override;
  void                              writeError(const char* bytes, size_t count) override;
  bool                              outputIsTerminal() const override { return outputTerminal; }
  [[noreturn]] void                 endProcess(int status) override;

 private:
  struct OpenFile {
    std::string name;
    size_t      position = 0;
    bool        open     = false;
  };

  std::map<std::string, std::string> files;
  std::map<std::string, int>         openFailures;
  struct Change {
    int         open;
    std::string bytes;
  };
  std::map<std::string, Change> changes;
  std::map<std::string, int>    opens;
  std::map<std::string, size_t> capacities;
  std::vector<OpenFile>         handles;
  std::set<void*>               blocks;
  long                          allocationsLeft = -1;  // negative: no limit
  std::string                   keyBytes;
  size_t                        keyPosition         = 0;
  volatile std::sig_atomic_t    interrupt           = 0;
  long                          interruptAfterReads = -1;

  OpenFile* openAt(int handle);
};
