// The hashed table of labels: 101 bucket heads with chained nodes.
#pragma once

#include <cstdint>

#include "bounded_string.h"

struct Run;

inline constexpr int kBuckets = 101;

struct SymbolNode {
  BoundedString name{8};
  int16_t       value = 0;
  SymbolNode*   next  = nullptr;
};

struct SymbolEntry {
  BoundedString name{8};
  int16_t       value = 0;
  SymbolNode*   next  = nullptr;
};

struct SymbolTable {
  SymbolEntry buckets[kBuckets];
};

void    clearSymbolTable(Run& run);
int16_t hashLabel(const BoundedString& name);
void    defineLabel(Run& run, const BoundedString& label, const BoundedString& operand,
                    const BoundedString& opcodeColumn, int16_t location);
// 0 for a name that is in no bucket (unknownOperand is set).
int16_t lookupOperand(Run& run, const BoundedString& name);
// Gives the chain nodes back; the end of a run.
void    releaseSymbolTable(SymbolTable& table);
