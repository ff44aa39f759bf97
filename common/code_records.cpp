// Bit file to bytes: the records' one rule for every program that needs the code as bytes.
#include "code_records.h"

#include <cstdint>

#include "host.h"

// Turns a bit file into code in two steps: the file is read whole into a string, then its two-byte
// records are checked and packed. Both steps report failure to the caller, the first by the host's
// code and the second by a sentence in problem. Packing starts only after every record has passed.
int readWholeFile(std::string_view fixedName, FileAccess access, std::string& bytes) {
  int handle = -1;
  if (const int code = host().openFile(fixedName, access, handle)) return code;
  char chunk[65536];
  for (;;) {
    size_t got = 0;
    if (const int code =
            host().readFile(handle, reinterpret_cast<uint8_t*>(chunk), sizeof chunk, got)) {
      host().closeFile(handle);
      return code;
    }
    // Appends to whatever the caller's string held; a read that fails later leaves the earlier
    // chunks in it.
    bytes.append(chunk, got);
    // A short read marks the end. A file of exactly 65536 bytes takes a second read, which gets 0.
    if (got < sizeof chunk) break;
  }
  host().closeFile(handle);
  return 0;
}

bool packRecords(std::string_view fileName, const std::string& bytes, std::string& code,
                 std::string& problem) {
  const std::string name(fileName);
  const size_t      records = bytes.size() / 2;
  for (size_t i = 0; i < records; ++i) {
    const auto low  = static_cast<uint8_t>(bytes[2 * i]),
               high = static_cast<uint8_t>(bytes[2 * i + 1]);
    if (high != 0 || low > 1) {
      // Low byte first, read as signed for the message: two bytes of 255 are shown as -1.
      const int value = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
      problem = name + ": record " + std::to_string(i + 1) + " (byte " + std::to_string(2 * i) +
                ") holds " + std::to_string(value) + ", not 0 or 1";
      return false;
    }
  }
  if (records % 8 != 0 || bytes.size() % 2 != 0) {
    // First record of the unfinished byte: with 19 records, 19 / 8 * 8 + 1 = 17, at byte 32.
    const size_t first = records / 8 * 8 + 1;
    problem = name + " holds " + std::to_string(records) + (records == 1 ? " record" : " records") +
              (bytes.size() % 2 != 0 ? " and half a record" : "") +
              ", not a whole number of bytes: record " + std::to_string(first) + " (byte " +
              std::to_string(2 * (first - 1)) + ") begins an incomplete byte";
    return false;
  }
  code.assign(records / 8, '\0');
  for (size_t i = 0; i < records; ++i) {
    // Each record pushes the earlier ones up one bit: 0 1 0 0 0 0 0 1 packs to 0x41.
    code[i / 8] = static_cast<char>(code[i / 8] << 1 | bytes[2 * i]);
  }
  return true;
}
