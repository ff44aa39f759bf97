// The options of a program: --help, --version, its mode options, and the usage error.
#include "command_line.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "host.h"
#include "shown_name.h"
#include "way_out.h"

#ifndef PROGRAM_VERSION
#error "PROGRAM_VERSION comes from the CMake project"
#endif

namespace {

// The answer of --help or --version, and the end: 0 once it is written whole, else 1 and why.
[[noreturn]] void answer(std::string_view option, const std::string& text) {
  // Success is claimed only if the whole text went out, so a script can trust the exit code; a
  // failed write is told on the error stream with code 1.
  if (host().writeOutput(text.data(), text.size())) host().endProcess(0);
  const std::string line = std::string(option) + ": cannot write standard output\n";
  host().writeError(line.data(), line.size());
  host().endProcess(1);
  std::abort();  // endProcess never returns
}

[[noreturn]] void usageError(const ProgramOptions& options, const std::string& what) {
  // Must come before the message, which belongs on the plain streams. Code 2 sets a usage error
  // apart from the 1 of a failed write.
  leavePlainly(options.name);
  const std::string line = std::string(options.name) + ": " + what +
                           "; usage: " + std::string(options.name) + " " +
                           std::string(options.usage) + "\n";
  host().writeError(line.data(), line.size());
  host().endProcess(2);
  std::abort();  // endProcess never returns
}

int modeIndex(const ProgramOptions& options, std::string_view argument) {
  for (int i = 0; i < kModeOptions; ++i) {
    // Unused slots are empty and are skipped, so they match no argument.
    if (!options.modeOptions[i].empty() && argument == options.modeOptions[i]) return i;
  }
  return -1;
}

}  // namespace

bool looksLikeLines(std::string_view word) {
  // Accepts 120 and 10-20. Refuses 10-, -20 and 1-2-3, since each side of the first dash must be
  // digits alone and not empty.
  const size_t dash   = word.find('-');
  auto         digits = [](std::string_view part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return dash == std::string_view::npos
             ? digits(word)
             : digits(word.substr(0, dash)) && digits(word.substr(dash + 1));
}

void refuseUsage(const ProgramOptions& options, const std::string& what) {
  // Gives other files the same message and exit code, as usageError is private to this one.
  usageError(options, what);
}

ModeChosen takeCommandLine(int argc, const char* const* argv, const ProgramOptions& options) {
  bool             help = false, version = false;
  ModeChosen       chosen;
  std::string_view secondWord, thirdWord;
  bool             emptyWord = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.empty() || argument[0] != '-') {
      // Empty words are only remembered here; whether one is an error depends on the mode, known
      // after the loop.
      emptyWord = emptyWord || argument.empty();
      if (chosen.file.empty() && !argument.empty()) {
        chosen.file = argument;
      } else if (secondWord.empty()) {
        secondWord = argument;
      } else if (thirdWord.empty()) {
        // Further words are dropped: a third is already enough to refuse the line below.
        thirdWord = argument;
      }
      continue;
    }
    if (argument == "--help") {
      help = true;
    } else if (argument == "--version") {
      version = true;
    } else if (const int mode = modeIndex(options, argument); mode >= 0) {
      // Repeating the same mode is accepted; only two different ones clash.
      if (chosen.mode >= 0 && chosen.mode != mode) {
        usageError(options, std::string(options.modeOptions[chosen.mode]) + " and " +
                                std::string(argument) + " do not go together");
      }
      chosen.mode = mode;
    } else {
      // Ends the program inside the loop, so a bad option anywhere wins over --help, even one
      // given earlier.
      usageError(options, "unknown option '" + shownName(argument) + "'");
    }
  }
  // From an option on, whatever goes wrong is said on the plain streams: the screen stays
  // untouched.
  if (help || version) leavePlainly(options.name);
  const std::string name(options.name);
  // answer does not return, so --help wins when both are given.
  if (help) answer(name + " --help", std::string(options.help));
  if (version) answer(name + " --version", name + " " + PROGRAM_VERSION + "\n");
  // Without a mode the words go back unjudged: surplus or empty ones raise no error here.
  if (chosen.mode < 0) return chosen;
  leavePlainly(std::string(options.name) + " " + std::string(options.modeOptions[chosen.mode]));
  // Any words given are discarded for a program whose modes read no file.
  if (!options.modesTakeFile) return ModeChosen{chosen.mode, {}, {}};
  // An empty word names no file: taken as none, it would read the default one unasked.
  if (emptyWord) {
    usageError(options,
               std::string(options.modeOptions[chosen.mode]) + " was given an empty file name");
  }
  if (chosen.mode == options.linesMode) {
    // A single word of digits, such as 10-20, is the range and not the file; the swap leaves file
    // empty. With two words the first stays the file, even if it is all digits.
    if (secondWord.empty() && looksLikeLines(chosen.file)) std::swap(chosen.file, chosen.lines);
    if (!secondWord.empty()) chosen.lines = secondWord;
    if (thirdWord.empty()) return chosen;
    usageError(options, std::string(options.modeOptions[chosen.mode]) +
                            " reads one file and one range of lines, not '" + shownName(thirdWord) +
                            "' as well");
  }
  // Modes other than linesMode take one file, so a second word is refused rather than ignored.
  if (!secondWord.empty()) {
    usageError(options, std::string(options.modeOptions[chosen.mode]) + " reads one file, not '" +
                            shownName(secondWord) + "' as well");
  }
  return chosen;
}
