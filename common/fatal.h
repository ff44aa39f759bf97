// The stops that end a program: a failed file operation, the interrupt key, memory running out.
#pragma once

#include <cstddef>

#include "host.h"
#include "place.h"

// Writes "Runtime error NNN at UUUU:LLLL." at the Console's cursor and exits with code.
// Files are neither flushed nor closed; records already written stay. Memory that runs out
// anywhere (the new-handler is set as the program starts) comes here with 203. In an option's
// mode the stop is a line on standard error instead (way_out.h).
[[noreturn]] void fatalIoStop(int code, Place place);
// Shows "^C" at the cursor, moves to column 1 of the next row and exits with status 255.
[[noreturn]] void interruptStop();
// A normal end: the screen is brought up to date and the terminal given back.
[[noreturn]] void endProgram(int status);
// The first step of a program: a stack that cannot grow by bytes is a stop for lack of memory
// (203), its line written on its own and the terminal untouched.
void stopIfStackShort(size_t bytes);

// A mode without a screen (assembla --check) reports a stop its own way: while a report is
// set, fatalIoStop calls it instead of writing its line, and the report ends the program.
using StopReport = void (*)(int code, Place place);
void reportStopsWith(StopReport report);  // nullptr: the line again
