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

// All eight bytes moved, whatever the length: a field's storage holds them.
static void setName(SymbolName& held, const BoundedString& name) {
  held.len = static_cast<uint8_t>(name.len < 8 ? name.len : 8);
  std::memcpy(held.bytes, name.bytes, 8);
}

int16_t hashLabel(const BoundedString& name) {
  // The codes of positions 1 to 8; positions past the name's length read as blanks.
  uint64_t word = eightByteKey(name);
  if (name.len < 8) word |= eightByteKey(kEightBlankBytes, 8) << (8 * name.len);
  uint8_t code[8];
  std::memcpy(code, &word, 8);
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

static SymbolRecord& record(const SymbolTable& table, uint32_t number) {
  const uint32_t taken = number - 1;
  return table.blocks[taken / kRecordsPerBlock].block->records[taken % kRecordsPerBlock];
}

const SymbolRecord* recordAt(const SymbolTable& table, uint32_t number) {
  return number == 0 ? nullptr : &record(table, number);
}

void clearSymbolTable(SymbolTable& table) {
  releaseNameIndex(table.index);
  const uint32_t blocks = (table.count + kRecordsPerBlock - 1) / kRecordsPerBlock;
  for (uint32_t i = 0; i < blocks; ++i) {
    if (table.blocks[i].ownAllocation) host().release(table.blocks[i].block);
  }
  host().release(table.blocks);
  table.blocks        = nullptr;
  table.blockCapacity = 0;
  table.count         = 0;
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

// A fresh record at the end: a new block when the last is full, cut from the index's retired
// memory where it has room, the list of blocks grown by doubling.
static SymbolRecord& newRecord(SymbolTable& table) {
  if (table.count % kRecordsPerBlock == 0) {
    const uint32_t held = table.count / kRecordsPerBlock;
    if (held == table.blockCapacity) {
      // Past 2^31 blocks the list would not double: memory for labels, as any failure here.
      const uint32_t capacity = held == 0 ? 16 : 2 * held;
      void* list = held >= 1u << 31 ? nullptr : host().allocate(sizeof(HeldBlock) * capacity);
      if (list == nullptr) fatalIoStop(203, HERE);
      if (held > 0) std::memcpy(list, table.blocks, sizeof(HeldBlock) * held);
      host().release(table.blocks);
      table.blocks        = static_cast<HeldBlock*>(list);
      table.blockCapacity = capacity;
    }
    void*      block = takeRetiredBytes(table.index, sizeof(RecordBlock));
    const bool own   = block == nullptr;
    if (own) block = host().allocate(sizeof(RecordBlock));
    if (block == nullptr) fatalIoStop(203, HERE);
    table.blocks[held] = HeldBlock{new (block) RecordBlock, own};
  }
  return *new (&record(table, ++table.count)) SymbolRecord;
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
  if (probed != nullptr && probed->len != 0) {
    defined.kind      = LabelKind::duplicate;
    defined.firstLine = labelRecord(table, label)->line;
    defined.head      = recordAt(table, table.heads[defined.bucket])->name;
    return defined;
  }
  const int16_t h      = defined.bucket;
  const bool    atHead = table.heads[h] == 0;
  defined.kind         = atHead ? LabelKind::bucketHead : LabelKind::chained;
  defined.constant     = definesConstant(atHead, label, columnTen);
  defined.value        = defined.constant ? low16(parseNumber(operand)) : location;

  SymbolRecord&  taken  = newRecord(table);
  const uint32_t number = table.count;
  setName(taken.name, label);
  taken.value = defined.value;
  taken.line  = line;
  if (atHead) {
    table.heads[h] = number;
  } else {
    record(table, table.chainEnds[h]).next = number;
  }
  table.chainEnds[h] = number;
  defined.head       = recordAt(table, table.heads[h])->name;
  addName(table.index, key, label.len, defined.value, probed);
  return defined;
}

const SymbolRecord* labelRecord(const SymbolTable& table, const BoundedString& name) {
  BoundedString label(8);
  cutColumns(label, name, 1, 8);
  for (const SymbolRecord* held = recordAt(table, table.heads[hashLabel(label)]); held != nullptr;
       held                     = recordAt(table, held->next)) {
    if (held->name.len == label.len && std::memcmp(held->name.bytes, label.bytes, label.len) == 0)
      return held;
  }
  return nullptr;
}

const IndexSlot* findLabel(const SymbolTable& table, const BoundedString& name) {
  return findName(table.index, eightByteKey(name), name.len);
}
