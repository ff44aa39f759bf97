// Fixed-capacity byte strings: assignment, cutting, joining, order and number conversions.
#include "bounded_string.h"

#include <algorithm>
#include <cstring>

// Texts sit in a fixed array of 255 bytes beside their length and capacity, so nothing here
// allocates, and what does not fit is cut without a report. Joining and cutting build an
// intermediate text of capacity 255; storing it in a field applies that field's own, perhaps
// smaller, limit. insertAt shows the whole path: substring, concatenate, then assign. Both
// questions about numbers go through readNumber, so they agree on what counts as one.
BoundedString::BoundedString(std::string_view literal) : capacity(255) {
  len = static_cast<uint8_t>(std::min<size_t>(literal.size(), 255));
  std::memcpy(bytes, literal.data(), len);
}

void assign(BoundedString& destination, const BoundedString& source) {
  const int count = std::min<int>(source.len, destination.capacity);
  copyBlocks(destination, 0, source, 0, count);  // the same field, or another one
  destination.len = static_cast<uint8_t>(count);
}

void cutColumnsInPart(BoundedString& field, const BoundedString& text, int start, int count) {
  // Columns from start to the text's end: a text of 10 bytes cut from column 8 for 8 gives 10 - 8
  // + 1 = 3. A start past the end or a negative count ends as 0, an empty field. text.len is read
  // before field.len is stored, since both may be the same object.
  int taken = start > text.len ? 0 : text.len - start + 1;
  if (taken > count) taken = count;
  if (taken > field.capacity) taken = field.capacity;
  if (taken < 0) taken = 0;
  copyBlocks(field, 0, text, start - 1, taken);
  field.len = static_cast<uint8_t>(taken);
}

int length(const BoundedString& text) {
  return text.len;
}

uint8_t charAt(const BoundedString& text, int position) {
  return text.bytes[position - 1];
}

void setCharAt(BoundedString& field, int position, uint8_t byte) {
  field.bytes[position - 1] = byte;
}

BoundedString substring(const BoundedString& text, int16_t start, int16_t count) {
  BoundedString result;
  if (start < 1) start = 1;
  if (start > text.len || count <= 0) return result;
  // Cuts the count to what is left: ABCDEF from 5 for 4 has 6 - 5 + 1 = 2 bytes, EF.
  const int taken = std::min<int>(text.len - start + 1, count);
  std::memcpy(result.bytes, text.bytes + start - 1, taken);
  result.len = static_cast<uint8_t>(taken);
  return result;
}

static void append(BoundedString& joined, const BoundedString& part) {
  // The room left bounds the copy, which keeps it inside the array: after 200 bytes, a part of 100
  // gives only its first 55.
  const int taken = std::min<int>(part.len, 255 - joined.len);
  std::memcpy(joined.bytes + joined.len, part.bytes, taken);
  joined.len = static_cast<uint8_t>(joined.len + taken);
}

BoundedString concatenate(const BoundedString& a, const BoundedString& b) {
  BoundedString joined;
  append(joined, a);
  append(joined, b);
  return joined;
}

BoundedString concatenate(const BoundedString& a, const BoundedString& b, const BoundedString& c) {
  BoundedString joined = concatenate(a, b);
  append(joined, c);
  return joined;
}

BoundedString concatenate(const BoundedString& a, const BoundedString& b, const BoundedString& c,
                          const BoundedString& d) {
  BoundedString joined = concatenate(a, b, c);
  append(joined, d);
  return joined;
}

void insertAt(const BoundedString& text, BoundedString& destination, int16_t position) {
  // position - 1 would wrap for the most negative position; anything below 1 means in front.
  const int16_t       headCount = position <= 1 ? 0 : static_cast<int16_t>(position - 1);
  // Head and rest are copies because assign overwrites destination. XY at position 3 of ABCD joins
  // AB, XY and CD; a position past the end leaves rest empty, so the text is appended.
  const BoundedString head      = substring(destination, 1, headCount);
  const BoundedString rest      = substring(destination, position, 255);
  assign(destination, concatenate(head, text, rest));
}

