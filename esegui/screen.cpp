// The screen drawn afresh from the session after every command; the Console sends what changed.
#include "screen.h"

#include <algorithm>
#include <vector>

#include "session_words.h"
#include "words.h"

namespace {

// The code takes rows 3 to 13, between the rules on 2 and 14. The panel has the 23 cells from
// column 57 to 79.
constexpr int     kCodeRows = 11, kCodeTop = 3, kPanelColumn = 57;
// The view's heading on row 16 is followed by four rows of bytes, 17 to 20, which end just above
// the stack's row; a change to one of these numbers has to keep the others clear.
constexpr int     kLastRow = 15, kViewTop = 16, kStackRow = 21, kMessageRow = 22, kKeysRow = 23;
constexpr uint8_t kRule = 0xC4;  // ─

// Text is cut to 80 - column cells: 79 from column 1, 23 from column 57. The column must stay
// below 80 for anything to show.
void put(Console& console, int column, int row, const std::string& text) {
  goTo(console, column, row);
  // A row never reaches column 80, where the Console would carry on to the next one; a source
  // line's control bytes are shown as glyphs, in its own cells.
  writeGlyphs(console, BoundedString(std::string_view(text).substr(0, 80 - column)));
}

void rule(Console& console, int row) {
  goTo(console, 1, row);
  write(console, filled(79, 79, kRule));
}

// The entries the code window may show: every source line, or, without the source, the code
// decoded from $0500 to its end, with PC among them wherever it stands.
std::vector<int> codeEntries(const Session& session) {
  // The two kinds share one list by sign: $0500 is stored as -1 - 1280 = -1281, and the same
  // formula turns it back. The extra 1 keeps address 0 apart from line index 0.
  std::vector<int> entries;  // a source line's index, or an address as -1 - address
  if (session.sourceKnown) {
    for (size_t i = 0; i < session.map.lines.size(); ++i) entries.push_back(static_cast<int>(i));
    return entries;
  }
  const Cpu& cpu    = session.cpu;
  bool       pcSeen = false;
  // Counting at least one byte lists $0500 even when the code is empty.
  for (uint32_t at = kCodeStart; at < kCodeStart + std::max<uint32_t>(session.codeSize, 1);) {
    // A PC that falls between two decoded starts gets its own entry before the first start above
    // it; one below $0500 comes first in the list.
    if (!pcSeen && at > cpu.r.pc) entries.push_back(-1 - cpu.r.pc);
    pcSeen = pcSeen || at >= cpu.r.pc;
    entries.push_back(-1 - static_cast<int>(at));
    // The loop ends only because each decoded size is at least 1.
    at += decodedSize(cpu, static_cast<uint16_t>(at));
  }
  // Reached with PC beyond the last decoded start, so its entry closes the list.
  if (!pcSeen) entries.push_back(-1 - cpu.r.pc);
  return entries;
}

void drawCode(Console& console, const Session& session) {
  const Cpu&             cpu     = session.cpu;
  const std::vector<int> entries = codeEntries(session);
  const int              current = lineOf(session, cpu.r.pc);
  // Stays 0 when no entry matches, as when PC is outside the mapped source; the window then shows
  // the top of the list.
  int                    at      = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] == current || entries[i] == -1 - cpu.r.pc) at = static_cast<int>(i);
  }
  // PC's entry sits on the sixth row where it can: entry 20 of 100 puts 15 first, while entry 98
  // is held to 89 so that the window stays full. The inner max keeps clamp's upper bound from
  // falling below 0 for lists under 11 entries.
  const int first =
      std::clamp(at - kCodeRows / 2, 0, std::max(0, static_cast<int>(entries.size()) - kCodeRows));
  for (int row = 0; row < kCodeRows && first + row < static_cast<int>(entries.size()); ++row) {
    const int   entry = entries[first + row];
    std::string text;
    int         address;
    if (entry >= 0) {
      const MappedLine& line = session.map.lines[entry];
      address                = line.address;
      std::string number     = std::to_string(entry + 1);
      // The min keeps the unsigned subtraction from wrapping when a line number has four digits.
      number.insert(0, 3 - std::min<size_t>(3, number.size()), ' ');
      std::string bytes = address >= 0 ? instructionBytes(cpu, static_cast<uint16_t>(address)) : "";
      // instructionBytes shows whatever memory holds at the address, which is not this line's own
      // when the line has no code.
      if (line.size == 0) bytes.clear();
      bytes.resize(8, ' ');
      text = number + " " + (address >= 0 ? hex4(address) : "    ") + " " + bytes + " " + line.text;
    } else {
      address           = -1 - entry;
      std::string bytes = instructionBytes(cpu, static_cast<uint16_t>(address));
      bytes.resize(8, ' ');
      text =
          hex4(address) + " " + bytes + " " + instructionText(cpu, static_cast<uint16_t>(address));
    }
    // The current line is marked even when PC stands on one of its later bytes. The last test also
    // marks a source line without code whose address equals PC.
    const bool onPc = entry == current || (entry < 0 && address == cpu.r.pc) ||
                      (entry >= 0 && address == cpu.r.pc);
    // A source line may have a negative address, which must not index the breakpoints.
    const bool  breakpoint = address >= 0 && session.breakpoints[address] != 0;
    std::string marks      = {breakpoint ? '*' : ' ', onPc ? '>' : ' '};
    put(console, 1, kCodeTop + row, marks + text);
  }
}

