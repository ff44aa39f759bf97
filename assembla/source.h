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

// A mode code as one number: its three bytes and a mark that no other length has. The mode
// tables are searched by this number in a small hashed index, not code by code, since every
// line looks its mode up twice (pfit: 5.3 M of 88 M instructions went to the linear search).
constexpr uint32_t modeKey(std::string_view code) {
  if (code.size() != 3) return 0;
  return 1u << 24 | static_cast<uint8_t>(code[0]) | static_cast<uint8_t>(code[1]) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16;
}
// The key of the three columns of text from start on, 0 when text ends before them.
inline uint32_t modeKey(const BoundedString& text, int start) {
  if (text.len < start + 2) return 0;
  const uint8_t* code = text.bytes + start - 1;
  return 1u << 24 | code[0] | code[1] << 8 | static_cast<uint32_t>(code[2]) << 16;
}

// The rows of a table of mode codes by key: open addressing in 32 slots, built at compile time
// from the table (at most 16 rows, each code once).
struct ModeIndex {
  static constexpr int kSlots               = 32;
  uint32_t             keys[kSlots]         = {};  // 0: a free slot
  uint8_t              rows[kSlots]         = {};
  bool                 eachCodeInItsOwnSlot = true;  // no code is found past its first probe

  // A multiplier under which the fourteen codes each have a slot of their own, so a line's
  // mode is found at the first probe, where one code in four took a second or a third (pfit:
  // 0.1 M fewer of 50.3 M instructions, 12,000 fewer mispredicted branches in callgrind's model).
  static constexpr int slotOf(uint32_t key) { return static_cast<int>((key * 0x9E3779BFu) >> 27); }

  template <typename Row, size_t N>
  constexpr explicit ModeIndex(const Row (&table)[N]) {
    static_assert(N <= kSlots / 2);
    for (size_t row = 0; row < N; ++row) {
      int slot = slotOf(modeKey(table[row].code));
      if (keys[slot] != 0) eachCodeInItsOwnSlot = false;
      while (keys[slot] != 0) slot = (slot + 1) % kSlots;
      keys[slot] = modeKey(table[row].code);
      rows[slot] = static_cast<uint8_t>(row);
    }
  }
  // The row holding the code of this key, or -1.
  int find(uint32_t key) const {
    if (key == 0) return -1;
    for (int slot = slotOf(key);; slot = (slot + 1) % kSlots) {
      if (keys[slot] == key) return rows[slot];
      if (keys[slot] == 0) return -1;
    }
  }
};

void runPass1(Run& run);
