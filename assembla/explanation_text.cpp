// The explanation drawn as text of 80 columns, and as JSON for the page.
#include <cstdio>
#include <string_view>

#include "explanation.h"
#include "shown_text.h"

namespace {

// Draws one line's explanation as indented text, and a whole explanation as one JSON object. The
// text path builds each row from a head of fixed width and hands it to the word wrapper, so the
// columns line up only while heads and indents use the same widths. The JSON path nests the
// overloads of one quoting function and puts the finished text of each line beside its fields, so
// both forms come from the same value. Nothing is kept between calls; each one builds and returns
// its own string.
constexpr size_t kWidth       = 80;
constexpr size_t kHeadWidth   = 11;  // "  operand  "
constexpr size_t kNameWidth   = 18;  // "    displacement  "
constexpr size_t kBitsWidth   = 10;
constexpr size_t kUtf8Columns = 1;

// Columns a UTF-8 text takes: one per character.
size_t widthOf(std::string_view text) {
  // Bytes of the form 10xxxxxx continue a character and add nothing: "è" is two bytes but one
  // column.
  size_t width = 0;
  for (const char c : text)
    width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? kUtf8Columns : 0;
  return width;
}

// Only ever widens: a text already at or past width comes back whole, with no blank added after
// it.
std::string padded(std::string text, size_t width) {
  const size_t has = widthOf(text);
  if (has < width) text.append(width - has, ' ');
  return text;
}

// The text after a head of indent columns, its words wrapped to 80 columns, every line after
// the first indented as far as the head.
std::string wrapped(const std::string& head, const std::string& text, size_t indent) {
  // The first word stays beside the head whatever its length, and no word is ever cut, so a word
  // too long for the row runs past column 80. An empty text gives the head alone and a line end.
  std::string out   = head;
  size_t      used  = widthOf(head);
  size_t      at    = 0;
  bool        first = true;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    // The 1 is the blank before the word: with 70 columns used, a word of 9 still fits at exactly
    // 80, one of 10 moves to the next row.
    if (!first && used + 1 + widthOf(word) > kWidth) {
      out += "\n" + std::string(indent, ' ');
      used = indent;
    } else if (!first) {
      out += ' ';
      ++used;
    }
    out += word;
    used += widthOf(word);
    first = false;
    // Steps over one blank only, so a double blank yields an empty word and both blanks survive
    // inside a row; the memory row relies on this to keep its bytes apart.
    at    = end + 1;
  }
  return out + "\n";
}

std::string section(std::string_view name) {
  return padded("  " + std::string(name), kHeadWidth);
}

void addGroups(std::string& out, const std::vector<BitGroup>& groups) {
  for (const BitGroup& group : groups) {
    // The inner padding ends the name at column 18, the outer one counts name and bits together to
    // 28, where the meaning starts and its further rows are indented.
    const std::string head =
        padded(padded("    " + group.name, kNameWidth) + group.bits, kNameWidth + kBitsWidth);
    out += wrapped(head, group.meaning, kNameWidth + kBitsWidth);
  }
}

