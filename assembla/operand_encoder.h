// Turns a line's operand columns into sixteen characters of operand digits.
#pragma once

#include "bounded_string.h"
#include "line_values.h"

struct SymbolTable;

// The mode codes' operand forms are the source format's (source_format.h). Each writes the
// line's operandBits, which hold the carry's on entry, and its errors.
void encodeOperand(const SymbolTable& symbols, const BoundedString& opcodeField,
                   const BoundedString& operandField, Pass2Line& line);
void encodeAbsolute(const SymbolTable& symbols, const BoundedString& operandField, Pass2Line& line);
void encodePageZero(const SymbolTable& symbols, const BoundedString& operandField, Pass2Line& line);
void encodeHexByte(const BoundedString& operandField, Pass2Line& line);
