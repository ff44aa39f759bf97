// The Console's 80 by 25 model and its rendering as VT100 sequences with UTF-8 glyphs.
#include "console.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "byte_copy.h"
#include "fatal.h"
#include "host.h"
#include "way_out.h"

namespace {

// Pending output is handed over at this size even between flushes (a run that scrolls a lot).
constexpr size_t  kHandOverBytes = 64 * 1024;
constexpr uint8_t kBlank         = ' ';
// Pending output never grows past the hand-over size by more than one whole screen and a
// stop line, so with this much held from the start a stop (no memory left for a label's
// node, say) never needs memory to show its line.
constexpr size_t kOutputReserve = 2 * kHandOverBytes;

constexpr char kScrollRegion[]  = "\x1b[1;25r";  // the terminal scrolls only the top 25 rows
constexpr char kClearTerminal[] = "\x1b[H\x1b[2J";
constexpr char kWholeHeight[]   = "\x1b[r";  // also homes the terminal's cursor

struct Glyph {
  char    bytes[4];  // copied whole; the first length of them are the glyph
  uint8_t length;
};

struct GlyphTable {
  Glyph glyphs[256];
};

GlyphTable buildGlyphTable() {
  GlyphTable built{};
  for (int byte = 0; byte < 256; ++byte) {
    const char* text = glyphUtf8(static_cast<uint8_t>(byte));
    size_t      size = std::strlen(text);
    std::memcpy(built.glyphs[byte].bytes, text, size);
    built.glyphs[byte].length = static_cast<uint8_t>(size);
  }
  return built;
}

const GlyphTable kGlyphTable = buildGlyphTable();

// The bytes that move the cursor instead of showing a glyph.
constexpr bool isMoveByte(uint8_t byte) {
  return byte == 7 || byte == 8 || byte == 10 || byte == 13;
}

constexpr uint64_t kEachByte = 0x0101010101010101u;

// Not 0 when one of eight bytes is below 14, where the moving bytes are; text rarely has one.
constexpr uint64_t belowFourteen(uint64_t eight) {
  return (eight - kEachByte * 14) & ~eight & (kEachByte * 0x80);
}

constexpr bool mayHoldMoveByte(uint64_t eight) {
  return belowFourteen(eight) != 0;
}

uint64_t wordAt(const uint8_t* bytes) {
  uint64_t eight;
  std::memcpy(&eight, bytes, 8);
  return eight;
}

void blankGrid(uint8_t grid[kRows][kColumns]) {
  std::memset(grid, kBlank, kRows * kColumns);
}

void scrollGrid(uint8_t grid[kRows][kColumns]) {
  std::memmove(grid[0], grid[1], (kRows - 1) * kColumns);
  std::memset(grid[kRows - 1], kBlank, kColumns);
}

constexpr uint32_t kAllRows = (1u << kRows) - 1;

void markRow(Console& console) {
  console.changedRows |= 1u << (console.row - 1);
}

void forgetTerminalCursor(Console& console) {
  console.terminalColumn = console.terminalRow = 0;
}

void handOver(Console& console) {
  if (console.output.empty()) return;
  host().writeScreen(console.output.data(), console.output.size());
  console.output.clear();
}

void handOverIfLarge(Console& console) {
  if (console.output.size() >= kHandOverBytes) handOver(console);
}

constexpr int kCupBytes = 8;  // the longest CUP, ESC [ 2 5 ; 8 0 H

// Every CUP's bytes, made once: a row's span starts with one, and writing their numbers anew was
// a share of the renderer's work.
struct CupTable {
  char    bytes[kRows][kColumns][kCupBytes];
  uint8_t length[kRows][kColumns];
  constexpr CupTable() : bytes(), length() {
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        char* to = bytes[row - 1][column - 1];
        int   n  = 0;
        to[n++]  = '\x1b';
        to[n++]  = '[';
        if (row >= 10) to[n++] = static_cast<char>('0' + row / 10);
        to[n++] = static_cast<char>('0' + row % 10);
        to[n++] = ';';
        if (column >= 10) to[n++] = static_cast<char>('0' + column / 10);
        to[n++]                     = static_cast<char>('0' + column % 10);
        to[n++]                     = 'H';
        length[row - 1][column - 1] = static_cast<uint8_t>(n);
      }
    }
  }
};
constexpr CupTable kCups;

