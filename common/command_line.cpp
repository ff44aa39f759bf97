// The options of a program: --help, --version, its mode option, and the usage error.
#include "command_line.h"

#include <string>

#include "host.h"
#include "way_out.h"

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
  // Any option answers on the plain streams: whatever goes wrong, the screen stays untouched.
  const auto plainly = [&options](bool withMode) {
    const std::string words =
        std::string(options.name) + (withMode ? " " + std::string(options.modeOption) : "");
    leavePlainly(words);
  };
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
      plainly(false);
      const std::string line = std::string(options.name) + ": unknown option '" +
                               std::string(argument) + "'; usage: " + std::string(options.name) +
                               " [" + std::string(options.modeOption) + " | --help | --version]\n";
      host().writeError(line.data(), line.size());
      host().endProcess(2);
    }
  }
  if (help || version) plainly(false);
  if (help) {
    writeText(std::string(options.help));
    host().endProcess(0);
  }
  if (version) {
    writeText(std::string(options.name) + " " + PROGRAM_VERSION + "\n");
    host().endProcess(0);
  }
  if (mode) plainly(true);
  return mode;
}
