// The symbol table: bucket numbers, the two constant tests, duplicates, lookups, node memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "assembler_support.h"
#include "name_index.h"
#include "reference_symbol_table.h"
#include "symbol_table.h"

namespace {

using SymbolTableTest = AssemblerTest;

const BoundedString kBlankColumn  = field(1, " ");
const BoundedString kLetterColumn = field(1, "L");
const BoundedString kNoColumn     = field(1, "");

std::string name8(std::string_view name) {
  return padded(name, 8);
}

// Labels are written out in their eight columns; each definition is the next line.
LabelDefined define(SymbolTable& table, std::string_view label, std::string_view operand,
                    const BoundedString& column, int16_t location) {
  return defineLabel(table, field(8, name8(label)), field(8, operand), column, location,
                     table.count + 1);
}

bool isDuplicate(const LabelDefined& defined) {
  return defined.kind == LabelKind::duplicate;
}

// A name's value, 0 for a name not held.
int16_t lookup(const SymbolTable& table, std::string_view name) {
  const IndexSlot* held = findLabel(table, field(8, name));
  return held == nullptr ? 0 : held->value;
}

bool known(const SymbolTable& table, std::string_view name) {
  return findLabel(table, text(name)) != nullptr;
}

// Names of bucket h in order: the head, then the chain; none for an empty bucket.
std::vector<std::string> bucketNames(const SymbolTable& table, int h) {
  std::vector<std::string> names;
  for (const SymbolRecord* record = recordAt(table, table.heads[h]); record != nullptr;
       record                     = recordAt(table, record->next)) {
    names.push_back(bytesOf(nameText(record->name)));
  }
  return names;
}

TEST(HashLabel, GivesTheBucketsOfTheWorkedExamples) {
  struct Case {
    std::string name;
    int         bucket;
  };
  // clang-format off
  const Case cases[] = {
      {"LOOP    ",                         65},
      {"START   ",                         70},
      {"ALFA    ",                         82},  // low part -391: read as signed before adding
      {"END     ",                         21},
      {"Y       ",                         21},
      {"LOOP",                             65},  // positions past the name hash as blanks
      {std::string("ALFA \0\0\0", 8),      13},  // S = -391: (-88 + 101) mod 101
      {"ALFA  \xFF\xFF",                   86},  // S wraps negative above code 193
      {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 87},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(hashLabel(field(8, c.name)), c.bucket) << c.name;
  }
}

// The sums as the steps state them, one position at a time; a negative remainder goes to the
// bucket that many below 101, as the table places such names.
int bucketByTheSteps(const std::string& name) {
  uint8_t code[8];
  for (int i = 0; i < 8; ++i) code[i] = i < static_cast<int>(name.size()) ? name[i] : ' ';
  uint16_t low = 0, weight = 1;
  for (int i = 0; i < 5; ++i, weight = static_cast<uint16_t>(weight * 10)) {
    low = static_cast<uint16_t>(low + static_cast<uint16_t>(weight * code[i]));
  }
  const int64_t high = 100000LL * code[5] + 1000000LL * code[6] + 10000000LL * code[7];
  const auto    sum = static_cast<int32_t>(static_cast<uint32_t>(high + static_cast<int16_t>(low)));
  const int     rest = sum % 101;
  return rest < 0 ? (rest + 101) % 101 : rest;
}

TEST(HashLabel, AgreesWithTheStepsOnAnyBytesAndLengths) {
  std::mt19937 random(13);
  for (int i = 0; i < 20000; ++i) {
    std::string name(1 + random() % 8, ' ');
    for (char& c : name) c = static_cast<char>(random() % 256);
    ASSERT_EQ(hashLabel(field(8, name)), bucketByTheSteps(name)) << i;
  }
}

TEST_F(SymbolTableTest, ClearLeavesEveryBucketEmpty) {
  SymbolTable& table = run->symbols;
  define(table, "END", "", kLetterColumn, 0x0500);
  define(table, "Y", "", kLetterColumn, 0x0501);
  clearSymbolTable(table);
  for (int h = 0; h < kBuckets; ++h) EXPECT_EQ(bucketNames(table, h), std::vector<std::string>{});
  EXPECT_FALSE(known(table, name8("END")));
}

TEST_F(SymbolTableTest, AHeadIsAConstantWhenColumnTenIsABlank) {
  struct Case {
    std::string operand;
    int16_t     value;
  };
  const Case cases[] = {
      {"$10     ", 0     }, // a blank after the number makes it invalid
      {"     $10", 16    },
      {"   $FFFF", -1    },
      {"   70000", 4464  },
      {"   -$10 ", 0     },
      {"  -32768", -32768},
  };
  for (const Case& c : cases) {
    clearSymbolTable(run->symbols);
    define(run->symbols, "K       ", c.operand, kBlankColumn, 0x0600);
    EXPECT_EQ(lookup(run->symbols, "K       "), c.value) << c.operand;
  }
  clearSymbolTable(run->symbols);
  define(run->symbols, "A       ", "     $10", kLetterColumn, 0x0600);  // an instruction line
  define(run->symbols, "B       ", "     $10", kNoColumn,
         0x0700);  // the line ends before column 10
  EXPECT_EQ(lookup(run->symbols, "A       "), 0x0600);
  EXPECT_EQ(lookup(run->symbols, "B       "), 0x0700);
}

TEST_F(SymbolTableTest, InAChainOnlyAHashMarkMakesAConstant) {
  clearSymbolTable(run->symbols);
  // Y, END, #GA, JT and #GN all fall into bucket 21.
  define(run->symbols, "Y", "     $10", kBlankColumn, 0x0500);  // head: constant 16
  define(run->symbols, "END", "     $20", kBlankColumn,
         0x0502);  // chain: a constant line gets its location
  define(run->symbols, "#GA", "     $30", kLetterColumn,
         0x0504);  // chain, "#": the operand's number
  define(run->symbols, "JT", "   $FFFF", kLetterColumn, 0x0506);  // chain: the location
  define(run->symbols, "#GN", "70000   ", kBlankColumn, 0x0508);  // "#" with a bad number: 0
  ASSERT_EQ(bucketNames(run->symbols, 21),
            (std::vector<std::string>{name8("Y"), name8("END"), name8("#GA"), name8("JT"),
                                      name8("#GN")}));
  EXPECT_EQ(lookup(run->symbols, name8("Y")), 16);
  EXPECT_EQ(lookup(run->symbols, name8("END")), 0x0502);
  EXPECT_EQ(lookup(run->symbols, name8("#GA")), 0x30);
  EXPECT_EQ(lookup(run->symbols, name8("JT")), 0x0506);
  EXPECT_EQ(lookup(run->symbols, name8("#GN")), 0);
  EXPECT_TRUE(known(run->symbols, name8("#GN")));

  // A "#" label at an empty bucket follows the head's rule: an instruction gets the location.
  define(run->symbols, "#K", "     $40", kLetterColumn, 0x0510);
  EXPECT_EQ(hashLabel(field(8, name8("#K"))), 94);
  EXPECT_EQ(lookup(run->symbols, name8("#K")), 0x0510);
}

TEST_F(SymbolTableTest, ADuplicateKeepsTheFirstDefinitionWhereverItIs) {
  const std::vector<std::string> chain{name8("END"), name8("Y"), name8("IJ"), name8("JT")};
  struct Case {
    const char* where;
    std::string again;
  };
  const Case cases[] = {
      {"head",   chain[0]},
      {"middle", chain[2]},
      {"end",    chain[3]}
  };
  for (const Case& c : cases) {
    clearSymbolTable(run->symbols);
    for (size_t i = 0; i < chain.size(); ++i) {
      EXPECT_FALSE(isDuplicate(
          define(run->symbols, chain[i], "", kLetterColumn, static_cast<int16_t>(0x0500 + i))));
    }
    const LabelDefined again = define(run->symbols, c.again, "     $99", kBlankColumn, 0x0777);
    EXPECT_TRUE(isDuplicate(again)) << c.where;
    // The definition that stays: the line of the name's place in the chain.
    const auto first = std::find(chain.begin(), chain.end(), c.again) - chain.begin();
    EXPECT_EQ(again.firstLine, static_cast<uint32_t>(first + 1)) << c.where;
    EXPECT_EQ(bucketNames(run->symbols, 21), chain) << c.where;
    for (size_t i = 0; i < chain.size(); ++i) {
      EXPECT_EQ(lookup(run->symbols, chain[i]), 0x0500 + static_cast<int>(i))
          << c.where << " " << i;
    }
    // Nodes added after the duplicate still go to the end of the chain.
    define(run->symbols, name8("SI"), "", kLetterColumn, 0x0600);
    EXPECT_EQ(bucketNames(run->symbols, 21).back(), name8("SI")) << c.where;
    EXPECT_EQ(lookup(run->symbols, name8("SI")), 0x0600);
  }
}

TEST_F(SymbolTableTest, BlankEmptyAndCarriageReturnLabelsDefineNothing) {
  clearSymbolTable(run->symbols);
  for (int i = 0; i < 3; ++i) {
    for (const char* label : {"        ", "", "\rABC    "}) {
      const LabelDefined defined =
          defineLabel(run->symbols, field(8, label), field(8, "     $10"), kBlankColumn, 0x0500, 1);
      EXPECT_EQ(defined.kind, LabelKind::none);
    }
  }
  for (int h = 0; h < kBuckets; ++h)
    EXPECT_EQ(bucketNames(run->symbols, h), std::vector<std::string>{});
}

TEST_F(SymbolTableTest, NamesAreWholeTextsOfExactCase) {
  clearSymbolTable(run->symbols);
  define(run->symbols, name8("LOOP"), "", kLetterColumn, 0x0510);
  EXPECT_FALSE(isDuplicate(define(run->symbols, name8("loop"), "", kLetterColumn, 0x0520)));
  EXPECT_EQ(lookup(run->symbols, name8("loop")), 0x0520);
  EXPECT_EQ(lookup(run->symbols, name8("LOOP")), 0x0510);

  // Four characters are not LOOP and four blanks, though they hash alike.
  EXPECT_FALSE(known(run->symbols, "LOOP"));
}

TEST_F(SymbolTableTest, ANamesRecordGivesTheLineThatDefinedIt) {
  // END, Y and JT share bucket 21: heads and chains alike.
  clearSymbolTable(run->symbols);
  for (const char* name : {"END", "LOOP", "Y", "JT"})
    define(run->symbols, name, "", kLetterColumn, 1);
  struct Case {
    std::string name;
    uint32_t    line;  // 0: no record
  };
  const Case cases[] = {
      {name8("END"),  1},
      {name8("LOOP"), 2},
      {name8("Y"),    3},
      {name8("JT"),   4},
      {name8("IJ"),   0}, // bucket 21, not defined
      {"END",         0}, // not END and five blanks
  };
  for (const Case& c : cases) {
    const SymbolRecord* held = labelRecord(run->symbols, text(c.name));
    EXPECT_EQ(held == nullptr ? 0 : held->line, c.line) << c.name;
  }
}

TEST_F(SymbolTableTest, AnUnknownNameIsNotFound) {
  struct Case {
    const char* why;
    std::string name;
  };
  const Case cases[] = {
      {"empty bucket",               name8("START")}, // bucket 70, nothing there
      {"occupied bucket, not in it", name8("SI")   }, // bucket 21 holds END and Y only
      {"longer than eight",          "END     X"   },
  };
  for (const Case& c : cases) {
    clearSymbolTable(run->symbols);
    define(run->symbols, name8("END"), "", kLetterColumn, 0x0500);
    define(run->symbols, name8("Y"), "", kLetterColumn, 0x0501);
    EXPECT_FALSE(known(run->symbols, c.name)) << c.why;
  }
}

TEST_F(SymbolTableTest, TheFirstAndLastBucketsWorkLikeAnyOther) {
  // Find two names each for buckets 0 and 100.
  std::map<int, std::vector<std::string>> names;
  for (char a = 'A'; a <= 'Z'; ++a) {
    for (char b = 'A'; b <= 'Z'; ++b) {
      const std::string name = name8(std::string{a, b});
      const int         h    = hashLabel(field(8, name));
      if ((h == 0 || h == 100) && names[h].size() < 2) names[h].push_back(name);
    }
  }
  ASSERT_EQ(names[0].size(), 2U);
  ASSERT_EQ(names[100].size(), 2U);
  clearSymbolTable(run->symbols);
  int16_t location = 0x0500;
  for (int h : {0, 100}) {
    for (const std::string& name : names[h])
      define(run->symbols, name, "", kLetterColumn, location++);
    EXPECT_EQ(bucketNames(run->symbols, h), names[h]);
  }
  location = 0x0500;
  for (int h : {0, 100}) {
    for (const std::string& name : names[h]) EXPECT_EQ(lookup(run->symbols, name), location++);
  }
}

TEST_F(SymbolTableTest, NoMemoryForTheRecordsOrTheIndexStopsWithCode203) {
  // The first label needs the records' first block; the 1025th their next, the index grown.
  for (const int before : {0, 1024}) {
    clearSymbolTable(run->symbols);
    for (int i = 0; i < before; ++i) {
      define(run->symbols, "L" + std::to_string(i), "", kLetterColumn, static_cast<int16_t>(i));
    }
    memory.screen.clear();
    memory.limitAllocations(0);
    EXPECT_EQ(exitStatusOf([&] { define(run->symbols, name8("Y"), "", kLetterColumn, 1); }), 203)
        << before;
    EXPECT_NE(memory.screen.find("Runtime error 203 at 0012:"), std::string::npos) << before;
    memory.limitAllocations(-1);
  }
}

TEST_F(SymbolTableTest, ReleaseGivesEveryNodeBack) {
  clearSymbolTable(run->symbols);
  const size_t before = memory.liveAllocations();
  for (int i = 0; i < 2000; ++i) {
    define(run->symbols, "L" + std::to_string(i), "", kLetterColumn, static_cast<int16_t>(i));
  }
  EXPECT_GT(memory.liveAllocations(), before);  // records and index live until cleared
  clearSymbolTable(run->symbols);
  EXPECT_EQ(memory.liveAllocations(), before);
  clearSymbolTable(run->symbols);  // a second clear finds nothing to give back
  EXPECT_EQ(memory.liveAllocations(), before);
}

// N0000000, N0000001 and so on: names of all eight columns, in the order of their numbers.
std::string nameOf(int i) {
  const std::string digits = std::to_string(i);
  return "N" + std::string(7 - digits.size(), '0') + digits;
}

// A fresh table holding nameOf(0) to nameOf(count - 1), each with its number as its address.
void defineNumbered(SymbolTable& table, int count) {
  clearSymbolTable(table);
  for (int i = 0; i < count; ++i)
    define(table, nameOf(i), "", kLetterColumn, static_cast<int16_t>(i));
}

TEST_F(SymbolTableTest, FetchingAheadInALargeIndexGoesThroughLinesOfAnyLength) {
  // An index larger than the caches fetches slots lines ahead, finding the lines' ends in
  // windows of 64 bytes: lines longer than two windows, a CR alone, a CR doubled, and a last
  // line without its CR, the bytes ahead shrinking from the front as a pass reads on.
  constexpr int kLabels = 140000;
  defineNumbered(run->symbols, kLabels);
  std::string text;
  for (int i = 0; i < 600; ++i) {
    const char* ends[] = {"\r\n", "\r", "\r\r\n"};
    text += nameOf(i) + std::string(i % 5 == 0 ? 64 * (1 + i % 4) + i % 61 : i % 40, 'x');
    text += ends[i % 3];
  }
  text += nameOf(1) + " and no end";
  // Exactly the bytes, so that a read past them is the sanitizer's to see.
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  FetchAhead                 fetched;
  for (size_t at = 0; at < bytes.size();) {
    fetchNamesAhead(run->symbols.index, fetched, bytes.data() + at, bytes.size() - at, 0);
    const auto cr = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), '\r');
    if (cr == bytes.end()) break;
    at = static_cast<size_t>(cr - bytes.begin()) + 1;
    if (at < bytes.size() && bytes[at] == '\n') ++at;
  }
  EXPECT_EQ(lookup(run->symbols, nameOf(12345)), 12345);
}

