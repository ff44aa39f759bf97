// Short copies of bytes, as the per-line paths make them: a few blocks of 16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Exactly count bytes, as a first and a last piece of a size that fits (32, 16 or 8 bytes)
// that overlap where count is not twice that size, and pieces of 16 before them for more than
// 64; neither side is touched past count, and the two must not overlap. A line of 35 to 64
// bytes is four moves of 16 and one test of its length, where a loop of 16-byte blocks tested
// against both ends of both sides took twice the instructions, and the library's memcpy a call
// and its size classes; two pieces of 32 take fewer than a loop of 16 and a last block.
// Inline at every call, where the compiler's own limits would keep calls in pass 2's loop.
[[gnu::always_inline]] inline void copyBytes(uint8_t* to, const uint8_t* from, size_t count) {
  if (count > 32) {
    size_t i = 0;
    for (; i + 64 < count; i += 16) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + i, from + i, 32);
    std::memcpy(to + count - 32, from + count - 32, 32);
  } else if (count >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + count - 16, from + count - 16, 16);
  } else if (count >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + count - 8, 8);
  } else {
    for (size_t i = 0; i < count; ++i) to[i] = from[i];
  }
}
