// The options of a program: --help, --version, its own mode option, and a usage error.
#pragma once

#include <string_view>

struct ProgramOptions {
  std::string_view name;        // "assembla"
  std::string_view modeOption;  // "--check"
  std::string_view help;        // the text --help writes
};

// Answers --help and --version on standard output, and any other argument that begins with
// "-" and is not the mode option with a usage line on standard error, each ending the process
// (status 0, 0 and 2) before anything else happens. Returns whether the mode option was given;
// other arguments are ignored.
bool takeCommandLine(int argc, const char* const* argv, const ProgramOptions& options);
