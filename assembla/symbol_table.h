// The hashed table of labels: 101 buckets, each with its first label in place and every further
// one in a node chained behind it.
#pragma once

#include <cstdint>

#include "bounded_string.h"

struct Run;

inline constexpr int kBuckets = 101;

// A label's name as the table holds it: at most 8 bytes, compared by length and bytes.
struct SymbolName {
  uint8_t len = 0;
  uint8_t bytes[8];
};

// Links are node numbers, 0 for none: node n is the n-th node taken. The chains are read by no
// lookup (the run's NameIndex answers for every name); they stay as the record of each bucket's
// labels in the order they came, which the tests hold against the reference table.
struct SymbolNode {
  SymbolName name;
  int16_t    value = 0;
  uint32_t   next  = 0;
};

struct SymbolEntry {
  SymbolName name;  // " " in an empty bucket
  int16_t    value = 0;
  uint32_t   next  = 0;
};

struct SymbolTable {
  SymbolEntry buckets[kBuckets];
};

// The rules, as tests/reference_symbol_table.h writes them out plainly:
// - hashLabel: the weighted sum of a name's eight codes, the low five wrapped at 16 bits and
//   read as signed, modulo 101 (a negative remainder goes that many below 101);
// - defineLabel: eight blanks or a CR first define nothing; a name held already sets
//   duplicateLabel; a label takes the empty bucket's head, or a node at its chain's end; its
//   value is the number in its operand columns when definesConstant says so, else location;
// - lookupOperand: the value of the name held in its bucket, head or chain; none sets
//   unknownOperand and gives 0.
// Eight blanks (or an empty field) and a line that begins with a CR define no label.
bool    definesNothing(const BoundedString& label);
void    clearSymbolTable(Run& run);
int16_t hashLabel(const BoundedString& name);
void    defineLabel(Run& run, const BoundedString& label, const BoundedString& operand,
                    const BoundedString& opcodeColumn, int16_t location);
int16_t lookupOperand(Run& run, const BoundedString& name);

// The node a link names; nullptr for 0, the end of a chain.
const SymbolNode* chainNode(const Run& run, uint32_t number);
// A held name as a field of capacity 8.
BoundedString nameText(const SymbolName& held);
