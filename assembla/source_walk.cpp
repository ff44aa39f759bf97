// The one walk through the source: each line read, numbered and padded, and the names of the
// lines to come fetched ahead.
#include "passes.h"

void startWalk(SourceWalk& walk, const SymbolTable& symbols, Columns names, Place place) {
  openForReading(walk.reader, kSourceName, place);
  walk.lines   = 0;
  walk.symbols = &symbols;
  walk.names   = names;
}

bool nextLine(SourceWalk& walk, SourceLine& line, Place place) {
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
