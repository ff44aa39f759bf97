// Pass 2: the framed screen pages, the listing file and the code for the bit file.
#pragma once

#include "bounded_string.h"

struct Run;

inline constexpr char kListingName[] = "a:\\listing.txt";

// Pass 2's work on one padded source line: its operand and opcode digits, its listing line
// (capacity 60) and the code slice for the bit file (capacity 24).
void translateLine(Run& run, const BoundedString& sourceLine, BoundedString& listingLine,
                   BoundedString& codeSlice);

void runPass2(Run& run);
