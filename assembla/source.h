// Pass 1: the source file, the start address, and every line's label and size.
#pragma once

#include <cstdint>

#include "bounded_string.h"
#include "source_format.h"

struct Run;

inline constexpr char     kSourceName[] = "a:\\vessanto.txt";
inline constexpr uint16_t kStartAddress = 0x0500;  // pass 1's location counter starts here

// Pass 1's work on one line as read (capacity 33): pads it to its 33 columns and defines
// its label at the location counter. Returns the line's size in bytes.
int enterSourceLine(Run& run, BoundedString& sourceLine, uint16_t locationCounter);

void runPass1(Run& run);
