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

// Labels are written out in their eight columns.
void define(Run& run, std::string_view label, std::string_view operand, const BoundedString& column,
            int16_t location) {
  defineLabel(run, field(8, name8(label)), field(8, operand), column, location);
}

int16_t lookup(Run& run, std::string_view name) {
  return lookupOperand(run, field(8, name));
}

// Names of bucket h in order: the head, then the chain.
std::vector<std::string> bucketNames(const Run& run, int h) {
  const SymbolEntry&       bucket = run.symbolTable.buckets[h];
  std::vector<std::string> names{bytesOf(nameText(bucket.name))};
  for (const SymbolNode* node = chainNode(run, bucket.next); node != nullptr;
       node                   = chainNode(run, node->next)) {
    names.push_back(bytesOf(nameText(node->name)));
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
  clearSymbolTable(*run);
  for (int h = 0; h < kBuckets; ++h) {
    const SymbolEntry& bucket = run->symbolTable.buckets[h];
    EXPECT_EQ(bytesOf(nameText(bucket.name)), " ") << h;
    EXPECT_EQ(bucket.value, 0);
    EXPECT_EQ(bucket.next, 0U);
  }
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
    clearSymbolTable(*run);
    define(*run, "K       ", c.operand, kBlankColumn, 0x0600);
    EXPECT_EQ(lookup(*run, "K       "), c.value) << c.operand;
  }
  clearSymbolTable(*run);
  define(*run, "A       ", "     $10", kLetterColumn, 0x0600);  // an instruction line
  define(*run, "B       ", "     $10", kNoColumn, 0x0700);      // the line ends before column 10
  EXPECT_EQ(lookup(*run, "A       "), 0x0600);
  EXPECT_EQ(lookup(*run, "B       "), 0x0700);
  EXPECT_FALSE(run->flags.unknownOperand);
}

TEST_F(SymbolTableTest, InAChainOnlyAHashMarkMakesAConstant) {
  clearSymbolTable(*run);
  // Y, END, #GA, JT and #GN all fall into bucket 21.
  define(*run, "Y", "     $10", kBlankColumn, 0x0500);  // head: constant 16
  define(*run, "END", "     $20", kBlankColumn,
         0x0502);  // chain: a constant line gets its location
  define(*run, "#GA", "     $30", kLetterColumn, 0x0504);  // chain, "#": the operand's number
  define(*run, "JT", "   $FFFF", kLetterColumn, 0x0506);   // chain: the location
  define(*run, "#GN", "70000   ", kBlankColumn, 0x0508);   // "#" with a bad number: 0
  ASSERT_EQ(bucketNames(*run, 21), (std::vector<std::string>{name8("Y"), name8("END"), name8("#GA"),
                                                             name8("JT"), name8("#GN")}));
  EXPECT_EQ(lookup(*run, name8("Y")), 16);
  EXPECT_EQ(lookup(*run, name8("END")), 0x0502);
  EXPECT_EQ(lookup(*run, name8("#GA")), 0x30);
  EXPECT_EQ(lookup(*run, name8("JT")), 0x0506);
  EXPECT_EQ(lookup(*run, name8("#GN")), 0);
  EXPECT_FALSE(run->flags.duplicateLabel);
  EXPECT_FALSE(run->flags.unknownOperand);

  // A "#" label at an empty bucket follows the head's rule: an instruction gets the location.
  define(*run, "#K", "     $40", kLetterColumn, 0x0510);
  EXPECT_EQ(hashLabel(field(8, name8("#K"))), 94);
  EXPECT_EQ(lookup(*run, name8("#K")), 0x0510);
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
    clearSymbolTable(*run);
    run->flags.duplicateLabel = false;
    for (size_t i = 0; i < chain.size(); ++i) {
      define(*run, chain[i], "", kLetterColumn, static_cast<int16_t>(0x0500 + i));
    }
    define(*run, c.again, "     $99", kBlankColumn, 0x0777);
    EXPECT_TRUE(run->flags.duplicateLabel) << c.where;
    EXPECT_EQ(bucketNames(*run, 21), chain) << c.where;
    for (size_t i = 0; i < chain.size(); ++i) {
      EXPECT_EQ(lookup(*run, chain[i]), 0x0500 + static_cast<int>(i)) << c.where << " " << i;
    }
    // Nodes added after the duplicate still go to the end of the chain.
    define(*run, name8("SI"), "", kLetterColumn, 0x0600);
    EXPECT_EQ(bucketNames(*run, 21).back(), name8("SI")) << c.where;
    EXPECT_EQ(lookup(*run, name8("SI")), 0x0600);
  }
}

