// The codes that the system's failures stop with, by errno.
#include <cerrno>

#include "host_posix.h"

namespace {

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
    {EPIPE,     152}, // a FIFO whose reader has left: no reader, as at its opening
    {ENOSPC,    101}, // full disk
    {EDQUOT,    101},
    {EFBIG,     101}, // past the size a file may have: full as far as this file goes
    {EIO,       162}, // general failure of the device
};

}  // namespace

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
