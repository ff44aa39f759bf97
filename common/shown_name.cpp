// A name that a person gave as the options' messages show it: nothing a terminal acts on.
#include "shown_name.h"

#include <cstdint>
#include <cstdio>

namespace {

void escape(std::string& out, uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  out += text;
}

// The length of the well-formed UTF-8 character at the start of rest, 0 when there is none.
size_t characterLength(std::string_view rest) {
  const auto lead = static_cast<uint8_t>(rest[0]);
  size_t     length;
  uint32_t   value;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0FU;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07U;
  } else {
    return 0;
  }
  if (rest.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(rest[i]);
    if ((next & 0xC0U) != 0x80U) return 0;
    value = value << 6 | (next & 0x3FU);
  }
  constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  if (value >= 0x80 && value <= 0x9F) return 0;  // a C1 control: CSI is one of them
  return length;
}

}  // namespace

std::string shownName(std::string_view name) {
  std::string out;
  while (!name.empty()) {
    const auto byte  = static_cast<uint8_t>(name[0]);
    size_t     taken = 1;
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
    } else if (const size_t length = byte >= 0x80 ? characterLength(name) : 0; length > 0) {
      out.append(name.substr(0, length));
      taken = length;
    } else {
      escape(out, byte);
    }
    name.remove_prefix(taken);
  }
  return out;
}
