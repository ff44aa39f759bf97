// esegui's screen: the lines around PC, the registers and flags in bits, the last accesses and
// the views of memory, the message and the keys.
#pragma once

#include <string>

#include "console.h"
#include "machine.h"

// Row 25 stays empty: the Enter that ends a command moves there without scrolling the screen.
inline constexpr int kPromptRow = 24;

// Draws the whole screen from the session and leaves the cursor at the prompt.
void drawSession(Console& console, const Session& session, const std::string& message);
