// The source format: padding, the mode codes found by a hashed key, the constant rule.
#include "source_format.h"

#include <algorithm>

#include "mode_index.h"

namespace {

// Judges a line's fields by the rows of kModes. A mode code's three characters become a key,
// kModeIndex turns the key into a row number, and a negative number means no mode. Size and
// operand form are then read from that row.
constexpr ModeIndex kModeIndex(kModes);
static_assert(kModeIndex.eachCodeInItsOwnSlot);

}  // namespace

void padSourceLine(BoundedString& sourceLine) {
  while (sourceLine.len < kSourceColumns && sourceLine.len < sourceLine.capacity) {
    sourceLine.bytes[sourceLine.len++] = ' ';
  }
}

const ModeRow* modeRow(const BoundedString& modeCode) {
  // A code cut short has no three characters to make a key from, so key 0 is looked up instead.
  const int row = kModeIndex.find(modeCode.len == 3 ? modeKey(modeCode, 1) : 0);
  return row < 0 ? nullptr : &kModes[row];
}

const ModeRow* modeOfOpcodeField(const BoundedString& opcodeField) {
  // The mode code starts at character 13 - 10 + 1 = 4 of the opcode field.
  const int row = kModeIndex.find(modeKey(opcodeField, columnIn(kModeColumns, kOpcodeColumns)));
  return row < 0 ? nullptr : &kModes[row];
}

int modeSize(const BoundedString& modeCode) {
  const ModeRow* row = modeRow(modeCode);
  return row == nullptr ? 0 : row->size;
}

OperandForm operandForm(const BoundedString& modeCode) {
  const ModeRow* row = modeRow(modeCode);
  return row == nullptr ? OperandForm::unknown : row->form;
}

bool isCode(const BoundedString& modeCode, std::string_view code) {
  if (modeCode.len != code.size()) return false;
  for (size_t i = 0; i < code.size(); ++i) {
    if (modeCode.bytes[i] != static_cast<uint8_t>(code[i])) return false;
  }
  return true;
}

bool definesConstant(bool atBucketHead, const BoundedString& label,
                     const BoundedString& columnTen) {
  // An empty columnTen gives false here, so a label alone on a short line stays an address.
  if (atBucketHead) return columnTen.len == 1 && columnTen.bytes[0] == ' ';
  return label.len > 0 && label.bytes[0] == '#';
}

bool isRemarkLine(const BoundedString& paddedLine) {
  if (paddedLine.len < kOperandColumns.first) return false;
  const uint8_t* at = paddedLine.bytes;
  const bool     blankTo17 =
      std::all_of(at, at + offsetOf(kOperandColumns), [](uint8_t byte) { return byte == ' '; });
  const ModeRow* mode = modeRow(columns(paddedLine, kModeColumns));
  // Only the row of blanks has size 0. A constant's line has that mode too, but its column 10 is
  // blank.
  return blankTo17 || (at[offsetOf(kOpcodeColumns)] != ' ' && mode != nullptr && mode->size == 0);
}
