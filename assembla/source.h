// The fixed columns of a source line, the mode codes and their sizes, and pass 1.
#pragma once

#include <cstdint>

#include "bounded_string.h"

struct Run;

inline constexpr int  kSourceColumns = 33;
inline constexpr char kSourceName[]  = "a:\\vessanto.txt";

// Pads a line read at capacity 33 with blanks to all 33 columns.
void padSourceLine(BoundedString& sourceLine);
// Bytes a line of this mode occupies: 1, 2 or 3, and 0 for any other text.
int  modeSize(const BoundedString& modeCode);

void runPass1(Run& run);
