// Where the lines of a text file end: at a CR, with one LF right after it, and the text at a 1Ah.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint8_t kCarriageReturn = 13;
inline constexpr uint8_t kLineFeed       = 10;  // an ordinary character unless right after a CR
inline constexpr uint8_t kEndOfText      = 0x1A;

// The first CR or 1Ah among count bytes, or nullptr.
const uint8_t* lineStop(const uint8_t* bytes, size_t count);
// The first CR among count bytes, or nullptr, for bytes known to hold no 1Ah before it.
const uint8_t* carriageReturnIn(const uint8_t* bytes, size_t count);
// Where the line after the one ended by the CR at cr starts, the bytes ending at end: past the
// CR and an LF right after it.
inline const uint8_t* afterLineEnd(const uint8_t* cr, const uint8_t* end) {
  const uint8_t* next = cr + 1;
  return next < end && *next == kLineFeed ? next + 1 : next;
}

// The window a usual line lies in: its 33 columns and CR LF, within three blocks of 16 bytes.
inline constexpr size_t kLineWindow = 48;
// Past any buffer, so that a window without a CR fails the test a found CR must pass.
inline constexpr size_t kNoCarriageReturn = SIZE_MAX;
// Where the first CR stands among the kLineWindow bytes from `from`, or kNoCarriageReturn;
// the window is copied whole to `to` on the way.
size_t copyWindowToCarriageReturn(uint8_t* to, const uint8_t* from);
// The CRs among the 64 bytes from `from`, bit i for byte i; the bytes must be there.
uint64_t carriageReturnsOf64(const uint8_t* from);

// A text cut into its lines as its bytes arrive, one piece after another.
struct LineSplitter {
  bool afterCarriageReturn = false;  // the last piece ended in a CR, whose LF may come next
  bool ended               = false;  // a 1Ah came: no byte after it is text
};
enum class LineCut { pieceEnd, lineEnd, textEnd };
struct LineStretch {
  size_t  bytes;  // the line's text from the piece's start
  size_t  used;   // of the piece: the text, and the line end it cut at (a 1Ah is not used)
  LineCut cut;
};
// The next stretch of a line's text among the count bytes (count > 0) of a piece.
LineStretch nextStretch(LineSplitter& splitter, const uint8_t* piece, size_t count);
