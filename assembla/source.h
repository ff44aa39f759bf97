// The fixed columns of a source line, the mode codes and their sizes, and pass 1.
#pragma once

#include <cstdint>
#include <string_view>

#include "bounded_string.h"

struct Run;

inline constexpr int      kSourceColumns = 33;
inline constexpr char     kSourceName[]  = "a:\\vessanto.txt";
inline constexpr uint16_t kStartAddress  = 0x0500;  // pass 1's location counter starts here

// Pads a line read at capacity 33 with blanks to all 33 columns.
void padSourceLine(BoundedString& sourceLine);
// A mode code compared whole, length included, with one of the codes.
inline bool isCode(const BoundedString& modeCode, std::string_view code) {
  if (modeCode.len != code.size()) return false;
  for (size_t i = 0; i < code.size(); ++i) {
    if (modeCode.bytes[i] != static_cast<uint8_t>(code[i])) return false;
  }
  return true;
}
// Bytes a line of this mode occupies: 1, 2 or 3, and 0 for any other text.
int modeSize(const BoundedString& modeCode);

// Pass 1's work on one line as read (capacity 33): pads it to its 33 columns and defines
// its label at the location counter. Returns the line's size in bytes.
int enterSourceLine(Run& run, BoundedString& sourceLine, uint16_t locationCounter);

void runPass1(Run& run);
