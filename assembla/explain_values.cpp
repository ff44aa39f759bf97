// Each line's values taken from the stages' own per-line operations, pass 1 and then pass 2.
#include "explain_values.h"

#include <cstring>

#include "bit_file.h"
#include "files.h"
#include "opcode_table.h"
#include "pass2.h"
#include "source.h"
#include "source_format.h"
#include "symbol_table.h"

static constexpr uint16_t kUnit = 0x001C;

std::vector<Pass1Values> pass1Values(Run& run) {
  TextReader reader;
  openForReading(reader, kSourceName, HERE);
  clearSymbolTable(run);
  std::vector<Pass1Values> lines;
  BoundedString            sourceLine(kSourceColumns);
  uint16_t                 location = kStartAddress;
  while (!atEnd(reader, HERE)) {
    readLine(reader, sourceLine, HERE);
    Pass1Values         values;
    const BoundedString columnTen = columns(sourceLine, kColumnTen, sourceLine.len);
    BoundedString       padded    = sourceLine;
    padSourceLine(padded);
    const BoundedString label      = columns(padded, kLabelColumns);
    const bool          headIsFree = run.symbolTable.buckets[hashLabel(label)].name.len == 1 &&
                            run.symbolTable.buckets[hashLabel(label)].name.bytes[0] == ' ';
    run.flags      = ErrorFlags{};
    values.address = location;
    values.size    = enterSourceLine(run, sourceLine, location);
    std::memcpy(values.label, label.bytes, sizeof values.label);
    if (run.flags.duplicateLabel) {
      values.how = LabelHow::again;
    } else if (!definesNothing(label)) {
      values.how =
          definesConstant(headIsFree, label, columnTen) ? LabelHow::constant : LabelHow::address;
    }
    location = static_cast<uint16_t>(location + values.size);
    lines.push_back(values);
  }
  for (Pass1Values& values : lines) {
    if (values.how == LabelHow::none) continue;
    BoundedString label(8);
    std::memcpy(label.bytes, values.label, 8);
    label.len    = 8;
    values.value = static_cast<uint16_t>(lookupOperand(run, label));
  }
  run.flags = ErrorFlags{};
  return lines;
}

void eachPass2Line(Run& run, const std::vector<Pass1Values>& pass1,
                   const std::function<void(const LineValues&)>& each) {
  loadOpcodeTable(run);
  run.opcodeBits  = filled(8, 8, ' ');
  run.operandBits = filled(16, 16, ' ');
  TextReader reader;
  openForReading(reader, kSourceName, HERE);
  LineValues line;
  line.pass2.listingLine                   = filled(60, 60, ' ');
  static const Pass1Values kGrownSinceThen = {};  // a line that pass 1 did not see
  while (!atEnd(reader, HERE)) {
    readLine(reader, line.read, HERE);
    ++line.number;
    line.padded = line.read;
    padSourceLine(line.padded);
    line.pass1 = line.number <= pass1.size() ? &pass1[line.number - 1] : &kGrownSinceThen;
    run.flags  = ErrorFlags{};
    translateLine(run, line.padded, line.pass2.listingLine, line.pass2.codeSlice);
    Pass2Values& values = line.pass2;
    values.flags        = run.flags;
    values.opcodeBits   = run.opcodeBits;
    values.operandBits  = run.operandBits;
    values.records      = codeBitCount(values.codeSlice);
    if (!run.flags.unknownOpcode) values.opcodeFrom = line.number;
    // The encoder leaves the bits of an earlier line for an unknown mode, and for a blank
    // first operand column in a mode that looks a label up.
    const BoundedString mode    = columns(line.padded, kModeColumns);
    const OperandForm   form    = operandForm(mode);
    const bool          looked  = form == OperandForm::absolute || form == OperandForm::pageZero;
    const bool          carried = form == OperandForm::unknown ||
                         (looked && line.padded.bytes[offsetOf(kOperandColumns)] == ' ');
    if (!carried) values.operandFrom = line.number;
    each(line);
  }
  run.flags = ErrorFlags{};
}