void drawRegisters(Console& console, const Cpu& cpu) {
  const Registers& r   = cpu.r;
  int              row = kCodeTop;
  for (const auto& [name, value] : {
           std::pair{"A ", r.a},
           {"X ", r.x},
           {"Y ", r.y},
           {"S ", r.s}
  }) {
    put(console, kPanelColumn, row++, std::string(name) + "  $" + hex2(value) + " " + bits8(value));
  }
  put(console, kPanelColumn, row++, "PC  $" + hex4(r.pc));
  put(console, kPanelColumn, row++, "    " + bits8(r.pc >> 8) + bits8(r.pc & 0xFF));
  put(console, kPanelColumn, row++, "P   $" + hex2(r.p) + " NV-BDIZC");
  // "P   $34 " is eight characters, so eight spaces put the bits under their letters.
  put(console, kPanelColumn, row++, "        " + bits8(r.p));
  put(console, kPanelColumn, row++, "        " + flagLetters(r.p));
}

void drawLast(Console& console, const Session& session) {
  put(console, 1, kLastRow, "last: " + lastInWords(session));
}

// count bytes from start, each after its mark.
std::string byteRow(const Session& session, uint16_t start, int count) {
  std::string text = hex4(start) + " ";
  for (int i = 0; i < count; ++i) {
    const auto address = static_cast<uint16_t>(start + i);
    text += byteMark(session, address) + hex2(session.cpu.memory[address]);
  }
  return text;
}

void drawMemory(Console& console, const Session& session) {
  const uint16_t start = session.view;
  put(console, 1, kViewTop,
      (start < 0x100 ? std::string("page zero") : "memory at $" + hex4(start)) +
          "   * written by the last instruction, + changed since the start");
  // The cast wraps the rows past the top of memory: a view at $FFE0 shows $FFE0, $FFF0, $0000 and
  // $0010.
  for (int row = 0; row < 4; ++row) {
    put(console, 1, kViewTop + 1 + row,
        byteRow(session, static_cast<uint16_t>(start + 16 * row), 16));
  }
  const uint8_t s     = session.cpu.r.s;
  // The 6502 pushes downwards and S points at the next free byte, so the stack in use runs from
  // $0101 + S to $01FF. With S $FA that is 5 bytes from $01FB; S $FF gives none. Deeper stacks
  // show the 16 pushed last.
  const int     count = std::min(16, 0xFF - s);
  put(console, 1, kStackRow,
      count == 0 ? "stack: empty (S $" + hex2(s) + ")"
                 : "stack " + byteRow(session, static_cast<uint16_t>(0x0101 + s), count));
}

}  // namespace

void drawSession(Console& console, const Session& session, const std::string& message) {
  clear(console);
  const Cpu& cpu = session.cpu;
  put(console, 1, 1,
      "esegui   instructions " + std::to_string(cpu.instructions) + "   cycles " +
          std::to_string(cpu.cycles) + (session.sourceKnown ? "" : "   (no source: decoded)"));
  rule(console, 2);
  // Drawn before the registers: a long source line may run into the panel's columns, and the panel
  // then overwrites it.
  drawCode(console, session);
  drawRegisters(console, cpu);
  rule(console, 14);
  drawLast(console, session);
  drawMemory(console, session);
  put(console, 1, kMessageRow, message);
  put(console, 1, kKeysRow,
      session.ended ? "Enter: end esegui"
                    : "Enter step  N steps  g end  l N to line  b N breakpoint  m ADDR memory  "
                      "q quit");
  // Written last because the cursor stays behind the text written, here at column 3.
  put(console, 1, kPromptRow, "> ");
}
