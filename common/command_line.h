// The options of a program: --help, --version, its own mode options, and a usage error.
#pragma once

#include <string_view>

inline constexpr int kModeOptions = 2;

struct ProgramOptions {
  std::string_view name;                       // "assembla"
  std::string_view modeOptions[kModeOptions];  // "--check", "--labels"; empty: none
  bool             modesTakeFile;              // a mode option reads FILE, the first word
  std::string_view usage;                      // "[--check [FILE] | --help | --version]"
  std::string_view help;                       // the text --help writes
};

// What the command line asks for: no mode (-1) or the index of the mode option given, and
// FILE when one was given to it (empty otherwise).
struct ModeChosen {
  int              mode = -1;
  std::string_view file;
};

// Answers --help and --version on standard output, and any other argument that begins with
// "-" and is no mode option, two mode options, or a second word after a mode option that
// takes FILE, with a usage line on standard error, each ending the process (status 0, 0 and
// 2) before anything else happens. Words are ignored when no mode option is given.
ModeChosen takeCommandLine(int argc, const char* const* argv, const ProgramOptions& options);