char* appendCup(char* to, int column, int row) {
  std::memcpy(to, kCups.bytes[row - 1][column - 1], kCupBytes);
  return to + kCups.length[row - 1][column - 1];
}

// CUP, only when the terminal's cursor is not known to stand there already.
void moveTerminalCursor(Console& console, int column, int row) {
  if (console.terminalColumn == column && console.terminalRow == row) return;
  char text[kCupBytes];
  console.output.append(text, static_cast<size_t>(appendCup(text, column, row) - text));
  console.terminalColumn = column;
  console.terminalRow    = row;
}

// The first output: the scroll region, a cleared terminal, and shown blank to match it.
void takeTerminal(Console& console) {
  console.output += kScrollRegion;
  console.output += kClearTerminal;
  blankGrid(console.shown);
  console.changedRows    = kAllRows;
  console.shownKnown     = true;
  console.terminalColumn = 1;
  console.terminalRow    = 1;
}

void appendGlyph(Console& console, uint8_t byte) {
  const Glyph& glyph = kGlyphTable.glyphs[byte];
  console.output.append(glyph.bytes, glyph.length);
}

// A run of equal cells this short costs less to rewrite than the CUP that would skip it.
constexpr int kShortGap = 5;

uint64_t eightCells(const uint8_t* cells) {
  uint64_t eight;
  std::memcpy(&eight, cells, 8);
  return eight;
}

// The bytes of eight that are not printable ASCII (32 to 126, which stand for themselves),
// each marked by its top bit; marks above the first one may be wrong.
constexpr uint64_t notPlainAscii(uint64_t eight) {
  const uint64_t below32  = (eight - kEachByte * 32) & ~eight;
  const uint64_t above126 = (eight + kEachByte * 1) | eight;
  return (below32 | above126) & (kEachByte * 0x80);
}

#if defined(__SSE2__)
__m128i sixteenAt(const uint8_t* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// A bit for each of sixteen cells that is not printable ASCII: one more than a printable byte
// is 33 to 127 as a signed byte, and one more than any other byte is below 33.
unsigned notPlainCells(__m128i sixteen) {
  const __m128i next = _mm_add_epi8(sixteen, _mm_set1_epi8(1));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_set1_epi8(33), next)));
}
#endif