void addNotes(std::string& out, std::string_view name, const std::vector<std::string>& notes) {
  for (size_t i = 0; i < notes.size(); ++i) {
    // Only the first note carries the section's name; an empty list writes nothing, not even the
    // name.
    out += wrapped(i == 0 ? section(name) : std::string(kHeadWidth, ' '), notes[i], kHeadWidth);
  }
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string explanationText(const LineExplanation& line) {
  std::string out = line.file + ":" + std::to_string(line.line) + "  " + hex16(line.address) +
                    "  " + std::to_string(line.size) + (line.size == 1 ? " byte" : " bytes") +
                    " counted" + (line.emitsCode ? "" : ", no code") + "\n";
  out += "  " + line.source + "\n";
  // Digits of blanks alone leave the row out.
  if (!trimmed(line.digits).empty()) out += section("digits") + trimmed(line.digits) + "\n";
  if (!line.bytes.empty()) {
    std::string memory;
    for (const MemoryByte& byte : line.bytes) {
      // A value of -1 marks bits that are no byte: they are shown without a number after them.
      memory += (memory.empty() ? "" : "  ") + hex16(byte.address) + ": " + byte.bits +
                (byte.value >= 0 ? " = " + hex8(static_cast<unsigned>(byte.value)) : "");
    }
    out += wrapped(section("memory"), memory, kHeadWidth);
  }
  addNotes(out, "opcode", line.opcodeNotes);
  addGroups(out, line.opcode);
  addNotes(out, "operand", line.operandNotes);
  addGroups(out, line.operand);
  if (line.branch.present) {
    out += wrapped(section("branch"), line.branch.sum, kHeadWidth);
    out += wrapped(std::string(kHeadWidth, ' '), line.branch.complement, kHeadWidth);
    out += wrapped(std::string(kHeadWidth, ' '), line.branch.landing, kHeadWidth);
  }
  out += wrapped(section("records"), line.records, kHeadWidth);
  addNotes(out, "line", line.lineNotes);
  if (line.findings.empty()) {
    out += section("check") + "no finding\n";
  } else {
    // A finding keeps its words; one longer than the screen goes on, indented, on the next.
    for (size_t i = 0; i < line.findings.size(); ++i) {
      // A new finding starts at column 11 and its continuation at 13, which tells the two apart.
      out += wrapped(i == 0 ? section("check") : std::string(kHeadWidth, ' '), line.findings[i],
                     kHeadWidth + 2);
    }
  }
  return out;
}

namespace {

// Quotes a text for JSON. Bytes from 0x80 up pass unchanged, so UTF-8 stays as it is.
std::string json(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        // Without the cast, a signed char would make UTF-8 bytes negative and they would be
        // escaped as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string json(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (size_t i = 0; i < texts.size(); ++i) out += (i == 0 ? "" : ",") + json(texts[i]);
  return out + "]";
}

// Indexed by the number of a BitsKind, so the order must follow the enum: a kind added there needs
// its name at the same place here, or later groups get wrong names or read past the end.
constexpr std::string_view kKindNames[] = {
    "operation", "mode", "group", "flag", "value", "branch", "low", "high", "displacement", "other",
};

std::string json(const std::vector<BitGroup>& groups) {
  std::string out = "[";
  for (size_t i = 0; i < groups.size(); ++i) {
    const BitGroup& group = groups[i];
    out += (i == 0 ? "{" : ",{") + std::string("\"kind\":") +
           json(kKindNames[static_cast<int>(group.kind)]) + ",\"name\":" + json(group.name) +
           ",\"bits\":" + json(group.bits) + ",\"meaning\":" + json(group.meaning) + "}";
  }
  return out + "]";
}

}  // namespace

std::string explanationJson(const Explanation& explanation) {
  std::string out = "{\"sourceLines\":" + std::to_string(explanation.sourceLines) +
                    ",\"errors\":" + std::to_string(explanation.errors) + ",\"lines\":[";
  for (size_t i = 0; i < explanation.lines.size(); ++i) {
    const LineExplanation& line  = explanation.lines[i];
    std::string            bytes = "[";
    for (size_t b = 0; b < line.bytes.size(); ++b) {
      // The address goes out as text, and hex is an empty string where the bits are no byte.
      bytes +=
          (b == 0 ? "{" : ",{") + std::string("\"address\":") + json(hex16(line.bytes[b].address)) +
          ",\"bits\":" + json(line.bytes[b].bits) + ",\"hex\":" +
          json(line.bytes[b].value >= 0 ? hex8(static_cast<unsigned>(line.bytes[b].value)) : "") +
          "}";
    }
    bytes += "]";
    // Counts, sizes and record numbers are bare numbers, the address a string. A line without a
    // branch has null there, so a reader must test it before taking sum, complement or landing.
    out += (i == 0 ? "{" : ",{") + std::string("\"line\":") + std::to_string(line.line) +
           ",\"file\":" + json(line.file) + ",\"source\":" + json(line.source) +
           ",\"address\":" + json(hex16(line.address)) + ",\"size\":" + std::to_string(line.size) +
           ",\"emitsCode\":" + (line.emitsCode ? "true" : "false") +
           ",\"digits\":" + json(trimmed(line.digits)) + ",\"bytes\":" + bytes +
           ",\"opcode\":" + json(line.opcode) + ",\"opcodeNotes\":" + json(line.opcodeNotes) +
           ",\"operand\":" + json(line.operand) + ",\"operandNotes\":" + json(line.operandNotes) +
           ",\"branch\":" +
           (line.branch.present ? "{\"sum\":" + json(line.branch.sum) +
                                      ",\"complement\":" + json(line.branch.complement) +
                                      ",\"landing\":" + json(line.branch.landing) + "}"
                                : std::string("null")) +
           ",\"firstRecord\":" + std::to_string(line.firstRecord) +
           ",\"lastRecord\":" + std::to_string(line.lastRecord) +
           ",\"records\":" + json(line.records) + ",\"lineNotes\":" + json(line.lineNotes) +
           ",\"findings\":" + json(line.findings) + ",\"text\":" + json(explanationText(line)) +
           "}";
  }
  return out + "]}";
}
