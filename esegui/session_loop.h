// esegui at its screen: the keyboard line's commands, one after another, to the program's end.
#pragma once

#include "console.h"
#include "machine.h"

// Draws, reads a command, carries it out, until the program ends and Enter is pressed, or q.
// Returns the status to end with.
int runCommands(Console& console, Session& session);