TEST_F(SymbolTableTest, BlankEmptyAndCarriageReturnLabelsDefineNothing) {
  clearSymbolTable(*run);
  for (int i = 0; i < 3; ++i) {
    for (const char* label : {"        ", "", "\rABC    "}) {
      defineLabel(*run, field(8, label), field(8, "     $10"), kBlankColumn, 0x0500);
    }
  }
  EXPECT_FALSE(run->flags.duplicateLabel);
  for (int h = 0; h < kBuckets; ++h) EXPECT_EQ(bucketNames(*run, h), std::vector<std::string>{" "});
}

TEST_F(SymbolTableTest, NamesAreWholeTextsOfExactCase) {
  clearSymbolTable(*run);
  define(*run, name8("LOOP"), "", kLetterColumn, 0x0510);
  define(*run, name8("loop"), "", kLetterColumn, 0x0520);
  EXPECT_FALSE(run->flags.duplicateLabel);
  EXPECT_EQ(lookup(*run, name8("loop")), 0x0520);
  EXPECT_EQ(lookup(*run, name8("LOOP")), 0x0510);
  EXPECT_FALSE(run->flags.unknownOperand);

  // Four characters are not LOOP and four blanks, though they hash alike.
  EXPECT_EQ(lookupOperand(*run, field(8, "LOOP")), 0);
  EXPECT_TRUE(run->flags.unknownOperand);
}

TEST_F(SymbolTableTest, AnUnknownNameYieldsZeroAndIsReported) {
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
    clearSymbolTable(*run);
    define(*run, name8("END"), "", kLetterColumn, 0x0500);
    define(*run, name8("Y"), "", kLetterColumn, 0x0501);
    run->flags.unknownOperand = false;
    EXPECT_EQ(lookupOperand(*run, text(c.name)), 0) << c.why;
    EXPECT_TRUE(run->flags.unknownOperand) << c.why;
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
  clearSymbolTable(*run);
  int16_t location = 0x0500;
  for (int h : {0, 100}) {
    for (const std::string& name : names[h]) define(*run, name, "", kLetterColumn, location++);
    EXPECT_EQ(bucketNames(*run, h), names[h]);
  }
  location = 0x0500;
  for (int h : {0, 100}) {
    for (const std::string& name : names[h]) EXPECT_EQ(lookup(*run, name), location++);
  }
  EXPECT_FALSE(run->flags.unknownOperand);
}

TEST_F(SymbolTableTest, NoMemoryForANodeStopsWithCode203) {
  clearSymbolTable(*run);
  define(*run, name8("END"), "", kLetterColumn, 0x0500);  // a head: the index's first block
  memory.limitAllocations(0);
  EXPECT_EQ(exitStatusOf([&] { define(*run, name8("Y"), "", kLetterColumn, 0x0501); }), 203);
  EXPECT_NE(memory.screen.find("Runtime error 203 at 0012:"), std::string::npos);
}

TEST_F(SymbolTableTest, ReleaseGivesEveryNodeBack) {
  clearSymbolTable(*run);
  const size_t before = memory.liveAllocations();
  for (int i = 0; i < 2000; ++i) {
    define(*run, "L" + std::to_string(i), "", kLetterColumn, static_cast<int16_t>(i));
  }
  EXPECT_GT(memory.liveAllocations(), before);  // nodes and index live until released
  releaseNameIndex(run->nameIndex);
  EXPECT_EQ(memory.liveAllocations(), before);
  releaseNameIndex(run->nameIndex);  // a second release finds nothing to give back
  EXPECT_EQ(memory.liveAllocations(), before);
}

// N0000000, N0000001 and so on: names of all eight columns, in the order of their numbers.
std::string nameOf(int i) {
  const std::string digits = std::to_string(i);
  return "N" + std::string(7 - digits.size(), '0') + digits;
}

// A fresh table holding nameOf(0) to nameOf(count - 1), each with its number as its address.
void defineNumbered(Run& run, int count) {
  clearSymbolTable(run);
  for (int i = 0; i < count; ++i)
    define(run, nameOf(i), "", kLetterColumn, static_cast<int16_t>(i));
}