TEST_F(SymbolTableTest, TensOfThousandsOfLabelsKeepTheirChainsAndValues) {
  // Records grown many times over, and an index grown as often, the last time from more
  // slots than the caches hold.
  constexpr int kLabels = 140000;
  defineNumbered(run->symbols, kLabels);
  for (int i = 0; i < kLabels; i += 997) {
    const LabelDefined again = define(run->symbols, nameOf(i), "     $99", kBlankColumn, 0x7777);
    EXPECT_TRUE(isDuplicate(again)) << nameOf(i);
    EXPECT_EQ(again.firstLine, static_cast<uint32_t>(i + 1)) << nameOf(i);
  }

  // Every bucket holds its names in the order they were defined, each once.
  size_t held = 0;
  for (int h = 0; h < kBuckets; ++h) {
    const std::vector<std::string> names = bucketNames(run->symbols, h);
    for (size_t k = 1; k < names.size(); ++k) ASSERT_LT(names[k - 1], names[k]) << h;
    held += names.size();
  }
  EXPECT_EQ(held, static_cast<size_t>(kLabels));

  int wrong = 0;
  for (int i = 0; i < kLabels; ++i)
    wrong += lookup(run->symbols, nameOf(i)) != static_cast<int16_t>(i);
  EXPECT_EQ(wrong, 0);
  EXPECT_FALSE(known(run->symbols, nameOf(kLabels)));
}

