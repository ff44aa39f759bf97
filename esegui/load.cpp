// The bit file read whole and packed, its size checked against memory, the source mapped on it.
#include "load.h"

#include "bit_file.h"
#include "code_records.h"
#include "failure_words.h"
#include "host.h"

// Turns the bit file into a started session: records are packed into code bytes, the code is
// measured against the room above the start address, and the source lines are mapped when present.
int loadProgram(Session& session, std::string& problem) {
  const std::string name = host().diskName(kBitFileName);
  std::string       bytes, code;
  if (const int failure = readWholeFile(kBitFileName, FileAccess::readUnlessWritten, bytes)) {
    problem = "cannot read " + name + ": " + std::string(failureInWords(failure)) + " (status " +
              std::to_string(failure) + ")";
    return failure;
  }
  if (!packRecords(name, bytes, code, problem)) return kBadInputStatus;
  // 65536 - 1280 leaves 64256 bytes; startSession copies the code without measuring it, so the
  // check comes first.
  constexpr size_t kRoom = kMemoryBytes - kCodeStart;
  if (code.size() > kRoom) {
    problem = name + " holds " + std::to_string(code.size()) + " bytes of code, more than the " +
              std::to_string(kRoom) + " from $0500 to $FFFF";
    return kBadInputStatus;
  }
  startSession(session, code);
  session.sourceKnown = false;
  if (sourceFilesPresent()) {
    // A source that fails to map refuses the whole load, though the session has started.
    if (!mapSource(code, session.map, problem)) return kBadInputStatus;
    session.sourceKnown = true;
  }
  return 0;
}
