// The opcode table: loading its file, and the bisection search with its fixed iterations.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <random>
#include <string>
#include <vector>

#include "assembler_support.h"
#include "opcode_table.h"

namespace {

using OpcodeTableTest = AssemblerTest;

// Row k's value: k as eight binary digits, so the digits tell which row was used.
std::string rowDigits(int row) {
  return std::bitset<8>(static_cast<unsigned>(row)).to_string();
}

// Slots 1 to keys.size() hold the keys in the order given; the rest stay unloaded.
void fillTable(OpcodeTable& table, const std::vector<std::string>& keys) {
  // Slots count from 1 and keys from 0, hence k - 1. Slots past the keys are marked unloaded each
  // time, so a longer table filled earlier leaves no row in play.
  for (int k = 1; k <= kOpcodeRows; ++k) {
    OpcodeEntry& slot = table.slots[k];
    slot.loaded       = k <= static_cast<int>(keys.size());
    if (!slot.loaded) continue;
    assign(slot.key, text(keys[static_cast<size_t>(k - 1)]));
    assign(slot.value, text(rowDigits(k)));
  }
  // Comes last, when every slot has its new key, since the index is made from the table as it
  // stands.
  indexKeys(table);
}

// The search as written out: all 160 iterations, every one.
struct Outcome {
  std::string bits;
  bool        flag;
  bool        operator==(const Outcome&) const = default;
};

// The reference that findOpcode is compared with. It keeps the caller's bits on a miss, as a line
// keeps the digits before it.
Outcome literalSearch(const OpcodeTable& table, const std::string& argument, std::string bits) {
  const BoundedString key = text(argument);
  // hi is one past the last row and is never probed itself: the highest mid is (160 + 161) / 2 =
  // 160. The first probe is row 81.
  int                 lo = 1, hi = 161, mid = (lo + hi) / 2;
  bool                found = false;
  for (int iteration = 0; iteration < 160; ++iteration) {
    const OpcodeEntry& slot = table.slots[mid];
    // A match leaves lo, hi and mid alone, so the remaining iterations meet the same slot again.
    // That is why a search may stop at its first match.
    if (slot.loaded && equals(key, slot.key)) {
      bits  = bytesOf(slot.value);
      found = true;
    } else {
      // An unloaded slot counts as above every key and sends the search down, towards the loaded
      // rows.
      if (!slot.loaded || compare(key, slot.key) == Order::less) {
        hi = mid;
      } else {
        // lo takes mid, not mid + 1. Once hi is lo + 1, mid equals lo and a greater key changes
        // nothing more, so a miss runs out the count without leaving the table.
        lo = mid;
      }
      mid = (lo + hi) / 2;
    }
  }
  return {bits, !found};
}

// What a line makes of its opcode field: the row's digits, or the digits before it and the flag.
Outcome search(const OpcodeTable& table, const std::string& argument,
               const std::string& bitsBefore) {
  const BoundedString* bits = findOpcode(table, field(8, argument));
  return {bits != nullptr ? bytesOf(*bits) : bitsBefore, bits == nullptr};
}

// 160 distinct eight-character keys in ascending order.
std::vector<std::string> sortedKeys() {
  // Twenty first letters times eight second ones give the 160 keys, each two letters and a
  // six-character tail.
  std::vector<std::string> keys;
  for (int i = 0; i < kOpcodeRows; ++i) {
    keys.push_back(std::string{"BCDFGHJKLMNPQRSTVWXZ"[i / 8], "aeiouyAE"[i % 8]} + "Aimm  ");
  }
  // Needed because A and E are generated after the small letters but sort before them in ASCII.
  std::sort(keys.begin(), keys.end());
  return keys;
}

TEST_F(OpcodeTableTest, LoadsEachLineIntoItsSlotAsFarAsTheLineReaches) {
  std::string file = textFile({
      "LDAimm  10101001",
      "LDAass  10101101and a comment",
      "LDA",
      "LDApa0  101",
      "",
  });
  // Ten lines more than the table has slots, to show that the surplus does not overwrite a row.
  for (int k = 6; k <= 170; ++k) file += "ROW" + std::to_string(k) + "\r\n";
  memory.putFile("dicotomi.txt", file);
  loadOpcodeTable(run->opcodes);

  struct Row {
    int         slot;
    std::string key, value;
  };
  const Row rows[] = {
      {1,   "LDAimm  ", "10101001"},
      {2,   "LDAass  ", "10101101"}, // columns from 17 on are dropped
      {3,   "LDA",      ""        },
      {4,   "LDApa0  ", "101"     },
      {5,   "",         ""        },
      {6,   "ROW6",     ""        },
      {160, "ROW160",   ""        },
  };
  for (const Row& row : rows) {
    const OpcodeEntry& slot = run->opcodes.slots[row.slot];
    EXPECT_TRUE(slot.loaded) << row.slot;
    EXPECT_EQ(bytesOf(slot.key), row.key) << row.slot;
    EXPECT_EQ(bytesOf(slot.value), row.value) << row.slot;
  }
  // Lines after the 160th are read and left out.
  EXPECT_EQ(search(run->opcodes, "ROW161", "xxxxxxxx"), (Outcome{"xxxxxxxx", true}));
}

TEST_F(OpcodeTableTest, ATableLoadedAgainIsSearchedAfresh) {
  // Searches are remembered: a second load must not answer from the first table.
  memory.putFile("dicotomi.txt", textFile({"LDAimm  10101001", "STAass  10001101"}));
  loadOpcodeTable(run->opcodes);
  EXPECT_EQ(search(run->opcodes, "LDAimm  ", "--------"), (Outcome{"10101001", false}));
  EXPECT_EQ(search(run->opcodes, "LDXimm  ", "--------"), (Outcome{"--------", true}));
  // The second file changes one row's digits, adds a key that was just missed and drops STAass, so
  // a stale hit and a stale miss would both show.
  memory.putFile("dicotomi.txt", textFile({"LDAimm  11111111", "LDXimm  10100010"}));
  loadOpcodeTable(run->opcodes);
  EXPECT_EQ(search(run->opcodes, "LDAimm  ", "--------"), (Outcome{"11111111", false}));
  EXPECT_EQ(search(run->opcodes, "LDXimm  ", "--------"), (Outcome{"10100010", false}));
  EXPECT_EQ(search(run->opcodes, "STAass  ", "--------"), (Outcome{"--------", true}));
  // A remembered miss still sets the flag every time.
  EXPECT_EQ(search(run->opcodes, "STAass  ", "--------"), (Outcome{"--------", true}));
}

TEST_F(OpcodeTableTest, AMissingTableFileStopsWithCode2) {
  // This test puts no dicotomi.txt in memory, so the load fails when it opens the file.
  EXPECT_EQ(exitStatusOf([&] { loadOpcodeTable(run->opcodes); }), 2);
  EXPECT_NE(memory.screen.find("Runtime error 002 at 0013:"), std::string::npos);
}

TEST_F(OpcodeTableTest, FindsEveryRowOfASortedTableAndNothingElse) {
  const std::vector<std::string> keys = sortedKeys();
  fillTable(run->opcodes, keys);
  for (int k = 1; k <= kOpcodeRows; ++k) {
    EXPECT_EQ(search(run->opcodes, keys[static_cast<size_t>(k - 1)], "--------"),
              (Outcome{rowDigits(k), false}))
        << k;
  }
  const Outcome missed{"kept    ", true};  // the digits of an earlier line stay
  EXPECT_EQ(search(run->opcodes, "AAAimm  ", "kept    "), missed);  // below every row
  EXPECT_EQ(search(run->opcodes, "ZzAimm  ", "kept    "), missed);  // above every row
  EXPECT_EQ(search(run->opcodes, "BaAimm ", "kept    "), missed);   // a row's key cut short
  EXPECT_EQ(search(run->opcodes, "        ", "kept    "), missed);  // no row of blanks
  EXPECT_EQ(search(run->opcodes, "", "kept    "), missed);
}

TEST_F(OpcodeTableTest, ARowOfBlanksSortsFirstAndIsFound) {
  std::vector<std::string> keys = sortedKeys();
  // A blank sorts below every letter, so replacing the first key keeps the table in ascending
  // order, which the bisection relies on.
  keys[0]                       = "        ";
  fillTable(run->opcodes, keys);
  EXPECT_EQ(search(run->opcodes, "        ", "--------"), (Outcome{rowDigits(1), false}));
}

TEST_F(OpcodeTableTest, EqualRowsGiveTheFirstThatTheProbeMeets) {
  struct Case {
    int first, used;
  };
  // Rows first and first + 1 are equal. The probes for row 1 go 81, 41, 21, 11, 6, 3, 2, so row 2
  // answers; at the top they go 81, 121, 141, 151, 156, 158, 159, so row 159 does. Row 81 is the
  // very first probe.
  const Case cases[] = {
      {80,  81 },
      {1,   2  },
      {159, 159}
  };
  for (const Case& c : cases) {
    std::vector<std::string> keys      = sortedKeys();
    // Index first is row first + 1. Copying its neighbour's key makes the pair without breaking
    // the order.
    keys[static_cast<size_t>(c.first)] = keys[static_cast<size_t>(c.first - 1)];
    fillTable(run->opcodes, keys);
    EXPECT_EQ(search(run->opcodes, keys[static_cast<size_t>(c.first - 1)], "--------"),
              (Outcome{rowDigits(c.used), false}))
        << c.first;
  }
}

TEST_F(OpcodeTableTest, AShortTableKeepsEveryRowReachable) {
  // With 80 rows the first probe, 81, meets an unloaded slot; with 81 it meets the last loaded
  // one. With 0 rows every probe is unloaded and the search must still end in a miss.
  for (int rows : {0, 1, 2, 15, 80, 81, 159}) {
    std::vector<std::string> keys = sortedKeys();
    keys.resize(static_cast<size_t>(rows));
    fillTable(run->opcodes, keys);
    for (int k = 1; k <= rows; ++k) {
      EXPECT_EQ(search(run->opcodes, keys[static_cast<size_t>(k - 1)], "--------"),
                (Outcome{rowDigits(k), false}))
          << rows << " rows, row " << k;
    }
    EXPECT_EQ(search(run->opcodes, "ZzAimm  ", "--------"), (Outcome{"--------", true})) << rows;
  }
}

TEST_F(OpcodeTableTest, StoppingEarlyGivesWhatAllIterationsGive) {
  // The fixed seed repeats the same tables on each run, so a failure can be reproduced.
  std::mt19937                    random(1984);
  const std::string               letters = " ABCab";
  std::uniform_int_distribution<> pick(0, static_cast<int>(letters.size()) - 1);
  auto                            randomKey = [&](int length) {
    std::string key;
    for (int i = 0; i < length; ++i) key += letters[static_cast<size_t>(pick(random))];
    return key;
  };
  std::uniform_int_distribution<> rowCount(0, kOpcodeRows);
  std::uniform_int_distribution<> keyLength(2, 4);

  int found = 0, missed = 0;
  for (int table = 0; table < 300; ++table) {
    // Keys of few letters repeat often; a third of the tables stay unsorted.
    std::vector<std::string> keys(
        static_cast<size_t>(table % 4 == 0 ? kOpcodeRows : rowCount(random)));
    for (std::string& key : keys) key = randomKey(keyLength(random));
    // In an unsorted table the bisection may miss a key that is there. Both searches must then
    // miss it alike, so the expected value comes from literalSearch and not from the list of keys.
    if (table % 3 != 0) std::sort(keys.begin(), keys.end());
    fillTable(run->opcodes, keys);

    // The table's own keys supply most of the hits, and the 60 random ones add arguments that may
    // be absent.
    std::vector<std::string> arguments = keys;
    for (int i = 0; i < 60; ++i) arguments.push_back(randomKey(keyLength(random)));
    for (const std::string& argument : arguments) {
      const Outcome expected = literalSearch(run->opcodes, argument, "before  ");
      ASSERT_EQ(search(run->opcodes, argument, "before  "), expected)
          << "table " << table << " argument '" << argument << "'";
      ++(expected.flag ? missed : found);
    }
  }
  // Guards the comparison itself: without plenty of both outcomes, agreement between the two
  // searches would prove little.
  EXPECT_GT(found, 1000);
  EXPECT_GT(missed, 1000);
}

}  // namespace