// Eight plain cells at a time, and the plain cells before a glyph as one word: the screen is
// mostly letters and digits, and the renderer's glyph loop was most of its time. Inline in both
// kinds of row: a call costs more than its body on short spans.
inline char* appendGlyphs(char* out, const uint8_t* row, int start, int end) {
  int c = start;
#if defined(__SSE2__)
  // Sixteen cells at a time while the block lies inside the row: the block is copied whole and
  // the span goes on after it, or ends in it, or goes on after the first glyph in the cells of
  // it that are the span's. The output has room for the block's cells past the span.
  while (c <= kColumns - 16) {
    const __m128i block = sixteenAt(row + c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
    const int      left  = end - c;
    const unsigned marks = notPlainCells(block) & ((1u << std::min(left, 16)) - 1);
    if (marks == 0) {
      if (left <= 16) return out + left;
      out += 16;
      c += 16;
      continue;
    }
    const int    plain = __builtin_ctz(marks);  // the cells before the first glyph
    const Glyph& glyph = kGlyphTable.glyphs[row[c + plain]];
    out += plain;
    std::memcpy(out, glyph.bytes, sizeof glyph.bytes);
    out += glyph.length;
    c += plain + 1;
    if (c == end) return out;
  }
#endif
  while (c + 8 <= end) {
    const uint64_t eight = eightCells(row + c);
    const uint64_t marks = notPlainAscii(eight);
    std::memcpy(out, &eight, 8);
    if (marks == 0) {
      out += 8;
      c += 8;
      continue;
    }
    const int    plain = __builtin_ctzll(marks) / 8;  // the cells before the first glyph
    const Glyph& glyph = kGlyphTable.glyphs[row[c + plain]];
    out += plain;
    std::memcpy(out, glyph.bytes, sizeof glyph.bytes);
    out += glyph.length;
    c += plain + 1;
  }
  // The last few cells as the top of the word that ends with them, when they are all plain:
  // else a span's tail goes a glyph at a time.
  if (c < end && end >= 8) {
    const int      drop = 8 * (8 - (end - c));
    const uint64_t last = eightCells(row + end - 8);
    if (notPlainAscii(last) >> drop == 0) {
      const uint64_t tail = last >> drop;
      std::memcpy(out, &tail, 8);
      return out + (end - c);
    }
  }
  for (; c < end; ++c) {
    const Glyph& glyph = kGlyphTable.glyphs[row[c]];
    std::memcpy(out, glyph.bytes, sizeof glyph.bytes);
    out += glyph.length;
  }
  return out;
}

// A row's cells as bits, one a cell: cells 0-63 in low, 64-79 in high, and bits beyond the
// row as if their cells did not change. Past is the bit one past the row.
struct RowBits {
  uint64_t             low, high;
  static constexpr int kPast = kColumns;
};

// The same for a row whose changes all lie in its first 63 cells, as pass 2's rows do: cells
// 0-63 in one word, the spans found by plain shifts, without the general row's loop. The
// cells after them did not change, so every span ends by cell 63, which is also the bit past
// the row.
struct NearBits {
  uint64_t             low;
  static constexpr int kPast = 63;
};
constexpr int kNearCells = 63;

RowBits operator&(RowBits a, RowBits b) {
  return {a.low & b.low, a.high & b.high};
}
RowBits operator|(RowBits a, RowBits b) {
  return {a.low | b.low, a.high | b.high};
}
RowBits operator~(RowBits a) {
  return {~a.low, ~a.high};
}
// Bit p takes bit p + k, or bit p - k; 0 < k < 64.
RowBits down(RowBits a, int k) {
  return {a.low >> k | a.high << (64 - k), a.high >> k};
}
RowBits up(RowBits a, int k) {
  return {a.low << k, a.high << k | a.low >> (64 - k)};
}
// The first set bit at or after cell from; there is one.
int firstAtOrAfter(RowBits a, int from) {
  if (from < 64) {
    const uint64_t low = a.low & ~0ULL << from;
    if (low != 0) return __builtin_ctzll(low);
    return 64 + __builtin_ctzll(a.high);
  }
  return 64 + __builtin_ctzll(a.high & ~0ULL << (from - 64));
}
bool none(RowBits a) {
  return (a.low | a.high) == 0;
}
RowBits pastRow(RowBits) {
  return {0, 1ULL << (RowBits::kPast - 64)};
}
RowBits wordFirsts(RowBits) {
  return {kEachByte, kEachByte & 0xFFFF};
}

NearBits operator&(NearBits a, NearBits b) {
  return {a.low & b.low};
}
NearBits operator|(NearBits a, NearBits b) {
  return {a.low | b.low};
}
NearBits operator~(NearBits a) {
  return {~a.low};
}
NearBits down(NearBits a, int k) {
  return {a.low >> k};
}
NearBits up(NearBits a, int k) {
  return {a.low << k};
}
int firstAtOrAfter(NearBits a, int from) {
  return __builtin_ctzll(a.low & ~0ULL << from);
}
NearBits pastRow(NearBits) {
  return {1ULL << NearBits::kPast};
}
NearBits wordFirsts(NearBits) {
  return {kEachByte};
}

// Whether two rows hold the same cells: sixteen at a time without the library's call, for
// every row of a page change, and done at the first sixteen that differ, as a page's source
// rows do.
bool sameRow(const uint8_t* one, const uint8_t* other) {
#if defined(__SSE2__)
  for (int i = 0; i < kColumns; i += 16) {
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(sixteenAt(one + i), sixteenAt(other + i))) != 0xFFFF) {
      return false;
    }
  }
  return true;
