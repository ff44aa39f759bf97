// The stop codes in words, for the options' messages on standard error.
#include "failure_words.h"

namespace {

struct CodeWords {
  int              code;
  // Views a string literal, which lives as long as the program, so callers may keep the result.
  std::string_view words;
};

// Row order is free, but each code needs one row: the search stops at the first match.
constexpr CodeWords kCodeWords[] = {
    {2,   "the file does not exist"                      },
    {3,   "the path does not exist"                      },
    {4,   "too many files are open"                      },
    {5,   "access is denied, or it is not a regular file"},
    {100, "a record could not be read whole"             },
    {101, "the disk is full"                             },
    {150, "the disk is write-protected"                  },
    {152, "the drive is not ready"                       },
    {162, "the device failed (an input/output error)"    },
    {203, "no memory is left"                            },
};

}  // namespace

std::string_view failureInWords(int code) {
  for (const CodeWords& entry : kCodeWords) {
    if (entry.code == code) return entry.words;
  }
  // Reached by codes without a row: 103, the stop for a file not open, matches none of the ten.
  return "the system failed";
}
