// Pass 1: the source file, the start address, and every line's label and size.
#pragma once

#include <cstdint>

struct Run;

inline constexpr char     kSourceName[] = "a:\\vessanto.txt";
inline constexpr uint16_t kStartAddress = 0x0500;  // pass 1's location counter starts here

// The run's pass 1: the screen cleared, every label defined, a duplicate in the summary's flags.
void runPass1(Run& run);