#else
  return std::memcmp(one, other, kColumns) == 0;
#endif
}

// The cells where the model's row differs from what the terminal shows; shown then takes the
// model's cells, from the loads of the compare, so the row is read once.
RowBits takeChangedCells(const uint8_t* cells, uint8_t* shown) {
#if defined(__SSE2__)
  // Sixteen cells a compare, every x86-64 has it; elsewhere eight at a time.
  uint64_t part[kColumns / 16];
  for (int i = 0; i < kColumns / 16; ++i) {
    const __m128i now  = sixteenAt(cells + 16 * i);
    const __m128i then = sixteenAt(shown + 16 * i);
    part[i]            = static_cast<uint16_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(now, then)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(shown + 16 * i), now);
  }
  return {part[0] | part[1] << 16 | part[2] << 32 | part[3] << 48, part[4]};
#else
  RowBits changed{0, 0};
  for (int w = 0; w < kColumns / 8; ++w) {
    // Each differing byte's top bit, gathered into the byte's own bit of eight.
    const uint64_t now    = eightCells(cells + 8 * w);
    const uint64_t differ = now ^ eightCells(shown + 8 * w);
    std::memcpy(shown + 8 * w, &now, 8);
    const uint64_t low7  = kEachByte * 0x7F;
    const uint64_t tops  = (((differ & low7) + low7) | differ) & ~low7;
    const uint64_t eight = (tops >> 7) * 0x0102040810204080u >> 56;
    if (w < 8) {
      changed.low |= eight << 8 * w;
    } else {
      changed.high |= eight << 8 * (w - 8);
    }
  }
  return changed;
#endif
}

// Where a span stops: at the first of more than kShortGap equal cells, unless they are the
// six inside a word of eight cells whose first and last cells changed (a span joins a word's
// changes whatever lies between them, and reaches on into the next word across a gap of at
// most kShortGap cells). Past the row every cell is such a stop. Said of the changed cells, so
// that every shift brings in cells that did not change.
template <class Bits>
Bits spanStops(Bits changed) {
  static_assert(kShortGap == 5, "the runs of six equal cells are found by the doubling below");
  const Bits near   = changed | down(changed, 1);  // a change in this cell or the next
  const Bits joined = up(changed & down(changed, 7) & wordFirsts(changed), 1);
  return ~(near | down(near, 2) | down(near, 4) | joined);
}

// A row's spans: each a CUP where the terminal's cursor stands elsewhere, and its glyphs. The
// terminal's cursor is left after the last.
template <class Bits>
char* appendSpans(char* out, const uint8_t* cells, int r, Bits changed, int& column, int& row) {
  const Bits stops  = spanStops(changed);
  const Bits starts = changed | pastRow(changed);
  for (int start = firstAtOrAfter(starts, 0); start < Bits::kPast;) {
    const int end = firstAtOrAfter(stops, start);  // after its last change
    if (column != start + 1 || row != r + 1) out = appendCup(out, start + 1, r + 1);
    out    = appendGlyphs(out, cells, start, end);
    column = end + 1;
    row    = r + 1;
    start  = firstAtOrAfter(starts, end);
  }
  return out;
}

