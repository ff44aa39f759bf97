// The text reader's rules written out byte by byte, for the fuzz targets to check against.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed       = '\n';
constexpr char kEndOfText      = '\x1A';

// The lines of a text as a reader with a field of capacity gives them: CR or CR LF ends a
// line, LF alone is an ordinary byte, 1Ah ends the text, a longer line is cut and its rest
// skipped, and the physical end ends the last line.
inline std::vector<std::string> lines(std::string_view text, size_t capacity) {
  std::vector<std::string> result;
  size_t                   at    = 0;
  auto                     ended = [&] { return at >= text.size() || text[at] == kEndOfText; };
  while (!ended()) {
    std::string line;
    while (at < text.size() && text[at] != kCarriageReturn && text[at] != kEndOfText &&
           line.size() < capacity) {
      line += text[at++];
    }
    while (at < text.size() && text[at] != kCarriageReturn && text[at] != kEndOfText) ++at;
    if (at < text.size() && text[at] == kCarriageReturn) {
      ++at;
      if (at < text.size() && text[at] == kLineFeed) ++at;
    }
    result.push_back(std::move(line));
  }
  return result;
}

}  // namespace reference
