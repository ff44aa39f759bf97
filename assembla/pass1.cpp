// Pass 1: every line's label defined at its address, and the address moved on by its size.
#include "console.h"
#include "passes.h"
#include "run.h"

static constexpr uint16_t kUnit = 0x0011;

Pass1Line enterLine(SymbolTable& symbols, const SourceLine& line, uint16_t address) {
  BoundedString label(kLabelColumns.count), modeCode(kModeColumns.count),
      operandField(kOperandColumns.count), columnTen(kColumnTen.count);
  // Column 10 as the line really holds it: a label alone on a short line is an address.
  cutField(columnTen, line.read, kColumnTen);
  cutField(label, line.padded, kLabelColumns);
  cutField(modeCode, line.padded, kModeColumns);
  cutField(operandField, line.padded, kOperandColumns);
  return Pass1Line{address, modeSize(modeCode),
                   defineLabel(symbols, label, operandField, columnTen,
                               static_cast<int16_t>(address), line.number)};
}

void runPass1(Run& run) {
  clear(run.console);
  walkPass1(run.symbols, HERE, [&run](const SourceLine&, const Pass1Line& done) {
    if (done.label.kind == LabelKind::duplicate) run.flags.duplicateLabel = true;
  });
}
