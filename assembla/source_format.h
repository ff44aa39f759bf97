// The source format: a line's fixed columns, the mode codes with their sizes and operand forms,
// and the rule that makes a label a constant.
#pragma once

#include <cstdint>
#include <string_view>

#include "bounded_string.h"

inline constexpr int kSourceColumns = 33;  // what a line holds; the rest of it is skipped

// Columns of a source line, counted from 1 as the fields are cut by cutColumns.
struct Columns {
  int first;
  int count;
};

// clang-format off
inline constexpr Columns kLabelColumns    {1,  8};  // LabelField
inline constexpr Columns kUnreadColumn    {9,  1};  // no pass reads it
inline constexpr Columns kOpcodeColumns   {10, 8};  // OpcodeField: the opcode table's key
inline constexpr Columns kMnemonicColumns {10, 3};
inline constexpr Columns kModeColumns     {13, 3};  // ModeCode
inline constexpr Columns kKeyEndColumns   {16, 2};  // the key's last two, blank in every row
inline constexpr Columns kOperandColumns  {18, 8};  // OperandField
inline constexpr Columns kHexByteColumns  {18, 2};  // the operand of imm and rel
inline constexpr Columns kColumnTen       {10, 1};  // decides whether a bucket's head is a constant
// clang-format on

// Where a part of a line stands inside a field cut from it (counted from 1), and the byte
// offset (counted from 0) of a field in a line or a buffer.
constexpr int columnIn(Columns part, Columns field) {
  return part.first - field.first + 1;
}
constexpr int offsetOf(Columns field) {
  return field.first - 1;
}

// The field at its columns, as far as the line reaches.
inline void cutField(BoundedString& field, const BoundedString& line, Columns at) {
  cutColumns(field, line, at.first, at.count);
}

// The field at its columns, of a line that holds readLength of them: empty when the line ends
// before them.
inline BoundedString columns(const BoundedString& line, Columns at, int readLength = 255) {
  BoundedString field(at.count);
  if (readLength >= at.first) cutField(field, line, at);
  return field;
}

// A line read at capacity 33 padded with blanks to all 33 columns, so that every field has its
// full width (a shorter line's fields would otherwise hash and shift over nothing defined).
void padSourceLine(BoundedString& sourceLine);

// How a mode code's operand is read: not at all, as a label of two bytes or of page zero, as
// two hexadecimal digits; unknown for a text that is no mode code.
enum class OperandForm { none, absolute, pageZero, hexByte, unknown };

struct ModeRow {
  std::string_view code;
  int              size;  // bytes pass 1 counts for the line
  OperandForm      form;
};

// The fourteen mode codes, in the order the encoder tests them; compared whole and exactly.
// clang-format off
inline constexpr ModeRow kModes[] = {
    {"imp", 1, OperandForm::none    },
    {"acc", 1, OperandForm::none    },
    {"ass", 3, OperandForm::absolute},
    {"abx", 3, OperandForm::absolute},
    {"aby", 3, OperandForm::absolute},
    {"pa0", 2, OperandForm::pageZero},
    {"(x)", 2, OperandForm::pageZero},
    {"()y", 2, OperandForm::pageZero},
    {"p0x", 2, OperandForm::pageZero},
    {"p0y", 2, OperandForm::pageZero},
    {"ind", 3, OperandForm::absolute},
    {"imm", 2, OperandForm::hexByte },
    {"rel", 2, OperandForm::hexByte },
    {"   ", 0, OperandForm::none    },  // a constant's line, or no mode
};
// clang-format on

// The size of a mode code's lines, from the table, for a code known when the program is built.
constexpr int sizeOfMode(std::string_view code) {
  for (const ModeRow& row : kModes) {
    if (row.code == code) return row.size;
  }
  return 0;
}

// The row of a mode code (length included), nullptr for any other text.
const ModeRow* modeRow(const BoundedString& modeCode);
// The row of the mode code inside an OpcodeField, nullptr when there is none.
const ModeRow* modeOfOpcodeField(const BoundedString& opcodeField);
// Bytes a line of this mode occupies: 1, 2 or 3, and 0 for any other text.
int         modeSize(const BoundedString& modeCode);
OperandForm operandForm(const BoundedString& modeCode);
// A mode code compared whole, length included, with one of the codes.
bool isCode(const BoundedString& modeCode, std::string_view code);

// Whether a label's line defines a constant (its value the number in the operand columns)
// rather than an address: a label that becomes its bucket's head when column 10 of its line is
// a blank (columnTen: that column as the line holds it, empty when the line ends before it); a
// label that goes into an occupied bucket when it begins with "#".
bool definesConstant(bool atBucketHead, const BoundedString& label, const BoundedString& columnTen);

// Whether a line's operand columns are free text, as columns 26-33 are, since nothing reads
// them: a comment line (a non-blank column 10 before a mode code of blanks, as ';' or '*') or a
// line blank in columns 1-17. paddedLine holds all 33 columns.
bool isRemarkLine(const BoundedString& paddedLine);
