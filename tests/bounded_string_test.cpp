// Text fields: cutting, substrings, joins, insertion, byte order and number conversions.
#include "bounded_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The view is built from the whole std::string, so its length comes from the string and not from a
// terminating zero.
BoundedString text(const std::string& bytes) {
  return BoundedString(std::string_view(bytes));
}

// Filling goes through assign, so bytes past the capacity are cut and the result keeps the
// capacity asked for. The cases that need a destination with a set limit start from here.
BoundedString field(int capacity, const std::string& bytes) {
  BoundedString result(capacity);
  assign(result, text(bytes));
  return result;
}

// Copies the bytes into a string of their own, so the result outlives a temporary field, as in
// bytesOf(concatenate(...)).
std::string bytesOf(const BoundedString& value) {
  return std::string(value.view());
}

TEST(BoundedString, AssignCutsToTheDestinationsCapacity) {
  struct Case {
    int         capacity;
    std::string source, expected;
  };
  const std::string full(255, 'q'), tooLong(300, 'z'), cut(60, 'z');

  // Covers a source over the limit, one under it, and one of 255 bytes that fits exactly. The
  // 300-byte source must leave 60 bytes in a 60-byte field.
  const Case cases[] = {
      {8,   "ABCDEFGHIJ", "ABCDEFGH"},
      {8,   "ABC",        "ABC"     },
      {1,   "XY",         "X"       },
      {255, full,         full      },
      {60,  tooLong,      cut       },
  };
  for (const Case& c : cases) {
    BoundedString destination(c.capacity);
    assign(destination, text(c.source));
    EXPECT_EQ(bytesOf(destination), c.expected) << c.source;
    EXPECT_EQ(length(destination), static_cast<int>(c.expected.size()));
    // The capacity belongs to the destination: an assignment changes the bytes and the length, not
    // the limit.
    EXPECT_EQ(destination.capacity, c.capacity);
  }
}

TEST(BoundedString, AssignKeepsTheCapacityWhenAFieldIsCopiedIntoItself) {
  BoundedString line = field(8, "ABCD");
  // Source and destination are the same object here, so the copy must not clear or shorten the
  // field before reading it.
  assign(line, line);
  EXPECT_EQ(bytesOf(line), "ABCD");
}

TEST(BoundedString, PositionsCountFromOne) {
  BoundedString line = field(8, "ABCD");
  EXPECT_EQ(charAt(line, 1), 'A');
  EXPECT_EQ(charAt(line, 4), 'D');
  // Replaces one byte in place; the length must stay 4.
  setCharAt(line, 2, 'x');
  EXPECT_EQ(bytesOf(line), "AxCD");
  EXPECT_EQ(length(line), 4);
}

TEST(BoundedString, SubstringClampsStartAndCount) {
  struct Case {
    std::string source;
    int16_t     start, count;
    std::string expected;
  };
  // A start below 1 counts as 1 and does not use up the count: start 0 with count 2 gives "AB",
  // not "A". A start past the end or a count below 1 gives an empty text. The extreme values
  // matter because start plus count can leave the 16-bit range, as 1 + 32767 = 32768 does.
  const Case cases[] = {
      {"ABC", 0,      2,     "AB" },
      {"ABC", 3,      5,     "C"  },
      {"ABC", 4,      1,     ""   },
      {"ABC", 2,      0,     ""   },
      {"",    1,      1,     ""   },
      {"ABC", -32768, 2,     "AB" },
      {"ABC", 2,      -1,    ""   },
      {"ABC", 1,      32767, "ABC"},
      {"ABC", 32767,  1,     ""   },
  };
  for (const Case& c : cases) {
    const BoundedString part = substring(text(c.source), c.start, c.count);
    EXPECT_EQ(bytesOf(part), c.expected) << c.source << " " << c.start << " " << c.count;
    // The result has the full capacity of 255, however short the part is.
    EXPECT_EQ(part.capacity, 255);
  }
}

TEST(BoundedString, ConcatenateStopsAt255Bytes) {
  const std::string a(200, 'a'), b(200, 'b');
  // 400 bytes go in and 255 remain: all 200 of a, then the first 55 of b.
  const std::string joined = bytesOf(concatenate(text(a), text(b)));
  EXPECT_EQ(joined, (a + b).substr(0, 255));

  // A 33-byte line, three blanks, 8 and 16 digits fill a 60-byte listing line exactly.
  BoundedString listing(60);
  // 33 + 3 + 8 + 16 = 60, so one more byte in any part would cost the last digit.
  assign(listing, concatenate(text(std::string(33, 's')), text("   "), text("10101010"),
                              text("0000000011111111")));
  EXPECT_EQ(bytesOf(listing), std::string(33, 's') + "   " + "10101010" + "0000000011111111");

  EXPECT_EQ(bytesOf(concatenate(text("A"), text(""), text("C"))), "AC");
}

TEST(BoundedString, InsertAtPutsTheTextInPlaceAndCutsToCapacity) {
  struct Case {
    std::string insert, destination;
    int         capacity;
    int16_t     position;
    std::string expected;
  };
  const std::string blanks(16, ' '), bitsThenBlanks = "10101010" + std::string(8, ' ');

  // Later bytes move right and those pushed past the capacity are lost: "XY" at 2 in "ABCD" makes
  // six bytes, and capacity 5 drops the D. Eight digits put before 16 blanks push out eight of the
  // blanks, so the length stays 16. Positions below 1 insert at the front; those past the end
  // append directly, with no blanks to fill the gap.
  const Case cases[] = {
      {"XY",       "ABCD", 5,  2,      "AXYBC"       },
      {"X",        "ABCD", 8,  9,      "ABCDX"       },
      {"X",        "ABCD", 8,  5,      "ABCDX"       },
      {"10101010", blanks, 16, 1,      bitsThenBlanks},
      {"X",        "ABCD", 8,  0,      "XABCD"       },
      {"X",        "ABCD", 8,  -32768, "XABCD"       },
      {"X",        "ABCD", 8,  32767,  "ABCDX"       },
      {"XY",       "ABCD", 4,  1,      "XYAB"        },
      {"",         "ABCD", 8,  3,      "ABCD"        },
  };
  for (const Case& c : cases) {
    BoundedString destination = field(c.capacity, c.destination);
    insertAt(text(c.insert), destination, c.position);
    EXPECT_EQ(bytesOf(destination), c.expected) << c.insert << " at " << c.position;
    EXPECT_EQ(destination.capacity, c.capacity);
  }
}

