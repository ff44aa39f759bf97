// The source read line by line for a pass, with the label index fetching ahead the names that
// the lines to come will ask for.
#pragma once

#include "bounded_string.h"
#include "files.h"
#include "place.h"
#include "source_format.h"

struct Run;

// readLine of the next line, a failure a stop at place; names: the field of the lines that
// the pass looks up or defines.
void readSourceLine(Run& run, TextReader& reader, BoundedString& sourceLine, Columns names,
                    Place place);
