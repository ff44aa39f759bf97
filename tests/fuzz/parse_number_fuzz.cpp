// Fuzz target: parseNumber against its rules written out step by step, and formatDecimal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "bounded_string.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool decimalDigit(char c) {
  return c >= '0' && c <= '9';
}

// Leading blanks; a sign; "$" and hexadecimal digits (none once the value reaches 2^28
// before a digit) or decimal digits (the value never above 2^31 - 1); nothing after them.
// 0 on any failure; the sign applies in 32-bit two's complement.
int32_t referenceParse(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  if (at == text.size()) return 0;
  bool negative = false;
  if (text[at] == '+' || text[at] == '-') {
    negative = text[at] == '-';
    ++at;
    if (at == text.size()) return 0;
  }
  int64_t value  = 0;
  size_t  digits = 0;
  if (text[at] == '$') {
    ++at;
    if (at == text.size()) return 0;
    while (at < text.size() && hexDigit(text[at]) >= 0) {
      if (value >= (int64_t{1} << 28)) return 0;
      value = value * 16 + hexDigit(text[at]);
      ++at;
      ++digits;
    }
  } else {
    while (at < text.size() && decimalDigit(text[at])) {
      value = value * 10 + (text[at] - '0');
      if (value > 2147483647) return 0;
      ++at;
      ++digits;
    }
  }
  if (digits == 0 || at != text.size()) return 0;
  uint32_t bits = static_cast<uint32_t>(value);
  if (negative) bits = ~bits + 1;
  return static_cast<int32_t>(bits);
}

}  // namespace

// Input: the text (cut to 255 bytes, as a field is); its first four bytes also give a number
// for formatDecimal.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size < 255 ? size : 255);
  const BoundedString    field(text);
  require(parseNumber(field) == referenceParse(text));

  if (size >= 5) {
    int32_t number;
    std::memcpy(&number, data, sizeof number);
    const int           width   = data[4] % 16;
    const BoundedString written = formatDecimal(number, width);
    // No leading zeros, a sign only when negative, blanks in front up to the width.
    const std::string_view shown = written.view();
    const size_t           first = shown.find_first_not_of(' ');
    require(first != std::string_view::npos);
    require(first == 0 || static_cast<int>(shown.size()) == width);
    std::string_view magnitude = shown.substr(first);
    require((magnitude[0] == '-') == (number < 0));
    if (number < 0) magnitude.remove_prefix(1);
    require(!magnitude.empty() && (magnitude[0] != '0' || magnitude.size() == 1));
    for (char c : magnitude) require(decimalDigit(c));
    // Every value reads back, but the most negative: its magnitude is beyond the limit.
    require(parseNumber(BoundedString(shown)) == (number == INT32_MIN ? 0 : number));
  }
  return 0;
}