TEST_F(SymbolTableTest, FetchingAheadInALargeIndexGoesThroughLinesOfAnyLength) {
  // An index larger than the caches fetches slots lines ahead, finding the lines' ends in
  // windows of 64 bytes: lines longer than two windows, a CR alone, a CR doubled, and a last
  // line without its CR, the bytes ahead shrinking from the front as a pass reads on.
  constexpr int kLabels = 140000;
  defineNumbered(*run, kLabels);
  std::string text;
  for (int i = 0; i < 600; ++i) {
    const char* ends[] = {"\r\n", "\r", "\r\r\n"};
    text += nameOf(i) + std::string(i % 5 == 0 ? 64 * (1 + i % 4) + i % 61 : i % 40, 'x');
    text += ends[i % 3];
  }
  text += nameOf(1) + " and no end";
  // Exactly the bytes, so that a read past them is the sanitizer's to see.
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  for (size_t at = 0; at < bytes.size();) {
    fetchNamesAhead(run->nameIndex, bytes.data() + at, bytes.size() - at, 0);
    const auto cr = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), '\r');
    if (cr == bytes.end()) break;
    at = static_cast<size_t>(cr - bytes.begin()) + 1;
    if (at < bytes.size() && bytes[at] == '\n') ++at;
  }
  EXPECT_EQ(lookup(*run, nameOf(12345)), 12345);
  EXPECT_FALSE(run->flags.unknownOperand);
}

TEST_F(SymbolTableTest, TensOfThousandsOfLabelsKeepTheirChainsAndValues) {
  // More nodes than the first list of node blocks holds, and an index grown many times over,
  // the last time from more slots than the caches hold, where its free slots are placed too.
  constexpr int kLabels = 140000;
  defineNumbered(*run, kLabels);
  EXPECT_FALSE(run->flags.duplicateLabel);
  for (int i = 0; i < kLabels; i += 997) {
    run->flags.duplicateLabel = false;
    define(*run, nameOf(i), "     $99", kBlankColumn, 0x7777);
    EXPECT_TRUE(run->flags.duplicateLabel) << nameOf(i);
  }

  // Every bucket holds its names in the order they were defined, each once.
  size_t held = 0;
  for (int h = 0; h < kBuckets; ++h) {
    const std::vector<std::string> names = bucketNames(*run, h);
    for (size_t k = 1; k < names.size(); ++k) ASSERT_LT(names[k - 1], names[k]) << h;
    held += names.size();
  }
  EXPECT_EQ(held, static_cast<size_t>(kLabels));

  int wrong = 0;
  for (int i = 0; i < kLabels; ++i) wrong += lookup(*run, nameOf(i)) != static_cast<int16_t>(i);
  EXPECT_EQ(wrong, 0);
  EXPECT_FALSE(run->flags.unknownOperand);
  EXPECT_EQ(lookup(*run, nameOf(kLabels)), 0);
  EXPECT_TRUE(run->flags.unknownOperand);
}

TEST_F(SymbolTableTest, FetchingAheadReadsOnlyTheBytesItIsGiven) {
  // An index larger than the caches (more than 2^18 slots), where fetchNamesAhead looks for lines
  // in the bytes ahead.
  constexpr int kLabels = 140000;
  defineNumbered(*run, kLabels);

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
    for (int pass = 0; pass < 2; ++pass) {  // the second starts again from the front
      for (const uint8_t* ahead = held.data();; ++ahead) {
        fetchNamesAhead(run->nameIndex, ahead, static_cast<size_t>(end - ahead), 17);
        if (ahead == end) break;
      }
    }
    EXPECT_EQ(lookup(*run, nameOf(7)), 7) << c.what;
  }
  EXPECT_FALSE(run->flags.unknownOperand);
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
  clearSymbolTable(*run);
  for (int i = 0; i < 20000; ++i) {
    const std::string label   = randomName();
    const std::string operand = "   $" + std::to_string(i % 97);
    const std::string column  = i % 3 == 0 ? " " : "L";
    run->flags.duplicateLabel = false;
    literal.duplicate         = false;
    literal.define(label, operand, column, static_cast<int16_t>(i));
    define(*run, label, operand, field(1, column), static_cast<int16_t>(i));
    ASSERT_EQ(run->flags.duplicateLabel, literal.duplicate) << i << " " << label;
  }
  for (int h = 0; h < kBuckets; ++h) {
    std::vector<std::string> names;
    for (const auto& entry : literal.buckets[h]) names.push_back(entry.name);
    if (names.empty()) names.push_back(" ");
    ASSERT_EQ(bucketNames(*run, h), names) << h;
  }
  size_t longest = 0;
  for (const auto& bucket : literal.buckets) longest = std::max(longest, bucket.size());
  EXPECT_GT(longest, 40U);

  for (int i = 0; i < 20000; ++i) {
    const std::string name    = randomName();
    run->flags.unknownOperand = false;
    literal.unknown           = false;
    ASSERT_EQ(lookup(*run, name), literal.lookup(name)) << name;
    ASSERT_EQ(run->flags.unknownOperand, literal.unknown) << name;
  }
}

}  // namespace
