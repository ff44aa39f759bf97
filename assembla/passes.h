// The one walk through the source, and both passes over it as the run, --check and --labels
// take them: each line's values handed to the caller, which does with them what it needs.
#pragma once

#include <cstdint>

#include "files.h"
#include "line_values.h"
#include "place.h"
#include "source.h"
#include "symbol_table.h"

struct OpcodeTable;

// The source read line by line: each line numbered, padded, and the label index fetching
// ahead the names the lines to come will look up (names: their field).
struct SourceWalk {
  TextReader         reader;
  uint32_t           lines   = 0;  // read so far
  const SymbolTable* symbols = nullptr;
  Columns            names{};
  FetchAhead         fetched;
};

// A failure of the file is a stop at place.
void startWalk(SourceWalk& walk, const SymbolTable& symbols, Columns names, Place place);
// The next line, false at the source's end. Inline in both passes' loops, so that the reader's
// usual line is read there without a call.
inline bool nextLine(SourceWalk& walk, SourceLine& line, Place place) {
  if (atEnd(walk.reader, place)) return false;
  readLine(walk.reader, line.read, place);
  line.number = ++walk.lines;
  assignField<kSourceColumns>(line.padded, line.read);
  padSourceLine(line.padded);
  size_t         ahead = 0;
  const uint8_t* next  = peekBuffered(walk.reader, ahead);
  fetchNamesAhead(walk.symbols->index, walk.fetched, next, ahead, offsetOf(walk.names));
  return true;
}

// Pass 1 over the whole source: the table emptied, every line's label defined, and
// each(line, done) told of every line in order.
template <typename Each>
void walkPass1(SymbolTable& symbols, Place place, Each&& each) {
  SourceWalk walk;
  startWalk(walk, symbols, kLabelColumns, place);
  clearSymbolTable(symbols);
  uint16_t   address = kStartAddress;
  SourceLine line;
  while (nextLine(walk, line, place)) {
    const Pass1Line done = enterLine(symbols, line, address);
    each(static_cast<const SourceLine&>(line), done);
    address = static_cast<uint16_t>(address + done.size);
  }
}

// Pass 2 over the whole source, after pass 1, from a walk started with the pass's table:
// each(line, done, before) told of every line in order, before the carry the line before left.
template <typename Each>
void walkPass2(SourceWalk& walk, const OpcodeTable& opcodes, Place place, Each&& each) {
  LineCarry  carry;
  SourceLine line;
  while (nextLine(walk, line, place)) {
    const Pass2Line done = translateLine(*walk.symbols, opcodes, line, carry);
    each(static_cast<const SourceLine&>(line), done, static_cast<const LineCarry&>(carry));
    carryOn(carry, done);
  }
}
template <typename Each>
void walkPass2(const SymbolTable& symbols, const OpcodeTable& opcodes, Place place, Each&& each) {
  SourceWalk walk;
  startWalk(walk, symbols, kOperandColumns, place);
  walkPass2(walk, opcodes, place, each);
}
