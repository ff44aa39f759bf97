// The one walk through the source: each line read, numbered and padded, and the names of the
// lines to come fetched ahead.
#include "passes.h"

void startWalk(SourceWalk& walk, const SymbolTable& symbols, Columns names, Place place) {
  openForReading(walk.reader, kSourceName, place);
  walk.lines   = 0;
  walk.symbols = &symbols;
  walk.names   = names;
}
