// The 80 by 25 text screen with its cursor, and the keyboard line input.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include "bounded_string.h"

inline constexpr int kColumns = 80;
inline constexpr int kRows    = 25;

// The model is the truth; the terminal is brought up to date with it (only the cells that
// differ) at every wait for a key, and the bytes are handed over before a read that waits,
// before a stop, and when pending output grows large.
struct Console {
  uint8_t cells[kRows][kColumns];  // code page 437 bytes
  int     column = 1, row = 1;     // the cursor, counted from 1

  // What the terminal is known to show, and where its cursor stands (0: not known).
  uint8_t     shown[kRows][kColumns];
  bool        shownKnown     = false;
  uint32_t    changedRows    = 0;  // bit r - 1: row r may differ from shown; others do not
  int         terminalColumn = 0, terminalRow = 0;
  std::string output;  // bytes not yet handed to the host

  // Keyboard decoding that carries over from one wait to the next.
  bool lastKeyWasCarriageReturn = false;
  // The host's interrupt flag, taken at resetConsole: read at every write without a call.
  const volatile std::sig_atomic_t* interrupt = nullptr;
};

// A whole screen as the model holds it, to be put back at once: its cells and its cursor.
struct ScreenImage {
  uint8_t cells[kRows][kColumns];
  int     column = 1, row = 1;
};

// The program's Console; it gives the screen back at every way out (it registers itself).
Console& theConsole();
// A fresh model for a new program (or test): blank, cursor at (1, 1), terminal not known.
void resetConsole(Console& console);

void        clear(Console& console);
ScreenImage imageOf(const Console& console);
// The model takes the image's cells and cursor, as clear and the writes that drew it would
// leave them; a row that held the image's cells already adds nothing to the next flush.
void putImage(Console& console, const ScreenImage& image);
void goTo(Console& console, int column, int row);
int  currentRow(const Console& console);
void write(Console& console, const BoundedString& text);
void write(Console& console, uint8_t byte);
void writeLine(Console& console, const BoundedString& text);
// The bytes' glyphs at the cursor, as far as column 79 of its row: the bell, backspace, line
// feed and carriage return shown too, not acted on, for text shown in a window of its own.
void writeGlyphs(Console& console, const BoundedString& text);
void waitForLine(Console& console);
// The same wait, keeping in typed the line typed before Enter (as much as it holds).
void waitForLine(Console& console, BoundedString& typed);

// Brings the terminal up to date with the model and hands the bytes to the host.
void flush(Console& console);
// The same bytes as flush, kept pending unless they are many: for a wait that will not have to
// wait (the keys are at their end, or already typed), which the terminal need not see yet.
void bringUpToDate(Console& console);
// The terminal shows something else now (the program was stopped and continued): the next
// flush takes it afresh and draws every cell and the cursor.
void forgetTerminal(Console& console);
// Writes text at the cursor so that its bytes stand contiguous in the output stream
// (the fatal line and the interrupt's "^C"), then CR LF.
void writeLineThrough(Console& console, const BoundedString& text);
// As the program ends (the way out calls it, way_out.h): brings the terminal up to date, gives
// it back its whole height, and leaves its cursor at column 1 below everything shown.
void leaveScreen(Console& console);

// Code page 437 glyphs as UTF-8, and back.
const char* glyphUtf8(uint8_t byte);
int         cp437ForCodePoint(uint32_t codePoint);  // -1 when there is none