TEST(BoundedString, CompareByUnsignedBytesThenLength) {
  struct Case {
    std::string left, right;
    Order       expected;
  };
  // Bytes compare as unsigned: \xC8 is 200 and sorts after z, which is 122, though as a signed
  // char it would be negative. A text that is the beginning of another is less, so one blank
  // differs from eight; nothing is padded before comparing.
  const Case cases[] = {
      {"ABC",  "ABD",         Order::less   },
      {"AB",   "ABC",         Order::less   },
      {"Z",    "a",           Order::less   },
      {"\xC8", "zzz",         Order::greater},
      {" ",    std::string(8, ' '),           Order::less},
      {"ABC",      "ABC",               Order::equal                  },
      {"",      "",                  Order::equal      },
      {" ",      "0",                 Order::less                },
      {"9",      "A",                 Order::less      },
      {"\x80",      "\x7F",              Order::greater          },
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare(text(c.left), text(c.right)), c.expected) << c.left << " / " << c.right;
    // equals must agree with compare in every case, unequal lengths included.
    EXPECT_EQ(equals(text(c.left), text(c.right)), c.expected == Order::equal);
  }
}

TEST(BoundedString, ParseNumberWorkedResults) {
  struct Case {
    std::string source;
    int32_t     full;  // the 32-bit result
    int16_t     kept;  // what the callers keep
  };
  // Leading blanks are skipped, but a trailing blank, a tab or any other stray byte makes the
  // whole text invalid, and the result is 0, the same as for a real zero. A sign goes before the
  // $, not after it. Decimal stops at 2147483647 on either side of zero, so -2147483648 gives 0.
  // Hexadecimal may use all 32 bits, so $FFFFFFFF is -1; leading zeros do not count towards that
  // limit.
  const Case cases[] = {
      {"$0500",       1280,        1280  },
      {"1280",        1280,        1280  },
      {"  12",        12,          12    },
      {"-5",          -5,          -5    },
      {"+7",          7,           7     },
      {"$ff",         255,         255   },
      {"$FFFF",       65535,       -1    },
      {"$8000",       32768,       -32768},
      {"40000",       40000,       -25536},
      {"70000",       70000,       4464  },
      {"$10000",      65536,       0     },
      {"-$10",        -16,         -16   },
      {"$000000001",  1,           1     },
      {"12  ",        0,           0     },
      {"- 5",         0,           0     },
      {"$",           0,           0     },
      {"-",           0,           0     },
      {"",            0,           0     },
      {"   ",         0,           0     },
      {"$G1",         0,           0     },
      {"1e3",         0,           0     },
      {"2147483648",  0,           0     },
      {"-2147483648", 0,           0     },
      {"$100000000",  0,           0     },
 // Around the limits, and bytes that are not blanks.
      {"2147483647",  2147483647,  -1    },
      {"-2147483647", -2147483647, 1     },
      {"$FFFFFFFF",   -1,          -1    },
      {"$0FFFFFFFF",  -1,          -1    },
      {"\t12",        0,           0     },
      {"+$",          0,           0     },
      {"$-1",         0,           0     },
      {"--1",         0,           0     },
      {"0",           0,           0     },
      {"007",         7,           7     },
  };
  for (const Case& c : cases) {
    const int32_t result = parseNumber(text(c.source));
    EXPECT_EQ(result, c.full) << "'" << c.source << "'";
    // Keeping the low 16 bits wraps large values: 70000 - 65536 = 4464, and 40000 - 65536 =
    // -25536.
    EXPECT_EQ(static_cast<int16_t>(result), c.kept) << "'" << c.source << "'";
  }
}

TEST(BoundedString, FormatDecimal) {
  struct Case {
    int32_t     value;
    int         width;
    std::string expected;
  };
  // The width is a minimum: shorter numbers get blanks on the left, with the sign counted, and
  // longer ones are written whole. INT32_MIN needs its own case because its positive value does
  // not fit in 32 bits.
  const Case cases[] = {
      {0,         0, "0"          },
      {-1,        0, "-1"         },
      {1,         3, "  1"        },
      {12345,     2, "12345"      },
      {-16,       0, "-16"        },
      {-32768,    0, "-32768"     },
      {207,       0, "207"        },
      {-5,        4, "  -5"       },
      {INT32_MIN, 0, "-2147483648"},
      {INT32_MAX, 0, "2147483647" },
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bytesOf(formatDecimal(c.value, c.width)), c.expected) << c.value;
  }
}

TEST(BoundedString, FilledMakesAFieldOfRepeatedBytes) {
  const BoundedString blanks = filled(16, 16, ' ');
  EXPECT_EQ(blanks.capacity, 16);
  EXPECT_EQ(bytesOf(blanks), std::string(16, ' '));
  // With 8 and 20 the field holds eight bytes, the smaller of the two.
  EXPECT_EQ(bytesOf(filled(8, 20, '0')), std::string(8, '0'));
}

}  // namespace
