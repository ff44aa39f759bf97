// The operand encoder: a line's operand columns as sixteen characters of operand digits.
#include "operand_encoder.h"

#include <cstring>
#include <string_view>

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

void encodeAbsolute(const SymbolTable& symbols, const BoundedString& operandField,
                    Pass2Line& line) {
  if (characterAt(operandField, 1) == ' ') {
    line.operandCarried = true;
    return;
  }
  const IndexSlot* label = findLabel(symbols, operandField);
  if (label == nullptr) line.errors.unknownOperand = true;
  const auto value = static_cast<uint16_t>(label == nullptr ? 0 : label->value);
  // Low byte first, as the processor stores an address.
  BoundedString& bits = line.operandBits;
  writeDigits(bits.bytes, value & 0xFFU, 8);
  writeDigits(bits.bytes + 8, value >> 8, 8);
  bits.len = 16;
}

void encodePageZero(const SymbolTable& symbols, const BoundedString& operandField,
                    Pass2Line& line) {
  encodeAbsolute(symbols, operandField, line);
  // A high byte of eight zeros becomes eight blanks, in place; the eight compared as one word.
  BoundedString& bits = line.operandBits;
  if (bits.len >= 16 && std::memcmp(bits.bytes + 8, kEightZeros, 8) == 0) {
    std::memset(bits.bytes + 8, ' ', 8);  // the field held sixteen, so all eight fit
    bits.len = 16;
  } else {
    line.errors.pageZeroMismatch = true;
  }
}

void encodeHexByte(const BoundedString& operandField, Pass2Line& line) {
  // Two slots of four digits, one for each character, then eight blanks: built in place of
  // the field, not as two fields joined.
  uint8_t digits[16];
  std::memset(digits + 8, ' ', 8);
  for (int i = 1; i <= kHexByteColumns.count; ++i) {
    const int value = hexDigitValue(characterAt(operandField, i));
    if (value < 0) {
      // A bad character overwrites both slots; a good one after it takes its own back.
      std::memcpy(digits, " errore!", 8);
      line.errors.nonHexOperand = true;
    } else {
      writeDigits(digits + 4 * (i - 1), static_cast<unsigned>(value), 4);
    }
  }
  BoundedString& bits = line.operandBits;
  bits.len            = static_cast<uint8_t>(bits.capacity < 16 ? bits.capacity : 16);
  std::memcpy(bits.bytes, digits, bits.len);
}

void encodeOperand(const SymbolTable& symbols, const BoundedString& opcodeField,
                   const BoundedString& operandField, Pass2Line& line) {
  if (const ModeRow* mode = modeOfOpcodeField(opcodeField)) {
    switch (mode->form) {
      case OperandForm::unknown:
        line.errors.unknownMode = true;
        line.operandCarried     = true;
        break;
      case OperandForm::none:
        assignField<16>(line.operandBits, kSixteenBlanks);
        break;
      case OperandForm::absolute:
        encodeAbsolute(symbols, operandField, line);
        break;
      case OperandForm::pageZero:
        encodePageZero(symbols, operandField, line);
        break;
      case OperandForm::hexByte:
        encodeHexByte(operandField, line);
        break;
    }
    return;
  }
  line.errors.unknownMode = true;
  line.operandCarried     = true;
}
