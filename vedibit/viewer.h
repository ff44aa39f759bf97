// vedibit: shows the bit file as rows of 72 values, waiting for Enter after every row.
#pragma once

#include "console.h"

inline constexpr int  kValuesPerRow     = 72;
inline constexpr char kViewerFileName[] = "a:\\macchin.dat";

// Returns after the final wait; the caller ends the program with status 0.
void runViewer(Console& console);
// The program at its screen, as every host starts it: the keyboard taken, the Console reset,
// the viewer, the normal end.
[[noreturn]] void runViewerProgram();
