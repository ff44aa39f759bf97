// Source bytes and numbers as the options' findings and lists show them to a person.
#include "shown_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console.h"

// Builds the text a byte at a time: ASCII from 32 to 126 as it stands, bytes from 128 up through
// glyphUtf8, a tab as \t, and the rest, 127 included, as \x with two digits, so 10 gives \x0A.
// Only blanks are trimmed, so a trailing tab still shows.
std::string shown(const uint8_t* bytes, int count, bool keepTrailingBlanks) {
  if (!keepTrailingBlanks) {
    while (count > 0 && bytes[count - 1] == ' ') --count;
  }
  std::string out;
  for (int i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i];
    if (byte >= 32 && byte < 127) {
      out += static_cast<char>(byte);
    } else if (byte >= 128) {
      out += glyphUtf8(byte);
    } else if (byte == '\t') {
      out += "\\t";
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    }
  }
  return out;
}

std::string shown(const BoundedString& text, bool keepTrailingBlanks) {
  return shown(text.bytes, text.len, keepTrailingBlanks);
}

// The mask holds the number to four digits: 0x10514 gives $0514.
std::string hex16(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "$%04X", value & 0xFFFFU);
  return text;
}

std::string hex8(unsigned value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value & 0xFFU);
  return text;
}
