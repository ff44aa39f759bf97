// The process-wide host, the codes that the system's failures stop with, and the held bytes.
#include "host.h"

#include <cerrno>
#include <cstdlib>

namespace {

Host* current = nullptr;

struct ErrnoCode {
  int errnoValue;
  int code;
};

// Conditions the programs name; ENOENT depends on the access and is decided below.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOTDIR,   3  }, // a directory on the way is missing
    {EMFILE,    4  }, // too many files open
    {ENFILE,    4  },
    {EACCES,    5  }, // access denied
    {EPERM,     5  },
    {EISDIR,    5  },
    {EROFS,     150}, // write-protected disk
    {ENXIO,     152}, // drive not ready
    {ENODEV,    152},
    {ENOMEDIUM, 152},
    {ENOSPC,    101}, // full disk
    {EDQUOT,    101},
    {EFBIG,     101}, // past the size a file may have: full as far as this file goes
    {EIO,       162}, // general failure of the device
};

// The holders of bytes not yet handed over; read by the signal handlers.
constexpr int           kMaxHolders = 8;
std::atomic<HeldBytes*> holders[kMaxHolders];

void forget(HeldBytes& held) {
  for (std::atomic<HeldBytes*>& slot : holders) {
    if (slot.load(std::memory_order_relaxed) == &held) slot.store(nullptr);
  }
}

// One write of the held bytes; they are gone afterwards.
int writeOut(HeldBytes& held) {
  const size_t count = held.count.load(std::memory_order_acquire);
  const int    code  = count == 0 ? 0 : host().writeFile(held.handle, held.bytes, count);
  held.count.store(0, std::memory_order_release);
  return code;
}

}  // namespace

bool holdBytes(HeldBytes& held) {
  for (std::atomic<HeldBytes*>& slot : holders) {
    if (slot.load(std::memory_order_relaxed) == &held) return true;
  }
  for (std::atomic<HeldBytes*>& slot : holders) {
    HeldBytes* empty = nullptr;
    if (slot.compare_exchange_strong(empty, &held)) return true;
  }
  return false;
}

int handOver(HeldBytes& held) {
  Host& h = host();
  h.holdEndingSignals(true);
  const int code = writeOut(held);
  forget(held);
  h.holdEndingSignals(false);
  return code;
}

int handOverEverythingHeld(Place& failedAt) {
  int first = 0;
  for (std::atomic<HeldBytes*>& slot : holders) {
    HeldBytes* held = slot.load();
    if (held == nullptr) continue;
    const Place place = held->place;
    const int   code  = handOver(*held);
    if (code != 0 && first == 0) {
      first    = code;
      failedAt = place;
    }
  }
  return first;
}

void handOverHeldFromSignal() {
  for (std::atomic<HeldBytes*>& slot : holders) {
    if (HeldBytes* held = slot.load()) writeOut(*held);
  }
}

void Host::exitAtOnce(int status) {
  exitProgram(status);
  std::abort();  // exitProgram never returns
}

Host& host() {
  return current != nullptr ? *current : posixHost();
}

void setHost(Host& replacement) {
  current = &replacement;
}

int codeForErrno(int errnoValue, FileAccess access) {
  if (errnoValue == ENOENT) {
    // A create finds no file only when the directory it goes into is missing.
    const bool creates =
        access == FileAccess::createForWrite || access == FileAccess::createReadWrite;
    return creates ? 3 : 2;
  }
  for (const ErrnoCode& entry : kErrnoCodes) {
    if (entry.errnoValue == errnoValue) return entry.code;
  }
  return kOtherFailure;
}

bool Host::writeOutput(const char* /*bytes*/, size_t /*count*/) {
  return false;
}

void Host::writeError(const char* /*bytes*/, size_t /*count*/) {}

bool Host::outputIsTerminal() const {
  return false;
}

std::string Host::diskName(std::string_view fixedName) {
  if (fixedName.size() >= 3 && fixedName[1] == ':' && fixedName[2] == '\\') {
    fixedName.remove_prefix(3);
  }
  return std::string(fixedName);
}

void Host::endProcess(int status) {
  exitProgram(status);
  std::abort();  // exitProgram never returns
}