Order compare(const BoundedString& left, const BoundedString& right) {
  if (left.len == 8 && right.len == 8) {  // the opcode table's keys: one word each
    uint64_t a, b;
    std::memcpy(&a, left.bytes, 8);
    std::memcpy(&b, right.bytes, 8);
    a = __builtin_bswap64(a);  // the first byte weighs most
    b = __builtin_bswap64(b);
    return a == b ? Order::equal : (a < b ? Order::less : Order::greater);
  }
  const int common = std::min(left.len, right.len);
  const int bytes  = std::memcmp(left.bytes, right.bytes, common);  // unsigned byte order
  if (bytes != 0) return bytes < 0 ? Order::less : Order::greater;
  // The common bytes agree, so the shorter text comes first: AB is less than ABC.
  if (left.len == right.len) return Order::equal;
  return left.len < right.len ? Order::less : Order::greater;
}

bool equals(const BoundedString& left, const BoundedString& right) {
  // Lengths go first, so memcmp reads no byte past either text's length.
  return left.len == right.len && std::memcmp(left.bytes, right.bytes, left.len) == 0;
}

// The number a text holds, or false when it holds none.
static bool readNumber(const BoundedString& text, int32_t& number) {
  // Accepts leading blanks, one sign, then decimal digits or $ and hexadecimal digits, up to the
  // very end. number is written only on success.
  int       i = 0;
  const int n = text.len;
  while (i < n && text.bytes[i] == ' ') ++i;
  if (i == n) return false;
  bool negative = false;
  if (text.bytes[i] == '+' || text.bytes[i] == '-') {
    negative = text.bytes[i] == '-';
    if (++i == n) return false;
  }
  int64_t value  = 0;
  int     digits = 0;
  if (text.bytes[i] == '$') {
    if (++i == n) return false;
    for (; i < n && hexDigitValue(text.bytes[i]) >= 0; ++i, ++digits) {
      // Leading zeros do not count, as value stays 0 through them. The test is 2^28: from there
      // on, one more factor of 16 reaches 2^32.
      if (value >= 268435456) return false;  // a ninth significant digit would pass 32 bits
      value = value * 16 + hexDigitValue(text.bytes[i]);
    }
  } else {
    for (; i < n && text.bytes[i] >= '0' && text.bytes[i] <= '9'; ++i, ++digits) {
      value = value * 10 + (text.bytes[i] - '0');
      // Tested after every digit, so value cannot outgrow its 64 bits however long the text is.
      if (value > 2147483647) return false;
    }
  }
  // Refuses a lone sign or $ and anything after the digits, a trailing blank included.
  if (digits == 0 || i != n) return false;
  const uint32_t bits = static_cast<uint32_t>(value);
  // Negated as unsigned, where wrapping is defined. All 32 bits of a hexadecimal number are kept,
  // so $FFFFFFFF gives -1.
  number              = static_cast<int32_t>(negative ? 0u - bits : bits);
  return true;
}

int32_t parseNumber(const BoundedString& text) {
  int32_t number = 0;
  return readNumber(text, number) ? number : 0;
}

bool holdsNumber(const BoundedString& text) {
  int32_t number = 0;
  return readNumber(text, number);
}

BoundedString formatDecimal(int32_t value, int width) {
  char    digits[12];
  int     count     = 0;
  // Widened before negating, because -2147483648 has no positive counterpart in 32 bits.
  int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  // Digits come out lowest first and are reversed below. The test at the end lets 0 yield one
  // digit.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[count++] = '-';
  BoundedString text;
  // The width is a minimum: -42 in width 5 gets two blanks in front, while a longer number is kept
  // whole.
  const int     pad = std::max(0, width - count);
  for (int i = 0; i < pad && text.len < 255; ++i) text.bytes[text.len++] = ' ';
  while (count > 0 && text.len < 255)
    text.bytes[text.len++] = static_cast<uint8_t>(digits[--count]);
  return text;
}

BoundedString filled(int capacity, int count, uint8_t byte) {
  BoundedString field(capacity);
  field.len = static_cast<uint8_t>(std::min(count, capacity));
  std::memset(field.bytes, byte, field.len);
  return field;
}
