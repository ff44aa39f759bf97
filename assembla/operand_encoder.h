// Turns a line's operand columns into sixteen characters of operand digits.
#pragma once

#include "bounded_string.h"

struct Run;

// How a mode code's operand is read: not at all, as a label of two bytes or of page zero,
// as two hexadecimal digits; unknown for a text that is no mode code.
enum class OperandForm { none, absolute, pageZero, hexByte, unknown };
OperandForm operandForm(const BoundedString& modeCode);

void encodeOperand(Run& run, const BoundedString& opcodeField, const BoundedString& operandField);
void encodeAbsolute(Run& run, const BoundedString& operandField);
void encodePageZero(Run& run, const BoundedString& operandField);
void encodeHexByte(Run& run, const BoundedString& operandField);
