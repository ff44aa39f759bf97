// The symbol table's rules written out plainly, for the tests to hold the fast table to.
#pragma once

#include <string>
#include <vector>

#include "assembler_support.h"
#include "symbol_table.h"

// The readable version of what symbol_table.cpp does fast; the tests compare the two. Labels
// and names are given in their eight columns, column as the line's column 10.
struct ReferenceSymbolTable {
  struct Entry {
    std::string name;
    int16_t     value;
  };
  std::vector<Entry> buckets[kBuckets];
  bool               duplicate = false, unknown = false;

  void define(const std::string& label, const std::string& operand, const std::string& column,
              int16_t location) {
    if (label == std::string(8, ' ') || label[0] == '\r') return;
    std::vector<Entry>& bucket = buckets[hashLabel(field(8, label))];
    const int16_t       number = static_cast<int16_t>(parseNumber(field(8, operand)));
    if (bucket.empty()) {
      bucket.push_back({label, column == " " ? number : location});
      return;
    }
    for (const Entry& entry : bucket) {
      if (entry.name == label) {
        duplicate = true;
        return;
      }
    }
    bucket.push_back({label, label[0] == '#' ? number : location});
  }

  int16_t lookup(const std::string& name) {
    for (const Entry& entry : buckets[hashLabel(field(8, name))]) {
      if (entry.name == name) return entry.value;
    }
    unknown = true;
    return 0;
  }
};
