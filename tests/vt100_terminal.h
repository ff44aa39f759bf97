// A tiny VT100 terminal for tests: reads the screen bytes the Console emits and keeps the cells.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Understands exactly what the Console may send: CUP, ED 2, DECSTBM, DECSC/DECRC, CR, LF, BS,
// BEL and UTF-8 text. Anything else is recorded as a fault, and so is a glyph that would make
// the terminal wrap on its own.
struct Vt100Terminal {
  int                      width, height;
  std::vector<char32_t>    cells;                    // row by row
  int                      column = 0, row = 0;      // counted from 0
  // Both ends belong to the region, which is the whole screen at the start.
  int                      top         = 0, bottom;  // the scroll region, rows counted from 0
  // Set once a glyph fills the last column: column then stays at width - 1 and only a further
  // glyph would wrap. CR, LF, BS, a CSI sequence and a cursor restore clear it.
  bool                     wrapPending = false;
  int                      savedColumn = 0, savedRow = 0;
  long                     bells = 0, glyphsPrinted = 0, lineFeeds = 0;
  std::vector<std::string> faults;

  Vt100Terminal(int columns, int rows)
      : width(columns), height(rows), cells(size_t(columns) * rows, U' '), bottom(rows - 1) {}

  // Takes positions as CUP does, from 1, and does not check their range.
  char32_t at(int oneBasedColumn, int oneBasedRow) const {
    return cells[size_t(oneBasedRow - 1) * width + (oneBasedColumn - 1)];
  }

  // The state outlives the call, so an escape sequence or a UTF-8 glyph may be split between two
  // feeds.
  void feed(std::string_view bytes) {
    for (char c : bytes) step(static_cast<uint8_t>(c));
  }

 private:
  enum class State { text, escape, csi };
  State       state = State::text;
  std::string params;
  char32_t    pending     = 0;
  // Continuation bytes still due for the glyph being gathered in pending; 0 between glyphs.
  int         pendingMore = 0;

  void fault(const std::string& what) { faults.push_back(what); }

  void scrollUp() {
    // Going downwards, each row is read before it is overwritten. The top row of the region is
    // lost, and rows outside it stay put.
    for (int r = top; r < bottom; ++r) {
      for (int c = 0; c < width; ++c)
        cells[size_t(r) * width + c] = cells[size_t(r + 1) * width + c];
    }
    for (int c = 0; c < width; ++c) cells[size_t(bottom) * width + c] = U' ';
  }

  void lineFeed() {
    ++lineFeeds;
    wrapPending = false;
    // Only the region's last row scrolls. A cursor below the region moves down to the screen's
    // last row and then stays there; the column never changes.
    if (row == bottom) {
      scrollUp();
    } else if (row < height - 1) {
      ++row;
    }
  }

  void print(char32_t glyph) {
    // The wrap is carried out as well as recorded, so later cells still land where a real terminal
    // would put them.
    if (wrapPending) {
      fault("the terminal wrapped on its own");
      column = 0;
      lineFeed();
    }
    cells[size_t(row) * width + column] = glyph;
    ++glyphsPrinted;
    if (column == width - 1) {
      wrapPending = true;
    } else {
      ++column;
    }
  }

  std::vector<int> numbers() const {
    // Starts with one 0, so there is always a first value: no parameters give {0}, "5;12" gives
    // {5, 12} and ";3" gives {0, 3}.
    std::vector<int> values{0};
    for (char c : params) {
      if (c == ';') {
        values.push_back(0);
      } else if (c >= '0' && c <= '9') {
        values.back() = values.back() * 10 + (c - '0');
      }
    }
    return values;
  }

  void control(char final) {
    std::vector<int> n     = numbers();
    auto             param = [&](size_t i, int otherwise) {
      // A parameter that is absent or 0 takes its default.
      return i < n.size() && n[i] != 0 ? n[i] : otherwise;
    };
    wrapPending = false;
    switch (final) {
      case 'H':
        // Positions beyond the screen are held at its edge: on 80 columns, "3;200" gives row 2 and
        // column 79, counted from 0.
        row    = std::min(param(0, 1), height) - 1;
        column = std::min(param(1, 1), width) - 1;
        break;
      case 'J':
        if (param(0, 0) != 2) fault("ED " + params);
        std::fill(cells.begin(), cells.end(), U' ');
        break;
      case 'r': {
        // Without parameters the region is the whole screen again. An impossible region changes
        // nothing, yet the cursor goes home either way.
        int first = param(0, 1), last = param(1, height);
        if (first < last && last <= height) {
          top    = first - 1;
          bottom = last - 1;
        }
        row = column = 0;
        break;
      }
      default:
        fault(std::string("CSI ") + params + final);
    }
  }

  void step(uint8_t byte) {
    switch (state) {
      case State::escape:
        if (byte == '[') {
          state = State::csi;
          params.clear();
        } else if (byte == '7') {
          savedColumn = column;
          savedRow    = row;
          state       = State::text;
        } else if (byte == '8') {
          column      = savedColumn;
          row         = savedRow;
          wrapPending = false;
          state       = State::text;
        } else {
          fault("ESC " + std::string(1, char(byte)));
          state = State::text;
        }
        return;
      case State::csi:
        // A byte from 0x40 to 0x7E ends the sequence and names its function; others are gathered
        // as parameters.
        if (byte >= 0x40 && byte <= 0x7E) {
          control(char(byte));
          state = State::text;
        } else {
          params += char(byte);
        }
        return;
      case State::text:
        break;
    }
    // Comes before the control bytes, so any byte inside an unfinished glyph counts as part of it.
    // E2 94 80 starts with 2, becomes 0x94, then 0x2500, and is printed as one cell.
    if (pendingMore > 0) {
      if ((byte & 0xC0) != 0x80) fault("broken UTF-8");
      pending = pending << 6 | (byte & 0x3F);
      if (--pendingMore == 0) print(pending);
      return;
    }
    switch (byte) {
      case 0x1B:
        state = State::escape;
        return;
      case '\r':
        column      = 0;
        wrapPending = false;
        return;
      case '\n':
        lineFeed();
        return;
      case '\b':
        if (column > 0 && !wrapPending) --column;
        wrapPending = false;
        return;
      case '\a':
        ++bells;
        return;
      default:
        break;
    }
    if (byte < 0x20 || byte == 0x7F) {
      fault("control byte " + std::to_string(byte));
    } else if (byte < 0x80) {
      print(byte);
    } else if (byte >= 0xF0) {
      // The largest lead bytes are tested first, since each later test would also accept them. The
      // mask keeps the lead byte's own bits of the code point.
      pending = byte & 0x07, pendingMore = 3;
    } else if (byte >= 0xE0) {
      pending = byte & 0x0F, pendingMore = 2;
    } else if (byte >= 0xC0) {
      pending = byte & 0x1F, pendingMore = 1;
    } else {
      fault("stray UTF-8 continuation");
    }
  }
};
