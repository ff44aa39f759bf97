// The options of a program: --help, --version, its mode option, and the usage error.
#include "command_line.h"

#include <string>

#include "host.h"

#ifndef PROGRAM_VERSION
#error "PROGRAM_VERSION comes from the CMake project"
#endif

namespace {

void writeText(const std::string& text) {
  host().writeOutput(text.data(), text.size());
}

}  // namespace

bool takeCommandLine(int argc, const char* const* argv, const ProgramOptions& options) {
  bool help = false, version = false, mode = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.empty() || argument[0] != '-') continue;
    if (argument == "--help") {
      help = true;
    } else if (argument == "--version") {
      version = true;
    } else if (argument == options.modeOption) {
      mode = true;
    } else {
      const std::string line = std::string(options.name) + ": unknown option '" +
                               std::string(argument) + "'; usage: " + std::string(options.name) +
                               " [" + std::string(options.modeOption) + " | --help | --version]\n";
      host().writeError(line.data(), line.size());
      host().endProcess(2);
    }
  }
  if (help) {
    writeText(std::string(options.help));
    host().endProcess(0);
  }
  if (version) {
    writeText(std::string(options.name) + " " + PROGRAM_VERSION + "\n");
    host().endProcess(0);
  }
  return mode;
}
