// The symbol table: bucket hash, label definition with its constant tests, operand lookup.
#include "symbol_table.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "name_index.h"
#include "run.h"
#include "source_format.h"

static constexpr uint8_t kEightBlankBytes[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

static bool sameName(const SymbolName& held, const BoundedString& name) {
  if (held.len != name.len) return false;
  // Compared as one word each, as a bucket's head is at every lookup of a name not indexed.
  if (held.len == 8) return nameKey(held.bytes, 8) == nameKey(name.bytes, 8);
  for (int i = 0; i < held.len; ++i) {
    if (held.bytes[i] != name.bytes[i]) return false;
  }
  return true;
}

BoundedString nameText(const SymbolName& held) {
  BoundedString text(8);
  text.len = held.len;
  std::memcpy(text.bytes, held.bytes, held.len);
  return text;
}

static void setName(SymbolName& held, const BoundedString& name) {
  held.len = static_cast<uint8_t>(name.len < 8 ? name.len : 8);
  // A name from its field of eight columns has all eight: one move, not a copy of any length.
  if (held.len == 8) {
    std::memcpy(held.bytes, name.bytes, 8);
  } else {
    std::memcpy(held.bytes, name.bytes, held.len);
  }
}

static bool isEmptyBucket(const SymbolEntry& bucket) {
  return bucket.name.len == 1 && bucket.name.bytes[0] == ' ';
}

// The bucket of a name, inline where a definition needs it; hashLabel is the same for callers
// outside.
static inline int16_t bucketOf(const BoundedString& name) {
  // The codes of positions 1 to 8; positions past the name's length read as blanks. Taken
  // whole first, as a field of eight columns has all eight, not tested position by position.
  uint8_t code[8];
  if (name.len >= 8) {
    std::memcpy(code, name.bytes, 8);
  } else {
    std::memcpy(code, kEightBlankBytes, 8);
    std::memcpy(code, name.bytes, name.len);
  }
#if defined(__SSE2__)
  // The weighted sums as one multiply of eight 16-bit codes, added in pairs: the low five
  // weights in the first three pairs (exact in 32 bits, so wrapping their sum at 16 bits wraps
  // each product), and the high three as 100000 times c6 + 10 c7 + 100 c8, the pair of the last
  // two in the fourth.
  const __m128i codes = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(code)),
                                          _mm_setzero_si128());
  const __m128i weighed =
      _mm_madd_epi16(codes, _mm_setr_epi16(1, 10, 100, 1000, 10000, 0, 10, 100));
  const __m128i pairs   = _mm_add_epi32(weighed, _mm_srli_si128(weighed, 4));  // 0+1, 1+2, 2+3
  const auto    lowFive = static_cast<uint32_t>(_mm_cvtsi128_si32(pairs)) +
                       static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(weighed, 8)));
  const auto     lastTwo = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(weighed, 12)));
  const uint16_t low     = static_cast<uint16_t>(lowFive);
  const int64_t  high    = 100000LL * (code[5] + static_cast<int64_t>(lastTwo));
#else
  // The low five weights wrap at 16 bits and are read as signed before the high three join.
  uint16_t low = 0;
  for (int i = 0, weight = 1; i < 5; ++i, weight *= 10) {
    low = static_cast<uint16_t>(low + static_cast<uint16_t>(weight * code[i]));
  }
  const int64_t high = 100000LL * code[5] + 1000000LL * code[6] + 10000000LL * code[7];
#endif
  const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(high + static_cast<int16_t>(low)));
  const int32_t remainder = sum % kBuckets;
  return static_cast<int16_t>(remainder < 0 ? (remainder + kBuckets) % kBuckets : remainder);
}

int16_t hashLabel(const BoundedString& name) {
  return bucketOf(name);
}

const SymbolNode* chainNode(const Run& run, uint32_t number) {
  return number == 0 ? nullptr : &nodeAt(run.nameIndex, number);
}

void clearSymbolTable(Run& run) {
  releaseNameIndex(run.nameIndex);
  for (SymbolEntry& bucket : run.symbolTable.buckets) {
    bucket.next  = 0;
    bucket.value = 0;
    setName(bucket.name, BoundedString(" "));
  }
}

static int16_t low16(int32_t number) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(number)));
}

bool definesNothing(const BoundedString& label) {
  // An empty field (a line that ends before column 1) counts as eight blanks.
  return label.len == 0 ||
         (label.len == 8 && nameKey(label.bytes, 8) == nameKey(kEightBlankBytes, 8)) ||
         label.bytes[0] == 13;
}

void defineLabel(Run& run, const BoundedString& labelText, const BoundedString& operand,
                 const BoundedString& opcodeColumn, int16_t location) {
  // The label as its field of eight columns holds it; pass 1's field is that already, so it is
  // cut only when longer.
  BoundedString cut(8);
  if (labelText.len > 8) assign(cut, labelText);
  const BoundedString& label = labelText.len > 8 ? cut : labelText;
  if (definesNothing(label)) return;
  // The index holds every name of the table, heads and chains: it answers whether the label is
  // held already, and its probe's free slot is where the new name goes.
  NameIndex&     index  = run.nameIndex;
  const uint64_t key    = nameKey(label.bytes, label.len);  // one to eight bytes here
  IndexSlot*     probed = probeName(index, key, label.len);
  if (probed != nullptr && probed->len != 0) {
    run.flags.duplicateLabel = true;
    return;
  }
  const int16_t h      = bucketOf(label);
  SymbolEntry&  bucket = run.symbolTable.buckets[h];
  const bool    atHead = isEmptyBucket(bucket);
  const int16_t value =
      definesConstant(atHead, label, opcodeColumn) ? low16(parseNumber(operand)) : location;

  if (atHead) {
    setName(bucket.name, label);
    bucket.value = value;
  } else {
    const uint32_t number = takeNode(index);
    SymbolNode&    node   = nodeAt(index, number);
    setName(node.name, label);
    node.value        = value;
    node.next         = 0;
    SymbolNode*& last = index.chainEnds[h];
    if (last == nullptr) {
      bucket.next = number;
    } else {
      last->next = number;
    }
    last = &node;
  }
  addName(index, key, label.len, value, probed);
}

int16_t lookupOperand(Run& run, const BoundedString& name) {
  if (const IndexSlot* held = findName(run.nameIndex, name)) return held->value;
  // A name the index cannot hold, or the blank name of an empty bucket, is still compared with
  // its bucket's head, as a lookup has always done.
  const SymbolEntry& bucket = run.symbolTable.buckets[hashLabel(name)];
  if (sameName(bucket.name, name)) return bucket.value;
  run.flags.unknownOperand = true;
  return 0;
}