// Emits the cells that differ between the model and the terminal, in the rows that may differ:
// a screen that scrolls a row at a time (vedibit) changes one row in 25 between hand-overs, and
// comparing all 25 twice a row was a quarter of its time. The cursor is left anywhere. A span runs
// from a changed cell to a changed cell and takes in the equal cells between them unless a run of
// more than kShortGap of them lies between two words of eight cells. The spans are read off the
// row's changed cells as bits, a few shifts a row, where a loop over the words would test every
// pair's gap.
void bringCellsUpToDate(Console& console) {
  if (!console.shownKnown) takeTerminal(console);
  if (console.changedRows == 0) return;
  // Every row's glyphs, a CUP per span, and the block a span's end is copied in, appended to the
  // output once: an append a row costs its own bookkeeping every row.
  constexpr int kRowBytes = kColumns * 4 + kColumns / 2 * kCupBytes + 16;
  char          bytes[kRows * kRowBytes];
  char*         out    = bytes;
  int           column = console.terminalColumn, row = console.terminalRow;
  for (uint32_t rows = console.changedRows; rows != 0; rows &= rows - 1) {
    const int      r       = __builtin_ctz(rows);
    const uint8_t* cells   = console.cells[r];
    uint8_t*       shown   = console.shown[r];
    const RowBits  changed = takeChangedCells(cells, shown);
    if (none(changed)) continue;
    if (changed.high == 0 && changed.low >> kNearCells == 0) {
      out = appendSpans(out, cells, r, NearBits{changed.low}, column, row);
    } else {
      out = appendSpans(out, cells, r, changed, column, row);
    }
    // A glyph in column 80 leaves the terminal about to wrap: never rely on where it goes.
    if (column > kColumns) column = row = 0;
  }
  console.terminalColumn = column;
  console.terminalRow    = row;
  // As a pointer and a count: the pair of pointers took the string's general replace.
  if (out != bytes) console.output.append(bytes, static_cast<size_t>(out - bytes));
  console.changedRows = 0;
}

// The terminal shows the model as it stands before the scroll, then scrolls its region the
// same way with a line feed on row 25.
void scrollScreen(Console& console) {
  bringCellsUpToDate(console);
  if (console.terminalRow == kRows && console.terminalColumn > 1) {
    console.output += '\r';
  } else {
    moveTerminalCursor(console, 1, kRows);
  }
  console.output += '\n';
  console.terminalColumn = 1;
  console.terminalRow    = kRows;
  scrollGrid(console.shown);
  scrollGrid(console.cells);
  handOverIfLarge(console);
}

inline void lineFeed(Console& console) {
  if (console.row < kRows) {
    ++console.row;
  } else {
    scrollScreen(console);
  }
}

inline void putByte(Console& console, uint8_t byte) {
  switch (byte) {
    case 7:
      console.output += '\a';
      handOverIfLarge(console);
      return;
    case 8:
      if (console.column > 1) --console.column;
      return;
    case 10:
      lineFeed(console);
      return;
    case 13:
      console.column = 1;
      return;
    default:
      console.cells[console.row - 1][console.column - 1] = byte;
      markRow(console);
      if (console.column < kColumns) {
        ++console.column;
      } else {
        console.column = 1;
        lineFeed(console);
      }
  }
}

#if defined(__SSE2__)
// Copies n bytes, 16 <= n <= 16 * blocks, to cells when none of them moves the cursor, and
// says whether it did: blocks of sixteen, each loaded once for the test and the copy, the last
// ones all ending at n.
template <int kBlocks>
bool copyBlocksIfNoneMoves(uint8_t* cells, const uint8_t* bytes, int n) {
  __m128i block[kBlocks];
  __m128i lowest = _mm_set1_epi8(-1);  // each byte's least over the blocks
  for (int k = 0; k < kBlocks; ++k) {
    block[k] = sixteenAt(bytes + std::min(16 * k, n - 16));
    lowest   = _mm_min_epu8(lowest, block[k]);
  }
  // 14 minus a byte is 0 from 14 up.
  const __m128i below = _mm_subs_epu8(_mm_set1_epi8(14), lowest);
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(below, _mm_setzero_si128())) != 0xFFFF) return false;
  for (int k = 0; k < kBlocks; ++k) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + std::min(16 * k, n - 16)), block[k]);
  }
  return true;
}
#endif

