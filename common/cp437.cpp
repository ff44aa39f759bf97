// Code page 437: the glyph of every byte as UTF-8, and the byte of a typed Unicode character.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "console.h"

namespace {

// Bytes 0 and 255 show as a plain blank; 1-31 and 127 as the screen's graphic characters.
constexpr const char* kGlyphs[256] = {
    " ", "☺", "☻",  "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀",  "♪", "♫", "☼",  // 00
    "►", "◄", "↕",  "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟",  "↔", "▲", "▼",  // 10
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",",  "-", ".", "/",  // 20
    "0", "1", "2",  "3", "4", "5", "6", "7", "8", "9", ":", ";", "<",  "=", ">", "?",  // 30
    "@", "A", "B",  "C", "D", "E", "F", "G", "H", "I", "J", "K", "L",  "M", "N", "O",  // 40
    "P", "Q", "R",  "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",  // 50
    "`", "a", "b",  "c", "d", "e", "f", "g", "h", "i", "j", "k", "l",  "m", "n", "o",  // 60
    "p", "q", "r",  "s", "t", "u", "v", "w", "x", "y", "z", "{", "|",  "}", "~", "⌂",  // 70
    "Ç", "ü", "é",  "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î",  "ì", "Ä", "Å",  // 80
    "É", "æ", "Æ",  "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£",  "¥", "₧", "ƒ",  // 90
    "á", "í", "ó",  "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼",  "¡", "«", "»",  // A0
    "░", "▒", "▓",  "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝",  "╜", "╛", "┐",  // B0
    "└", "┴", "┬",  "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠",  "═", "╬", "╧",  // C0
    "╨", "╤", "╥",  "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄",  "▌", "▐", "▀",  // D0
    "α", "ß", "Γ",  "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞",  "φ", "ε", "∩",  // E0
    "≡", "±", "≥",  "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ",  "²", "■", " ",  // F0
};

// Characters that keyboards send for a glyph of the table under another code point.
struct Alias {
  uint32_t codePoint;
  uint8_t  byte;
};
constexpr Alias kAliases[] = {
    {0x00A0, 255}, // no-break space
    {0x03B2, 225}, // Greek beta for ß
    {0x03BC, 230}, // Greek mu for µ
    {0x2126, 234}, // ohm sign for Ω
};

uint32_t decodeUtf8(const char* text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (bytes[0] < 0x80) return bytes[0];
  int      more      = bytes[0] >= 0xF0 ? 3 : bytes[0] >= 0xE0 ? 2 : 1;
  uint32_t codePoint = bytes[0] & (0x3F >> more);
  for (int i = 1; i <= more; ++i) codePoint = codePoint << 6 | (bytes[i] & 0x3F);
  return codePoint;
}

struct ReverseEntry {
  uint32_t codePoint;
  uint8_t  byte;
};

// Sorted by code point: the glyphs of 1-254, the control characters as themselves, the aliases.
struct ReverseMap {
  std::array<ReverseEntry, 254 + 33 + std::size(kAliases)> entries{};
  size_t                                                   count = 0;
};

ReverseMap buildReverseMap() {
  ReverseMap map;
  for (int byte = 1; byte <= 254; ++byte) {
    map.entries[map.count++] = {decodeUtf8(kGlyphs[byte]), static_cast<uint8_t>(byte)};
  }
  for (int byte = 0; byte < 32; ++byte) {
    map.entries[map.count++] = {static_cast<uint32_t>(byte), static_cast<uint8_t>(byte)};
  }
  map.entries[map.count++] = {0x7F, 127};
  for (const Alias& alias : kAliases) map.entries[map.count++] = {alias.codePoint, alias.byte};
  std::sort(map.entries.begin(), map.entries.begin() + map.count,
            [](const ReverseEntry& a, const ReverseEntry& b) { return a.codePoint < b.codePoint; });
  return map;
}

}  // namespace

const char* glyphUtf8(uint8_t byte) {
  return kGlyphs[byte];
}

int cp437ForCodePoint(uint32_t codePoint) {
  static const ReverseMap map   = buildReverseMap();
  const ReverseEntry*     begin = map.entries.data();
  const ReverseEntry*     end   = begin + map.count;
  const ReverseEntry*     found = std::lower_bound(
          begin, end, codePoint, [](const ReverseEntry& e, uint32_t cp) { return e.codePoint < cp; });
  return found != end && found->codePoint == codePoint ? found->byte : -1;
}
