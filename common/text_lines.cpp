// The line ends of a text: found in blocks of 16 bytes where the processor compares them so.
#include "text_lines.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const uint8_t* lineStop(const uint8_t* bytes, size_t count) {
  const void* cr = std::memchr(bytes, kCarriageReturn, count);
  // A 1Ah is then sought only before the CR, so one that is found comes first: in A, B, CR, 1Ah
  // the count drops from 4 to 2 and the CR is returned.
  if (cr != nullptr) count = static_cast<size_t>(static_cast<const uint8_t*>(cr) - bytes);
  const void* eot = std::memchr(bytes, kEndOfText, count);
  return static_cast<const uint8_t*>(eot != nullptr ? eot : cr);
}

const uint8_t* carriageReturnIn(const uint8_t* bytes, size_t count) {
  return static_cast<const uint8_t*>(std::memchr(bytes, kCarriageReturn, count));
}

// The blocks are compared with CR as they are copied, where a search and a copy after it would
// read the line twice.
size_t copyWindowToCarriageReturn(uint8_t* to, const uint8_t* from) {
#if defined(__SSE2__)
  const __m128i carriageReturn = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  uint64_t      found          = 0;
  for (size_t at = 0; at < kLineWindow; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), block);
    const auto mask =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, carriageReturn)));
    // Each mask has one bit per byte of its block, moved up to the block's place in the window: a
    // CR at byte 20 is bit 4 of the second mask and bit 20 here.
    found |= static_cast<uint64_t>(mask) << at;
  }
  // The lowest bit set is the first CR. With no bit set countr_zero would give 64, so that case is
  // told apart first.
  return found != 0 ? static_cast<size_t>(std::countr_zero(found)) : kNoCarriageReturn;
#else
  std::memcpy(to, from, kLineWindow);
  const void* cr = std::memchr(from, kCarriageReturn, kLineWindow);
  return cr != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(cr) - from)
                       : kNoCarriageReturn;
#endif
}

uint64_t carriageReturnsOf64(const uint8_t* from) {
  uint64_t found = 0;
#if defined(__SSE2__)
  const __m128i carriageReturn = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  for (int at = 0; at < 64; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    // Widened to 64 bits before the shift, which reaches 48 for the last block.
    found |= static_cast<uint64_t>(
                 static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, carriageReturn))))
             << at;
  }
#else
  for (int i = 0; i < 64; ++i) found |= static_cast<uint64_t>(from[i] == kCarriageReturn) << i;
#endif
  return found;
}

LineStretch nextStretch(LineSplitter& splitter, const uint8_t* piece, size_t count) {
  if (splitter.afterCarriageReturn) {
    // Cleared whatever byte comes, so an LF further on stays an ordinary character.
    splitter.afterCarriageReturn = false;
    // The line was already reported ended at its CR, so this stretch has no text and ends no
    // second line.
    if (piece[0] == kLineFeed) return LineStretch{0, 1, LineCut::pieceEnd};  // the CR's LF
  }
  const uint8_t* stop = lineStop(piece, count);
  if (stop == nullptr) return LineStretch{count, count, LineCut::pieceEnd};
  const auto bytes = static_cast<size_t>(stop - piece);
  if (*stop == kEndOfText) {
    // The 1Ah is left unused, so used equals bytes; the flag is only set here, not tested by this
    // function.
    splitter.ended = true;
    return LineStretch{bytes, bytes, LineCut::textEnd};
  }
  size_t used = bytes + 1;
  // The CR is the piece's last byte: the line ends now, and the next call looks for the LF. A, B,
  // CR gives bytes 2 and used 3; with an LF in the same piece used is 4.
  if (used == count) {
    splitter.afterCarriageReturn = true;
  } else if (piece[used] == kLineFeed) {
    ++used;
  }
  return LineStretch{bytes, used, LineCut::lineEnd};
}