TEST_F(SymbolTableTest, FetchingAheadReadsOnlyTheBytesItIsGiven) {
  // An index larger than the caches (more than 2^18 slots), where fetchNamesAhead looks for lines
  // in the bytes ahead.
  constexpr int kLabels = 140000;
  defineNumbered(run->symbols, kLabels);

  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "         LDAass  " + nameOf(i * 7) + "        \r\n";
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"whole lines",               lines                                  },
      {"cut inside a line",         lines + "         LDAass  N00"         },
      {"ending in a CR",            lines + "         LDAass  N0000001\r"  },
      {"short lines and LFs alone", "A\r\nB\r\r\n\nC\n" + lines + "\r\r"   },
      {"a line without its CR",     "         LDAass  N0000002        \n\n"},
      {"nothing",                   ""                                     },
  };
  for (const Case& c : cases) {
    // Exactly the bytes of the case, so that a sanitizer sees any read past them.
    const std::vector<uint8_t> held(c.bytes.begin(), c.bytes.end());
    const uint8_t* const       end = held.data() + held.size();
    FetchAhead                 fetched;
    for (int pass = 0; pass < 2; ++pass) {  // the second starts again from the front
      for (const uint8_t* ahead = held.data();; ++ahead) {
        fetchNamesAhead(run->symbols.index, fetched, ahead, static_cast<size_t>(end - ahead), 17);
        if (ahead == end) break;
      }
    }
    EXPECT_EQ(lookup(run->symbols, nameOf(7)), 7) << c.what;
  }
}