// Copies n >= 8 bytes to cells when none of them moves the cursor (a byte below 14), and says
// whether it did. Sixteen bytes at a time where there are as many, tested and copied from the
// same loads: three blocks for up to 48 bytes, as pass 2's lines and codes are, else five
bool copyIfNoneMoves(uint8_t* cells, const uint8_t* bytes, int n) {
#if defined(__SSE2__)
  if (n >= 16) {
    return n <= 48 ? copyBlocksIfNoneMoves<3>(cells, bytes, n)
                   : copyBlocksIfNoneMoves<5>(cells, bytes, n);
  }
#endif
  // The words' tests joined into one, and one branch, not a branch a word.
  uint64_t low = belowFourteen(wordAt(bytes + n - 8));
  for (int w = 0; w + 8 <= n; w += 8) low |= belowFourteen(wordAt(bytes + w));
  if (low != 0) return false;
  copyBytes(cells, bytes, static_cast<size_t>(n));
  return true;
}

// The bytes of text at the cursor, as putByte one after another would place them.
inline void putText(Console& console, const BoundedString& text) {
  int i = 0;
  // The usual text: at least a word long, all on the cursor's row short of column 80, and no
  // byte that moves the cursor.
  const int n = text.len;
  if (n >= 8 && n <= kColumns - console.column &&
      copyIfNoneMoves(&console.cells[console.row - 1][console.column - 1], text.bytes, n)) {
    markRow(console);
    console.column += n;
    return;
  }
  while (i < n) {
    // Glyphs that stay on the cursor's row are plain stores.
    uint8_t* cell = &console.cells[console.row - 1][console.column - 1];
    int      room = std::min(kColumns - console.column, n - i);
    int      run  = 0;
    for (; run + 8 <= room; run += 8) {
      uint64_t eight;
      std::memcpy(&eight, &text.bytes[i + run], 8);
      if (mayHoldMoveByte(eight)) break;
      std::memcpy(cell + run, &eight, 8);
    }
    for (; run < room; ++run) {
      uint8_t byte = text.bytes[i + run];
      if (isMoveByte(byte)) break;
      cell[run] = byte;
    }
    if (run > 0) {
      markRow(console);
      console.column += run;
      i += run;
    } else {
      putByte(console, text.bytes[i++]);
    }
  }
}

// The interrupt key acts at the next Console write.
inline void actOnInterrupt(const Console& console) {
  if (console.interrupt != nullptr && *console.interrupt != 0) interruptStop();
}

// The give-back for a signal's sudden end or a stop, written by the host as it is: the whole
// height back, the cursor kept, a fresh line.
constexpr char kSuddenGiveBack[] =
    "\x1b"
    "7"
    "\x1b[r"
    "\x1b"
    "8"
    "\r\n";

// The way out's screen step: the screen as the model holds it, the last line written through,
// the terminal's whole height back and a fresh line below.
void leaveTheScreen(std::string_view lastLine) {
  Console& console = theConsole();
  flush(console);
  if (!lastLine.empty()) writeLineThrough(console, BoundedString(lastLine));
  leaveScreen(console);
}

}  // namespace

Console& theConsole() {
  static Console                     console;
  [[maybe_unused]] static const bool registered = [] {
    registerScreenGiveBack(
        {leaveTheScreen, std::string_view(kSuddenGiveBack, sizeof kSuddenGiveBack - 1)});
    return true;
  }();
  return console;
}

void resetConsole(Console& console) {
  blankGrid(console.cells);
  blankGrid(console.shown);
  console.changedRows = kAllRows;
  console.column      = 1;
  console.row         = 1;
  console.shownKnown  = false;
  forgetTerminalCursor(console);
  console.output.clear();
  console.output.reserve(kOutputReserve);
  console.lastKeyWasCarriageReturn = false;
  console.interrupt                = &host().interruptFlag();
}

void clear(Console& console) {
  blankGrid(console.cells);
  console.changedRows = kAllRows;
  console.column      = 1;
  console.row         = 1;
}

ScreenImage imageOf(const Console& console) {
  ScreenImage image;
  std::memcpy(image.cells, console.cells, sizeof image.cells);
  image.column = console.column;
  image.row    = console.row;
  return image;
}

