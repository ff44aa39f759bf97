// The bit file writer: one 16-bit record for every code digit of a line.
#include "bit_file.h"

#include "files.h"
#include "run.h"

static constexpr uint16_t kUnit = 0x0016;

// Positions past the slice's length count as blanks.
static uint8_t slicePosition(const BoundedString& codeSlice, int position) {
  return position <= codeSlice.len ? codeSlice.bytes[position - 1] : ' ';
}

int codeBitCount(const BoundedString& codeSlice) {
  // A blank where a byte would start ends the line's code: the opcode at 1, the operand's
  // low byte at 9, its high byte at 17.
  if (slicePosition(codeSlice, 1) == ' ') return 0;
  if (slicePosition(codeSlice, 9) == ' ') return 8;
  if (slicePosition(codeSlice, 17) == ' ') return 16;
  return 24;
}

void writeCodeBits(Run& run, const BoundedString& codeSlice) {
  const int count = codeBitCount(codeSlice);
  int16_t   digits[24];
  for (int p = 1; p <= count; ++p) {
    digits[p - 1] = static_cast<int16_t>(slicePosition(codeSlice, p) - '0');
  }
  writeRecords(run.bitFile, digits, count, HERE);
}
