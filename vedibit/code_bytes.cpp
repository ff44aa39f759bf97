// vedibit --bytes: the bit file checked whole, then packed eight records to a byte.
#include "code_bytes.h"

#include <cstdint>
#include <string>

#include "code_records.h"
#include "failure_words.h"
#include "host.h"
#include "viewer.h"

namespace {

// Hands back the status it was given, so a caller can report the failure and return in one
// statement.
int refuse(int status, const std::string& why) {
  const std::string line = "vedibit --bytes: " + why + "\n";
  host().writeError(line.data(), line.size());
  return status;
}

}  // namespace

int writeCodeBytes() {
  if (host().outputIsTerminal()) {
    return refuse(2,
                  "standard output is a terminal, where raw bytes would garble the screen; "
                  "send it to a file or a pipe (vedibit --bytes > code.bin)");
  }
  // A run of the assembler may be rewriting the file: it is read only while no program is.
  if (host().takeDrive() != 0) {
    return refuse(5, "another assembla or vedibit works in this directory; nothing written");
  }
  const std::string name = host().diskName(kViewerFileName);
  std::string       bytes;
  if (const int code = readWholeFile(kViewerFileName, FileAccess::readUnlessWritten, bytes)) {
    return refuse(code, "cannot read " + name + ": " + std::string(failureInWords(code)) +
                            " (status " + std::to_string(code) + ")");
  }
  std::string code, problem;
  if (!packRecords(name, bytes, code, problem)) return refuse(1, problem + "; nothing written");
  if (!host().writeOutput(code.data(), code.size())) {
    return refuse(1, "cannot write standard output");
  }
  return 0;
}
