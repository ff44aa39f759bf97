// Appends a line's code digits to the bit file, one 16-bit record per bit.
#pragma once

#include "bounded_string.h"
#include "files.h"

inline constexpr char kBitFileName[] = "a:\\macchin.dat";

void writeCodeBits(RecordFile& bitFile, const BoundedString& codeSlice);
// How many records writeCodeBits appends for the slice: 0, 8, 16 or 24.
int codeBitCount(const BoundedString& codeSlice);
