// Fixed-capacity byte strings, the one kind of text field, with number conversions.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

// A byte string of 1 to 255 bytes' capacity; every assignment cuts to that capacity.
// Positions are counted from 1. Fields start empty.
struct BoundedString {
  uint8_t capacity = 255;
  uint8_t len      = 0;
  uint8_t bytes[255];

  BoundedString() = default;
  explicit BoundedString(int fieldCapacity) : capacity(static_cast<uint8_t>(fieldCapacity)) {}
  // A literal text: its length is the literal's own, its capacity 255.
  BoundedString(std::string_view literal);  // NOLINT(google-explicit-constructor)

  std::string_view view() const { return {reinterpret_cast<const char*>(bytes), len}; }
};

enum class Order { less, equal, greater };

// Copies the first min(length of source, capacity) bytes of source into destination.
void assign(BoundedString& destination, const BoundedString& source);
int  length(const BoundedString& text);
// 1 <= position <= length.
uint8_t charAt(const BoundedString& text, int position);
void    setCharAt(BoundedString& field, int position, uint8_t byte);
// Results are intermediate texts of capacity 255.
BoundedString substring(const BoundedString& text, int16_t start, int16_t count);
BoundedString concatenate(const BoundedString& a, const BoundedString& b);
BoundedString concatenate(const BoundedString& a, const BoundedString& b, const BoundedString& c);
BoundedString concatenate(const BoundedString& a, const BoundedString& b, const BoundedString& c,
                          const BoundedString& d);
void          insertAt(const BoundedString& text, BoundedString& destination, int16_t position);
Order         compare(const BoundedString& left, const BoundedString& right);
bool          equals(const BoundedString& left, const BoundedString& right);

// The value of a hexadecimal digit, either case; -1 for any other byte.
inline int hexDigitValue(uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

// The first bytes of a text, at most eight of count, as one word, zero past them: a name or a
// table key compared and hashed as one number.
inline uint64_t eightByteKey(const uint8_t* bytes, int count) {
  uint64_t key = 0;
  // A field of eight columns has all eight: one load, not a copy of any length.
  if (count >= 8) {
    std::memcpy(&key, bytes, 8);
  } else if (count > 0) {
    std::memcpy(&key, bytes, static_cast<size_t>(count));
  }
  return key;
}
inline uint64_t eightByteKey(const BoundedString& text) {
  return eightByteKey(text.bytes, text.len);
}

// 0 when the text is not a valid number; callers keep the low 16 bits.
int32_t parseNumber(const BoundedString& text);
// Whether parseNumber reads a number in the text (its 0 is then a real 0).
bool          holdsNumber(const BoundedString& text);
BoundedString formatDecimal(int32_t value, int width);

// Copies count bytes from position from of text to position at of field (both from 0), in
// blocks of 16, forward. The last block may run past count, though never past the 255 bytes
// either field has: bytes past a field's length hold nothing defined and nothing reads them.
// The fields are a few blocks long, and the library's memmove or a loop of bytes cost more
// than the copy. field may be text itself
// with at <= from.
inline void copyBlocks(BoundedString& field, int at, const BoundedString& text, int from,
                       int count) {
  constexpr int kBlock = 16, kStorage = sizeof text.bytes;
  int           i = 0;
  for (; i < count && at + i + kBlock <= kStorage && from + i + kBlock <= kStorage; i += kBlock) {
    uint8_t block[kBlock];
    std::memcpy(block, text.bytes + from + i, kBlock);
    std::memcpy(field.bytes + at + i, block, kBlock);
  }
  for (; i < count; ++i) field.bytes[at + i] = text.bytes[from + i];
}

// assign(field, substring(text, start, count)) for a cut that is not the usual one.
void cutColumnsInPart(BoundedString& field, const BoundedString& text, int start, int count);

// assign(field, substring(text, start, count)) without the intermediate text; start >= 1.
// Copies forward, so text may be field itself.
inline void cutColumns(BoundedString& field, const BoundedString& text, int start, int count) {
  // The usual cut: columns the text holds whole, into a field that takes them all. Every caller
  // on a line's way names its count, so the move is a word or two, not a loop of blocks tested
  // against both fields' ends.
  if (start - 1 + count <= text.len && count <= field.capacity && count >= 0) {
    std::memmove(field.bytes, text.bytes + start - 1, static_cast<size_t>(count));
    field.len = static_cast<uint8_t>(count);
  } else {
    cutColumnsInPart(field, text, start, count);
  }
}
// assign(field, text) for a field of capacity N or more and a text of at most N bytes, a line's
// fields and its bits: all N bytes moved at once, whatever the length, not a loop over it.
template <int N>
inline void assignField(BoundedString& field, const BoundedString& text) {
  static_assert(N > 0 && N <= 255);
  std::memcpy(field.bytes, text.bytes, N);
  field.len = text.len < field.capacity ? text.len : field.capacity;
}

// Appends as much of part as field has room for: assign(field, concatenate(field, part)).
inline void appendCut(BoundedString& field, const BoundedString& part) {
  const int room  = field.capacity - field.len;
  const int taken = part.len < room ? part.len : room;
  copyBlocks(field, field.len, part, 0, taken);
  field.len = static_cast<uint8_t>(field.len + taken);
}

// A field of the given capacity holding count copies of byte.
BoundedString filled(int capacity, int count, uint8_t byte);
