// Fuzz target: the text reader over arbitrary bytes, capacities and read-buffer edges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bounded_string.h"
#include "console.h"
#include "files.h"
#include "host_memory.h"
#include "reference_lines.h"

namespace {

constexpr Place kPlace{0x00F1, 0x0001};

// The reader fills a buffer of this size; a prefix of filler lines puts the fuzzed bytes
// right at its edge.
constexpr size_t kReadBuffer = sizeof(TextReader::buffer);

// One long line ended by CR LF, so that the fuzzed bytes start a line.
std::string filler(size_t size) {
  return std::string(size - 2, 'A') + "\r\n";
}

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

// Input: the field's capacity (1 to 255), how far before the buffer's edge the bytes start
// (0: at the file's start), then the file's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int    capacity = data[0] % 255 + 1;
  const size_t before   = data[1];
  std::string  text     = before == 0 ? std::string() : filler(kReadBuffer - before);
  text.append(reinterpret_cast<const char*>(data + 2), size - 2);

  MemoryHost memory;
  setHost(memory);
  resetConsole(theConsole());
  memory.putFile("vessanto.txt", text);

  static TextReader reader;  // 64 KiB: kept off the stack
  openForReading(reader, "a:\\vessanto.txt", kPlace);
  const std::vector<std::string> expected = reference::lines(text, static_cast<size_t>(capacity));
  BoundedString                  field(capacity);
  size_t                         count = 0;
  while (!atEnd(reader, kPlace)) {
    require(count < expected.size());  // never more lines than the text holds: no endless loop
    readLine(reader, field, kPlace);
    require(field.len <= capacity);
    require(field.view() == expected[count]);
    ++count;
  }
  require(count == expected.size());

  // An ended text stays ended, and further reads give empty lines.
  readLine(reader, field, kPlace);
  require(field.len == 0);
  require(atEnd(reader, kPlace));
  return 0;
}
