// The page's entry points: one start of assembla or vedibit, as the terminal programs start.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "assembla_modes.h"
#include "console.h"
#include "host_web.h"
#include "source_format.h"
#include "vedibit_modes.h"
#include "way_out.h"

// Each entry ends through the host's exit, which the page sees as the program's status; an
// instance of the module runs one program once, as a process does.
extern "C" {

// check 0: the run with its screen; 1: assembla --check.
EMSCRIPTEN_KEEPALIVE void webAssembla(int check) {
  setHost(webHost());
  if (check != 0) leavePlainly("assembla --check");
  startAssembla(check != 0 ? AssemblaMode::check : AssemblaMode::run);
}

// bytes 0: the viewer with its screen; 1: vedibit --bytes.
EMSCRIPTEN_KEEPALIVE void webVedibit(int bytes) {
  setHost(webHost());
  if (bytes != 0) leavePlainly("vedibit --bytes");
  startVedibit(bytes != 0 ? VedibitMode::bytes : VedibitMode::view);
}
}

// The editor's columns are the source format's: the fields' first and last columns, in the
// order label, mnemonic, mode, operand, comment (which runs to the line's last column).
extern "C" {

EMSCRIPTEN_KEEPALIVE int webFieldColumn(int field, int last) {
  static constexpr Columns kFields[] = {
      kLabelColumns,
      kMnemonicColumns,
      kModeColumns,
      kOperandColumns,
      {kOperandColumns.first + kOperandColumns.count,
        kSourceColumns - kOperandColumns.first - kOperandColumns.count + 1},
  };
  if (field < 0 || field >= static_cast<int>(std::size(kFields))) return 0;
  const Columns at = kFields[field];
  return last != 0 ? at.first + at.count - 1 : at.first;
}
}

// The editor shows a source's bytes 128-255 as the screen shows them, and types them back.
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* webGlyph(int byte) {
  return glyphUtf8(static_cast<uint8_t>(byte));
}

// -1 when the character has no byte.
EMSCRIPTEN_KEEPALIVE int webByteFor(int codePoint) {
  return cp437ForCodePoint(static_cast<uint32_t>(codePoint));
}
}

// The editor colours the operand columns of a line that nothing reads as free text.
extern "C" {

EMSCRIPTEN_KEEPALIVE int webRemarkLine(const uint8_t* bytes, int length) {
  BoundedString line(kSourceColumns);
  line.len = static_cast<uint8_t>(std::min(length, kSourceColumns));
  std::memcpy(line.bytes, bytes, line.len);
  padSourceLine(line);
  return isRemarkLine(line) ? 1 : 0;
}
}
