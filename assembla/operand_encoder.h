// Turns a line's operand columns into sixteen characters of operand digits.
#pragma once

#include "bounded_string.h"

struct Run;

// The mode codes' operand forms are the source format's (source_format.h).

void encodeOperand(Run& run, const BoundedString& opcodeField, const BoundedString& operandField);
void encodeAbsolute(Run& run, const BoundedString& operandField);
void encodePageZero(Run& run, const BoundedString& operandField);
void encodeHexByte(Run& run, const BoundedString& operandField);
