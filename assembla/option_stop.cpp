// How --check and --labels end on a file they cannot read: the failure in words, the code.
#include "option_stop.h"

#include <string>

#include "failure_words.h"
#include "fatal.h"
#include "host.h"
#include "shown_name.h"
#include "source.h"

namespace {

// The file and option named here are read by reportStop when a fatal stop calls it. Constructing a
// StopsReported sets both and installs that handler, stopNamesFile may change the file afterwards,
// and the destructor removes the handler. Both are views, so the text behind them must outlive
// their use.
std::string_view readingFile = kSourceName;
std::string_view optionName  = "--check";

void reportStop(int code, Place /*place*/) {
  const std::string words(failureInWords(code));
  std::string       message = "assembla " + std::string(optionName) + ": ";
  if (code == 203) {
    message += words;
  } else {
    message += "cannot read " + shownName(host().diskName(readingFile)) + ": " + words;
  }
  message += " (status " + std::to_string(code) + ")\n";
  host().writeError(message.data(), message.size());
  host().endProcess(code);
}

}  // namespace

void stopNamesFile(std::string_view fixedName) {
  readingFile = fixedName;
}

StopsReported::StopsReported(std::string_view option) {
  optionName  = option;
  // An earlier stopNamesFile may have left another name here.
  readingFile = kSourceName;
  reportStopsWith(reportStop);
}

StopsReported::~StopsReported() {
  reportStopsWith(nullptr);
}
