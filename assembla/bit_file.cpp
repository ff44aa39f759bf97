// The bit file writer: one 16-bit record for every code digit of a line.
#include "bit_file.h"

#include <cstring>

static constexpr uint16_t kUnit = 0x0016;

namespace {

constexpr int kSliceColumns = 24;

// The slice with the positions past its length as blanks. The field's storage holds 24 bytes
// whatever its length, so they are copied whole and the ones past it blanked.
void blankedSlice(const BoundedString& codeSlice, uint8_t (&slice)[kSliceColumns]) {
  std::memcpy(slice, codeSlice.bytes, sizeof slice);
  for (int p = codeSlice.len; p < kSliceColumns; ++p) slice[p] = ' ';
}

// A blank where a byte would start ends the line's code: the opcode at 1, the operand's low
// byte at 9, its high byte at 17.
int bitCount(const uint8_t (&slice)[kSliceColumns]) {
  if (slice[0] == ' ') return 0;
  if (slice[8] == ' ') return 8;
  if (slice[16] == ' ') return 16;
  return 24;
}

}  // namespace

int codeBitCount(const BoundedString& codeSlice) {
  uint8_t slice[kSliceColumns];
  blankedSlice(codeSlice, slice);
  return bitCount(slice);
}

void writeCodeBits(RecordFile& bitFile, const BoundedString& codeSlice) {
  uint8_t slice[kSliceColumns];
  blankedSlice(codeSlice, slice);
  // All 24 converted, whatever the count: a loop of fixed length runs as a few vector steps.
  int16_t digits[kSliceColumns];
  for (int p = 0; p < kSliceColumns; ++p) digits[p] = static_cast<int16_t>(slice[p] - '0');
  writeRecords(bitFile, digits, bitCount(slice), HERE);
}
