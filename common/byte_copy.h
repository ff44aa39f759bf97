// Short copies of bytes, as the per-line paths make them: a few blocks of 16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Exactly count bytes, in blocks of 16 and a last block of 16 (or 8) that ends at count and
// may overlap the one before it; neither side is touched past count, and the two must not
// overlap. A line of 35 to 60 bytes is three or four moves, where a loop of 16-byte blocks
// tested against both ends of both sides took twice the instructions, and the library's
// memcpy a call and its size classes (pfit: 1.4 M fewer of 60.8 M instructions).
inline void copyBytes(uint8_t* to, const uint8_t* from, size_t count) {
  constexpr size_t kBlock = 16;
  if (count >= kBlock) {
    for (size_t i = 0; i + kBlock < count; i += kBlock) std::memcpy(to + i, from + i, kBlock);
    std::memcpy(to + count - kBlock, from + count - kBlock, kBlock);
  } else if (count >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + count - 8, 8);
  } else {
    for (size_t i = 0; i < count; ++i) to[i] = from[i];
  }
}
