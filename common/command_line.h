// The options of a program: --help, --version, its own mode options, and a usage error.
#pragma once

#include <string>
#include <string_view>

inline constexpr int kModeOptions = 3;

struct ProgramOptions {
  std::string_view name;                       // "assembla"
  std::string_view modeOptions[kModeOptions];  // "--check", "--labels"; empty: none
  bool             modesTakeFile;              // a mode option reads FILE, the first word
  std::string_view usage;                      // "[--check [FILE] | --help | --version]"
  std::string_view help;                       // the text --help writes
  int              linesMode = -1;  // the mode option that takes LINES after FILE, -1: none
};

// What the command line asks for: no mode (-1) or the index of the mode option given, and
// FILE and LINES when they were given to it (empty otherwise). For the mode that takes LINES,
// one word alone is LINES when it reads as line numbers (looksLikeLines), else FILE.
struct ModeChosen {
  int              mode = -1;
  std::string_view file;
  std::string_view lines;
};

// "12" or "12-20": digits, or digits, "-" and digits.
bool looksLikeLines(std::string_view word);

// A usage error found after the command line was taken: the usage line on standard error and
// status 2.
[[noreturn]] void refuseUsage(const ProgramOptions& options, const std::string& what);

// Answers --help and --version on standard output, and any other argument that begins with
// "-" and is no mode option, two mode options, or a second word after a mode option that
// takes FILE, with a usage line on standard error, each ending the process (status 0, 0 and
// 2) before anything else happens. Words are ignored when no mode option is given.
ModeChosen takeCommandLine(int argc, const char* const* argv, const ProgramOptions& options);
