// What every line of the source did in the run's stages, as the explanation reads them: the
// line as read, what pass 1 gave it and what pass 2 made of it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "bounded_string.h"
#include "run.h"

// How a line's label went into the symbol table.
enum class LabelHow { none, address, constant, again };

struct Pass1Values {
  uint16_t address = 0;  // the location counter at the line
  int      size    = 0;  // the bytes pass 1 counted for it
  LabelHow how     = LabelHow::none;
  uint8_t  label[8]{};  // columns 1-8, padded
  uint16_t value = 0;   // what the symbol table holds for the label after pass 1
};

struct Pass2Values {
  ErrorFlags    flags;  // what pass 2 set on this line
  BoundedString opcodeBits{8};
  BoundedString operandBits{16};
  BoundedString listingLine{60};
  BoundedString codeSlice{24};
  uint32_t      opcodeFrom  = 0;  // the line whose search wrote the opcode bits, 0: the run's start
  uint32_t      operandFrom = 0;  // the line whose operand wrote the operand bits, 0: the same
  int           records     = 0;  // what the line appends to the bit file
};

struct LineValues {
  uint32_t           number = 0;  // counted from 1 as the reader ends lines
  BoundedString      read{33};    // the line as read, at most 33 columns
  BoundedString      padded{33};  // padded with blanks to its 33 columns, as the passes see it
  const Pass1Values* pass1 = nullptr;
  Pass2Values        pass2;
};

// Pass 1 over the whole source: every line's values, in order, and the run's symbol table
// filled.
std::vector<Pass1Values> pass1Values(Run& run);

// Loads the run's opcode table, then pass 2 line by line from the run's first state, each
// line's values handed to each. pass1: what pass1Values returned for the same source.
void eachPass2Line(Run& run, const std::vector<Pass1Values>& pass1,
                   const std::function<void(const LineValues&)>& each);
