// The bit file writer: one 16-bit record for every code digit of a line.
#include "bit_file.h"

#include <cstring>

#include "files.h"
#include "run.h"

static constexpr uint16_t kUnit = 0x0016;

void writeCodeBits(Run& run, const BoundedString& codeSlice) {
  // Positions past the slice's length count as blanks. The field's storage holds 24 bytes
  // whatever its length, so they are copied whole and the ones past it blanked.
  uint8_t slice[24];
  std::memcpy(slice, codeSlice.bytes, sizeof slice);
  for (int p = codeSlice.len; p < 24; ++p) slice[p] = ' ';
  // A blank where a byte would start ends the line's code: the opcode at 1, the operand's
  // low byte at 9, its high byte at 17.
  int count = 24;
  if (slice[0] == ' ') {
    count = 0;
  } else if (slice[8] == ' ') {
    count = 8;
  } else if (slice[16] == ' ') {
    count = 16;
  }
  // All 24 converted, whatever the count: a loop of fixed length runs as a few vector steps.
  int16_t digits[24];
  for (int p = 0; p < 24; ++p) digits[p] = static_cast<int16_t>(slice[p] - '0');
  writeRecords(run.bitFile, digits, count, HERE);
}
