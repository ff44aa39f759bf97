// The process-wide host, and what every host does unless it says otherwise.
#include "host.h"

#include <cstdlib>

namespace {

Host* current = nullptr;

}  // namespace

Host& host() {
  return current != nullptr ? *current : processHost();
}

void setHost(Host& replacement) {
  current = &replacement;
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

void Host::endBySignal(int signalNumber) {
  endProcess(128 + signalNumber);
  std::abort();  // endProcess never returns; the compiler cannot see it through the call
}
