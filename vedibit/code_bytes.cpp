// vedibit --bytes: the bit file checked whole, then packed eight records to a byte.
#include "code_bytes.h"

#include <cstdint>
#include <string>

#include "failure_words.h"
#include "host.h"
#include "viewer.h"

namespace {

int refuse(int status, const std::string& why) {
  const std::string line = "vedibit --bytes: " + why + "\n";
  host().writeError(line.data(), line.size());
  return status;
}

// The whole file, or a failure's code.
int readWhole(std::string& bytes) {
  int handle = -1;
  if (const int code = host().openFile(kViewerFileName, FileAccess::readUnlessWritten, handle)) {
    return code;
  }
  char chunk[65536];
  for (;;) {
    size_t got = 0;
    if (const int code =
            host().readFile(handle, reinterpret_cast<uint8_t*>(chunk), sizeof chunk, got)) {
      return code;
    }
    bytes.append(chunk, got);
    if (got < sizeof chunk) break;
  }
  host().closeFile(handle);
  return 0;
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
  if (const int code = readWhole(bytes)) {
    return refuse(code, "cannot read " + name + ": " + std::string(failureInWords(code)) +
                            " (status " + std::to_string(code) + ")");
  }
  const size_t records = bytes.size() / 2;
  for (size_t i = 0; i < records; ++i) {
    const auto low  = static_cast<uint8_t>(bytes[2 * i]),
               high = static_cast<uint8_t>(bytes[2 * i + 1]);
    if (high != 0 || low > 1) {
      const int value = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
      return refuse(1, name + ": record " + std::to_string(i + 1) + " (byte " +
                           std::to_string(2 * i) + ") holds " + std::to_string(value) +
                           ", not 0 or 1; nothing written");
    }
  }
  if (records % 8 != 0 || bytes.size() % 2 != 0) {
    const size_t first = records / 8 * 8 + 1;
    return refuse(1, name + " holds " + std::to_string(records) + " records" +
                         (bytes.size() % 2 != 0 ? " and half a record" : "") +
                         ", not a whole number of bytes: record " + std::to_string(first) +
                         " (byte " + std::to_string(2 * (first - 1)) +
                         ") begins an incomplete byte; nothing written");
  }
  std::string code(records / 8, '\0');
  for (size_t i = 0; i < records; ++i) {
    code[i / 8] = static_cast<char>(code[i / 8] << 1 | bytes[2 * i]);
  }
  if (!host().writeOutput(code.data(), code.size())) {
    return refuse(1, "cannot write standard output");
  }
  return 0;
}
