// esegui's screen: the lines around PC, the registers and flags in bits, the last accesses and
// the views of memory, the message and the keys.
#pragma once

#include <cstddef>
#include <string>

#include "console.h"
#include "machine.h"

// Row 25 stays empty: the Enter that ends a command moves there without scrolling the screen.
inline constexpr int kPromptRow = 24;
// The cells of the message row: like every row, it stops short of column 80.
inline constexpr size_t kMessageWidth = 79;

// Draws the whole screen from the session and leaves the cursor at the prompt.
void drawSession(Console& console, const Session& session, const std::string& message);
