// The mode codes found by a hashed key in one probe, instead of compared one after another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bounded_string.h"
#include "hash_probe.h"

// A mode code as one number: its three bytes and a mark that no other length has. Every line
// looks its mode up twice, so the table is searched by this number, not code by code.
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

  // The fourteen codes each have a slot of their own under it, so that a line's mode is found
  // at the first probe, with no second probe to mispredict.
  static constexpr int slotOf(uint32_t key) { return static_cast<int>(firstSlot(key, 5)); }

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
