// The symbol table: bucket hash, label definition with its constant tests, the records.
#include "symbol_table.h"

#include <cstring>
#include <new>

#include "fatal.h"
#include "host.h"
#include "source_format.h"

// A stop for memory here is memory for labels.
static constexpr uint16_t kUnit = 0x0012;

static constexpr uint8_t kEightBlankBytes[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

BoundedString nameText(const SymbolName& held) {
  BoundedString text(8);
  text.len = held.len;
  std::memcpy(text.bytes, held.bytes, held.len);
  return text;
}

static void setName(SymbolName& held, const BoundedString& name) {
  held.len = static_cast<uint8_t>(name.len < 8 ? name.len : 8);
  std::memcpy(held.bytes, name.bytes, held.len);
}

int16_t hashLabel(const BoundedString& name) {
  // The codes of positions 1 to 8; positions past the name's length read as blanks.
  uint8_t code[8];
  std::memcpy(code, kEightBlankBytes, 8);
  std::memcpy(code, name.bytes, name.len < 8 ? name.len : 8);
  // The low five weights wrap at 16 bits and are read as signed before the high three join.
  uint16_t low = 0;
  for (int i = 0, weight = 1; i < 5; ++i, weight *= 10) {
    low = static_cast<uint16_t>(low + static_cast<uint16_t>(weight * code[i]));
  }
  const int64_t high = 100000LL * code[5] + 1000000LL * code[6] + 10000000LL * code[7];
  const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(high + static_cast<int16_t>(low)));
  const int32_t remainder = sum % kBuckets;
  return static_cast<int16_t>(remainder < 0 ? (remainder + kBuckets) % kBuckets : remainder);
}

const SymbolRecord* recordAt(const SymbolTable& table, uint32_t number) {
  return number == 0 ? nullptr : &table.records[number - 1];
}

void clearSymbolTable(SymbolTable& table) {
  releaseNameIndex(table.index);
  host().release(table.records);
  table.records  = nullptr;
  table.count    = 0;
  table.capacity = 0;
  for (int h = 0; h < kBuckets; ++h) table.heads[h] = table.chainEnds[h] = 0;
}

SymbolTable::~SymbolTable() {
  clearSymbolTable(*this);
}

static int16_t low16(int32_t number) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(number)));
}

bool definesNothing(const BoundedString& label) {
  // An empty field (a line that ends before column 1) counts as eight blanks.
  return label.len == 0 ||
         (label.len == 8 && eightByteKey(label) == eightByteKey(kEightBlankBytes, 8)) ||
         label.bytes[0] == 13;
}

// A fresh record at the end, the list of records grown by doubling.
static SymbolRecord& newRecord(SymbolTable& table) {
  if (table.count == table.capacity) {
    const uint32_t capacity = table.capacity == 0 ? 1024 : 2 * table.capacity;
    void*          grown =
        capacity > kIndexedRecords ? nullptr : host().allocate(sizeof(SymbolRecord) * capacity);
    if (grown == nullptr) fatalIoStop(203, HERE);
    if (table.count > 0) std::memcpy(grown, table.records, sizeof(SymbolRecord) * table.count);
    host().release(table.records);
    table.records  = static_cast<SymbolRecord*>(grown);
    table.capacity = capacity;
  }
  return *new (&table.records[table.count++]) SymbolRecord;
}

LabelDefined defineLabel(SymbolTable& table, const BoundedString& labelText,
                         const BoundedString& operand, const BoundedString& columnTen,
                         int16_t location, uint32_t line) {
  LabelDefined defined;
  // The label as its field of eight columns holds it.
  BoundedString label(8);
  cutColumns(label, labelText, 1, 8);
  if (definesNothing(label)) return defined;
  // The index holds every name of the table: it answers whether the label is held already, and
  // its probe's free slot is where the new name goes.
  const uint64_t key    = eightByteKey(label);
  IndexSlot*     probed = probeName(table.index, key, label.len);
  defined.bucket        = hashLabel(label);
  if (probed != nullptr && probed->record != 0) {
    const SymbolRecord& first = *recordAt(table, probed->record >> 4);
    defined.kind              = LabelKind::duplicate;
    defined.firstLine         = first.line;
    defined.head              = recordAt(table, table.heads[defined.bucket])->name;
    return defined;
  }
  const int16_t h      = defined.bucket;
  const bool    atHead = table.heads[h] == 0;
  defined.kind         = atHead ? LabelKind::bucketHead : LabelKind::chained;
  defined.constant     = definesConstant(atHead, label, columnTen);
  defined.value        = defined.constant ? low16(parseNumber(operand)) : location;

  SymbolRecord&  record = newRecord(table);
  const uint32_t number = table.count;
  setName(record.name, label);
  record.value = defined.value;
  record.line  = line;
  if (atHead) {
    table.heads[h] = number;
  } else {
    table.records[table.chainEnds[h] - 1].next = number;
  }
  table.chainEnds[h] = number;
  defined.head       = recordAt(table, table.heads[h])->name;
  addName(table.index, key, label.len, number, probed);
  return defined;
}

const SymbolRecord* findLabel(const SymbolTable& table, const BoundedString& name) {
  return recordAt(table, findName(table.index, eightByteKey(name), name.len));
}
