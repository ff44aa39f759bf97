// The hashed table of labels: 101 buckets, each a chain of records in the order its labels
// came, and the index that finds a name's record.
#pragma once

#include <cstdint>

#include "bounded_string.h"
#include "line_values.h"
#include "name_index.h"

inline constexpr int kBuckets = 101;

// Record numbers count from 1 in definition order; 0 is none.
struct SymbolRecord {
  SymbolName name;
  int16_t    value = 0;
  uint32_t   line  = 0;  // the line that defined it
  uint32_t   next  = 0;  // the next record of its bucket
};

// Records are taken one at a time from blocks of this many, which never move: a label costs no
// allocation of its own and no copy when the table grows.
inline constexpr uint32_t kRecordsPerBlock = 256;

struct RecordBlock {
  SymbolRecord records[kRecordsPerBlock];
};
struct HeldBlock {
  RecordBlock* block         = nullptr;
  bool         ownAllocation = true;  // false: cut from a block the index grew out of
};

struct SymbolTable {
  uint32_t   heads[kBuckets]     = {};       // each bucket's first record
  uint32_t   chainEnds[kBuckets] = {};       // and its last, so that appending needs no walk
  HeldBlock* blocks              = nullptr;  // record n lies in block (n - 1) / kRecordsPerBlock
  uint32_t   blockCapacity       = 0;
  uint32_t   count               = 0;  // records taken
  NameIndex  index;

  SymbolTable() = default;
  ~SymbolTable();
  SymbolTable(const SymbolTable&)            = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;
};

// The rules, as tests/reference_symbol_table.h writes them out plainly:
// - hashLabel: the weighted sum of a name's eight codes, the low five wrapped at 16 bits and
//   read as signed, modulo 101 (a negative remainder goes that many below 101);
// - defineLabel: eight blanks or a CR first define nothing; a name held already is a duplicate;
//   a label takes the empty bucket's head, or the place behind its chain's last; its value is
//   the number in its operand columns when definesConstant says so, else location;
// - findLabel: the record of the name, held in its bucket, head or chain; nullptr for none.
// Eight blanks (or an empty field) and a line that begins with a CR define no label.
bool definesNothing(const BoundedString& label);
// Empties the table, its records given back.
void    clearSymbolTable(SymbolTable& table);
int16_t hashLabel(const BoundedString& name);
// columnTen: that column as the line holds it, empty when the line ends before it.
LabelDefined defineLabel(SymbolTable& table, const BoundedString& label,
                         const BoundedString& operand, const BoundedString& columnTen,
                         int16_t location, uint32_t line);
// What the table holds for a name: its value; nullptr for none. The lookup of every operand.
const IndexSlot* findLabel(const SymbolTable& table, const BoundedString& name);
// A name's record (its value and the line that defined it), found in its bucket's chain;
// nullptr for none. For a line's explanation and a duplicate's first definition, not for
// every operand.
const SymbolRecord* labelRecord(const SymbolTable& table, const BoundedString& name);

// The record a number names; nullptr for 0, the end of a chain.
const SymbolRecord* recordAt(const SymbolTable& table, uint32_t number);
// A held name as a field of capacity 8.
BoundedString nameText(const SymbolName& held);