TEST_F(SymbolTableTest, FindingNamesBesideTheChainsGivesWhatWalkingThemGives) {
  // Two-letter names of few letters crowd a few buckets: long chains, many repeats.
  std::mt19937                    random(20240601);
  const std::string               letters = "#ABEJNSTY";
  std::uniform_int_distribution<> letter(0, static_cast<int>(letters.size()) - 1);
  std::uniform_int_distribution<> length(1, 4);
  auto                            randomName = [&] {
    std::string name;
    for (int n = length(random); n > 0; --n) name += letters[static_cast<size_t>(letter(random))];
    return name8(name);
  };

  ReferenceSymbolTable literal;
  clearSymbolTable(run->symbols);
  for (int i = 0; i < 20000; ++i) {
    const std::string label   = randomName();
    const std::string operand = "   $" + std::to_string(i % 97);
    const std::string column  = i % 3 == 0 ? " " : "L";
    literal.duplicate         = false;
    literal.define(label, operand, column, static_cast<int16_t>(i));
    const LabelDefined defined =
        define(run->symbols, label, operand, field(1, column), static_cast<int16_t>(i));
    ASSERT_EQ(isDuplicate(defined), literal.duplicate) << i << " " << label;
  }
  for (int h = 0; h < kBuckets; ++h) {
    std::vector<std::string> names;
    for (const auto& entry : literal.buckets[h]) names.push_back(entry.name);
    ASSERT_EQ(bucketNames(run->symbols, h), names) << h;
  }
  size_t longest = 0;
  for (const auto& bucket : literal.buckets) longest = std::max(longest, bucket.size());
  EXPECT_GT(longest, 40U);

  for (int i = 0; i < 20000; ++i) {
    const std::string name = randomName();
    literal.unknown        = false;
    ASSERT_EQ(lookup(run->symbols, name), literal.lookup(name)) << name;
    ASSERT_EQ(!known(run->symbols, name), literal.unknown) << name;
  }
}

}  // namespace
