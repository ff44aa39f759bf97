// What one line of the source did, stage by stage: the values the walk and the passes return.
#pragma once

#include <cstdint>

#include "bounded_string.h"
#include "source_format.h"

struct OpcodeTable;
struct SymbolTable;

// A label's name as the table holds it: at most 8 bytes, compared by length and bytes.
struct SymbolName {
  uint8_t len = 0;
  uint8_t bytes[8];
};

// A line as the walk read it.
struct SourceLine {
  uint32_t      number = 0;              // counted from 1
  BoundedString read{kSourceColumns};    // its bytes as read: at most 33, the rest skipped
  BoundedString padded{kSourceColumns};  // the same with blanks to all 33 columns
};

// The errors a line sets; the run's summary reports their union over its lines.
struct ErrorFlags {
  bool duplicateLabel   = false;  // pass 1's
  bool unknownOpcode    = false;  // the others pass 2's
  bool unknownMode      = false;
  bool unknownOperand   = false;
  bool pageZeroMismatch = false;
  bool nonHexOperand    = false;
};

// What pass 1 made of a line's label columns.
enum class LabelKind : uint8_t {
  none,        // eight blanks: no label
  duplicate,   // a name defined already; the first definition stays
  bucketHead,  // the first name in its bucket
  chained,     // behind the head of its bucket
};

struct LabelDefined {
  LabelKind  kind     = LabelKind::none;
  bool       constant = false;  // bucketHead, chained: the value is the operand's number
  int16_t    value    = 0;      // bucketHead, chained: what the name stands for
  int16_t    bucket   = 0;      // all but none: the name's bucket
  SymbolName head;              // all but none: the name at its bucket's head (for a head, itself)
  uint32_t   firstLine = 0;     // duplicate: the line of the definition that stays
};

struct Pass1Line {
  uint16_t     address = 0;  // the location counter at the line
  int          size    = 0;  // bytes the line's mode counts: 0 to 3
  LabelDefined label;
};

// What a line leaves to the next: a blank operand repeats the operand bits before it, an
// unknown opcode the opcode bits.
struct LineCarry {
  BoundedString opcodeBits  = filled(8, 8, ' ');
  BoundedString operandBits = filled(16, 16, ' ');
};

struct Pass2Line {
  ErrorFlags    errors;  // the line's own, pass 2's kinds only
  BoundedString opcodeBits{8};
  BoundedString operandBits{16};
  BoundedString listing{60};    // the listing's line: the source, three blanks, the bits
  BoundedString codeSlice{24};  // the bits that go to the bit file, blanks past them
  // The operand bits are the line before's: an unknown mode, or a blank first operand column
  // in a mode that looks a label up.
  bool operandCarried = false;
};

// Pass 1's work on one line: its label defined in the table at address, and its size.
Pass1Line enterLine(SymbolTable& symbols, const SourceLine& line, uint16_t address);

// Pass 2's work on one line, after the carry that the line before left. Changes nothing.
Pass2Line translateLine(const SymbolTable& symbols, const OpcodeTable& opcodes,
                        const SourceLine& line, const LineCarry& before);
// The carry after a line: its opcode and operand bits.
void carryOn(LineCarry& carry, const Pass2Line& done);
