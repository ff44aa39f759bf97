// The operand encoder: a line's operand columns as sixteen characters of operand digits.
#include "operand_encoder.h"

#include <cstring>
#include <string_view>

#include "run.h"
#include "source_format.h"
#include "symbol_table.h"

namespace {

const BoundedString kSixteenBlanks = filled(16, 16, ' ');
constexpr char      kEightZeros[]  = "00000000";

// Character i of a field; positions past its length read as blanks.
uint8_t characterAt(const BoundedString& field, int position) {
  return position <= field.len ? field.bytes[position - 1] : ' ';
}

// Every byte's eight binary digits, most significant first: a line's digits are copied a byte
// at a time, not made one bit at a time.
struct ByteDigits {
  uint8_t digits[256][8];
  constexpr ByteDigits() : digits() {
    for (int value = 0; value < 256; ++value) {
      for (int i = 0; i < 8; ++i) digits[value][i] = ((value >> (7 - i)) & 1) != 0 ? '1' : '0';
    }
  }
};
constexpr ByteDigits kByteDigits;

// The low `count` bits (at most 8) of value as binary digits, most significant first.
void writeDigits(uint8_t* out, unsigned value, int count) {
  std::memcpy(out, kByteDigits.digits[value & 0xFFU] + 8 - count, static_cast<size_t>(count));
}

}  // namespace

void encodeAbsolute(Run& run, const BoundedString& operandField) {
  if (characterAt(operandField, 1) == ' ') return;
  const auto value = static_cast<uint16_t>(lookupOperand(run, operandField));
  // Low byte first, as the processor stores an address.
  BoundedString& bits = run.operandBits;
  writeDigits(bits.bytes, value & 0xFFU, 8);
  writeDigits(bits.bytes + 8, value >> 8, 8);
  bits.len = 16;
}

void encodePageZero(Run& run, const BoundedString& operandField) {
  encodeAbsolute(run, operandField);
  // A high byte of eight zeros becomes eight blanks, in place; the eight compared as one word.
  BoundedString& bits = run.operandBits;
  if (bits.len >= 16 && std::memcmp(bits.bytes + 8, kEightZeros, 8) == 0) {
    std::memset(bits.bytes + 8, ' ', 8);  // the field held sixteen, so all eight fit
    bits.len = 16;
  } else {
    run.flags.pageZeroMismatch = true;
  }
}

void encodeHexByte(Run& run, const BoundedString& operandField) {
  // Two slots of four digits, one for each character, then eight blanks: built in place of
  // the field, not as two fields joined.
  uint8_t digits[16];
  std::memset(digits + 8, ' ', 8);
  for (int i = 1; i <= kHexByteColumns.count; ++i) {
    const int value = hexDigitValue(characterAt(operandField, i));
    if (value < 0) {
      // A bad character overwrites both slots; a good one after it takes its own back.
      std::memcpy(digits, " errore!", 8);
      run.flags.nonHexOperand = true;
    } else {
      writeDigits(digits + 4 * (i - 1), static_cast<unsigned>(value), 4);
    }
  }
  BoundedString& bits = run.operandBits;
  bits.len            = static_cast<uint8_t>(bits.capacity < 16 ? bits.capacity : 16);
  std::memcpy(bits.bytes, digits, bits.len);
}

void encodeOperand(Run& run, const BoundedString& opcodeField, const BoundedString& operandField) {
  if (const ModeRow* mode = modeOfOpcodeField(opcodeField)) {
    switch (mode->form) {
      case OperandForm::unknown:
        run.flags.unknownMode = true;
        break;
      case OperandForm::none:
        cutColumns(run.operandBits, kSixteenBlanks, 1, 16);  // assign, as a move of sixteen
        break;
      case OperandForm::absolute:
        encodeAbsolute(run, operandField);
        break;
      case OperandForm::pageZero:
        encodePageZero(run, operandField);
        break;
      case OperandForm::hexByte:
        encodeHexByte(run, operandField);
        break;
    }
    return;
  }
  run.flags.unknownMode = true;
}