void putImage(Console& console, const ScreenImage& image) {
  for (int r = 0; r < kRows; ++r) {
    if (sameRow(console.cells[r], image.cells[r])) continue;
    std::memcpy(console.cells[r], image.cells[r], kColumns);
    console.changedRows |= 1u << r;
  }
  console.column = image.column;
  console.row    = image.row;
}

void goTo(Console& console, int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  console.column = column;
  console.row    = row;
}

int currentRow(const Console& console) {
  return console.row;
}

void write(Console& console, const BoundedString& text) {
  putText(console, text);
  actOnInterrupt(console);
}

void write(Console& console, uint8_t byte) {
  putByte(console, byte);
  actOnInterrupt(console);
}

void writeGlyphs(Console& console, const BoundedString& text) {
  const int n = std::min<int>(text.len, kColumns - console.column);
  if (n > 0) {
    std::memcpy(&console.cells[console.row - 1][console.column - 1], text.bytes, n);
    markRow(console);
    console.column += n;
  }
  actOnInterrupt(console);
}

void writeLine(Console& console, const BoundedString& text) {
  putText(console, text);
  putByte(console, 13);
  putByte(console, 10);
  actOnInterrupt(console);
}

void flush(Console& console) {
  bringUpToDate(console);
  handOver(console);
}

void bringUpToDate(Console& console) {
  bringCellsUpToDate(console);
  moveTerminalCursor(console, console.column, console.row);
  handOverIfLarge(console);
}

void forgetTerminal(Console& console) {
  console.shownKnown = false;
  forgetTerminalCursor(console);
}

void writeLineThrough(Console& console, const BoundedString& text) {
  bringCellsUpToDate(console);
  // After a glyph in column 80 the terminal waits on that row; CR LF takes it where the
  // model's wrap went (scrolling on row 25 as the model did) without breaking the text.
  int  edgeRow    = 0;
  auto followWrap = [&] {
    console.output += "\r\n";
    if (edgeRow == kRows) scrollGrid(console.shown);
    console.terminalColumn = 1;
    console.terminalRow    = std::min(edgeRow + 1, kRows);
    edgeRow                = 0;
  };
  for (int i = 0; i < text.len; ++i) {
    uint8_t byte = text.bytes[i];
    if (edgeRow != 0) followWrap();
    if (isMoveByte(byte)) {
      putByte(console, byte);
      continue;
    }
    moveTerminalCursor(console, console.column, console.row);
    console.cells[console.row - 1][console.column - 1] = byte;
    console.shown[console.row - 1][console.column - 1] = byte;
    appendGlyph(console, byte);
    if (console.column < kColumns) {
      console.terminalColumn = ++console.column;
      continue;
    }
    edgeRow        = console.row;
    console.column = 1;
    if (console.row < kRows) {
      ++console.row;
    } else {
      scrollGrid(console.cells);
    }
  }
  if (edgeRow != 0) followWrap();
  moveTerminalCursor(console, console.column, console.row);
  console.output += "\r\n";
  console.column = 1;
  if (console.row < kRows) {
    ++console.row;
  } else {
    scrollGrid(console.cells);
    scrollGrid(console.shown);
  }
  console.terminalColumn = 1;
  console.terminalRow    = console.row;
  console.changedRows    = kAllRows;  // the grids were scrolled apart and together again
  handOver(console);
}

void leaveScreen(Console& console) {
  bringCellsUpToDate(console);
  int lastShownRow = 0;
  for (int r = kRows; r >= 1 && lastShownRow == 0; --r) {
    for (uint8_t byte : console.shown[r - 1]) {
      if (byte != kBlank && byte != 0 && byte != 255) {
        lastShownRow = r;
        break;
      }
    }
  }
  int freshRow = std::max(console.row + (console.column > 1 ? 1 : 0), lastShownRow + 1);
  console.output += kWholeHeight;
  console.terminalColumn = 1;
  console.terminalRow    = 1;
  if (freshRow <= kRows) {
    moveTerminalCursor(console, 1, freshRow);
  } else {
    moveTerminalCursor(console, 1, kRows);
    console.output += "\r\n";
    forgetTerminalCursor(console);
  }
  handOver(console);
}
