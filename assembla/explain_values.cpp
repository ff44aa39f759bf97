// Each line's values as the stages' walk returns them, pass 1 and then pass 2.
#include "explain_values.h"

#include <cstring>

#include "bit_file.h"
#include "opcode_table.h"
#include "passes.h"
#include "source.h"
#include "source_format.h"

static constexpr uint16_t kUnit = 0x001C;

// Entry i belongs to line i + 1: eachPass2Line finds a line's entry by that index, so a line must
// never be skipped here.
std::vector<Pass1Values> pass1Values(Run& run) {
  std::vector<Pass1Values> lines;
  walkPass1(run.symbols, HERE, [&](const SourceLine& line, const Pass1Line& done) {
    Pass1Values values;
    values.address = done.address;
    values.size    = done.size;
    values.value   = static_cast<uint16_t>(done.label.value);
    std::memcpy(values.label, line.padded.bytes + offsetOf(kLabelColumns), sizeof values.label);
    switch (done.label.kind) {
      case LabelKind::none:
        break;
      case LabelKind::duplicate:
        values.how = LabelHow::again;
        break;
      // Both kinds are a first definition; the constant flag alone tells which sort of value it
      // has.
      case LabelKind::bucketHead:
      case LabelKind::chained:
        values.how = done.label.constant ? LabelHow::constant : LabelHow::address;
        break;
    }
    lines.push_back(values);
  });
  return lines;
}

void eachPass2Line(Run& run, const std::vector<Pass1Values>& pass1,
                   const std::function<void(const LineValues&)>& each) {
  loadOpcodeTable(run.opcodes);
  // One object serves the whole walk and is overwritten at the next line, so a callback that keeps
  // values must copy them. Its pass1 pointer points into the caller's vector.
  LineValues               values;
  uint32_t                 opcodeFrom = 0, operandFrom = 0;
  static const Pass1Values kGrownSinceThen = {};  // a line that pass 1 did not see
  walkPass2(run.symbols, run.opcodes, HERE,
            [&](const SourceLine& line, const Pass2Line& done, const LineCarry&) {
              values.number = line.number;
              values.read   = line.read;
              values.padded = line.padded;
              // A line number past the end of pass1 gets the empty entry, so the pointer is never
              // null and readers need no test.
              values.pass1 =
                  line.number <= pass1.size() ? &pass1[line.number - 1] : &kGrownSinceThen;
              Pass2Values& two = values.pass2;
              two.flags        = done.errors;
              two.opcodeBits   = done.opcodeBits;
              two.operandBits  = done.operandBits;
              two.listingLine  = done.listing;
              two.codeSlice    = done.codeSlice;
              two.records      = codeBitCount(done.codeSlice);
              if (!done.errors.unknownOpcode) opcodeFrom = line.number;
              if (!done.operandCarried) operandFrom = line.number;
              two.opcodeFrom  = opcodeFrom;
              two.operandFrom = operandFrom;
              each(values);
            });
}
