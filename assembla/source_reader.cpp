// The source line by line, and the bytes read ahead handed to the label index's fetching.
#include "source_reader.h"

#include "name_index.h"
#include "run.h"

void readSourceLine(Run& run, TextReader& reader, BoundedString& sourceLine, Columns names,
                    Place place) {
  readLine(reader, sourceLine, place);
  size_t         ahead = 0;
  const uint8_t* next  = peekBuffered(reader, ahead);
  fetchNamesAhead(run.nameIndex, next, ahead, offsetOf(names));
}
