// The explanation of each line, built from its values, the 6502's layout and the check.
#include "explanation.h"

#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

#include "check.h"
#include "explain_values.h"
#include "host.h"
#include "opcode_layout.h"
#include "run.h"
#include "shown_text.h"
#include "source.h"
#include "source_format.h"

namespace {

// The bytes of a branch instruction. The 6502 counts a displacement from the instruction after the
// branch, so this is added to the branch's address in both directions of the sum.
constexpr int kBranchSize      = sizeOfMode("rel");
constexpr int kRecordsInARow   = 72;  // vedibit's row
constexpr int kDigitsInAByte   = 8;
// A displacement is one signed byte, which sets these two limits.
constexpr int kLowestReach     = -128;
constexpr int kHighestReach    = 127;
constexpr int kAddressesInPage = 256;

// What the lines of the whole source tell about addresses: which line's code starts where,
// and which label names an address.
struct SourceMap {
  // Held by reference: the vector must outlive the map and must not change while the map is in
  // use.
  const std::vector<Pass1Values>&      pass1;
  // Ordered by address, so that upper_bound can find the nearest code start below an address that
  // starts none itself. The numbers stored here and in labelAt count from 1.
  std::map<uint16_t, uint32_t>         codeAt;     // the first line whose code starts there
  std::map<uint16_t, uint32_t>         labelAt;    // the first line whose label names it
  // Holds constants as well as addresses, unlike labelAt. Its values are indexes into pass1, so
  // they need 1 added before they are shown as line numbers.
  std::unordered_map<uint64_t, size_t> definedBy;  // a label's eight columns: its line - 1
};

std::string nameOf(const uint8_t (&label)[8]) {
  return shown(label, 8);
}

// emplace leaves an existing entry alone, so going through the lines in order makes the first one
// win at each address. A label defined again enters neither label map, which matches the first
// definition staying in force.
SourceMap mapSource(const std::vector<Pass1Values>& pass1) {
  SourceMap map{pass1, {}, {}, {}};
  for (size_t i = 0; i < pass1.size(); ++i) {
    const Pass1Values& line   = pass1[i];
    const auto         number = static_cast<uint32_t>(i + 1);
    // A line of size 0 shares its address with the next line that has code; without this test it
    // would take that line's place in the map.
    if (line.size > 0) map.codeAt.emplace(line.address, number);
    if (line.how == LabelHow::address) map.labelAt.emplace(line.address, number);
    if (line.how == LabelHow::address || line.how == LabelHow::constant) {
      BoundedString label(8);
      std::memcpy(label.bytes, line.label, 8);
      label.len = 8;
      map.definedBy.emplace(eightByteKey(label), i);
    }
  }
  return map;
}

// Zero gets no sign: 3 gives "+3", 0 gives "0", -5 gives "-5".
std::string signedNumber(int value) {
  return (value > 0 ? "+" : "") + std::to_string(value);
}

// The highest bit comes first and bits above width are dropped: 5 in width 8 is "00000101".
std::string digitsOf(unsigned value, int width) {
  std::string digits;
  for (int bit = width - 1; bit >= 0; --bit) digits += (value >> bit & 1U) != 0 ? '1' : '0';
  return digits;
}

// The value of eight binary digits, -1 when they are not.
int byteOfDigits(const std::string& digits, size_t at) {
  // Text too short counts as no byte, so a caller may ask for a high byte at position 8 without
  // checking the length first.
  if (digits.size() < at + kDigitsInAByte) return -1;
  int value = 0;
  for (size_t i = at; i < at + kDigitsInAByte; ++i) {
    if (digits[i] != '0' && digits[i] != '1') return -1;
    // Each digit doubles what came before: "101" goes 1, 2, 5.
    value = value * 2 + (digits[i] - '0');
  }
  return value;
}

// Stops at the end of the bits, so the text can be shorter than count.
std::string bitsText(const BoundedString& bits, int from, int count) {
  std::string text;
  for (int i = from; i < from + count && i < bits.len; ++i)
    text += static_cast<char>(bits.bytes[i]);
  return text;
}

std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

std::string lineWords(uint32_t line) {
  return "line " + std::to_string(line);
}

// Where a line's operand bits or opcode bits came from, when not from the line itself.
std::string fromLine(uint32_t line) {
  return line == 0 ? "the run's start, blanks" : lineWords(line);
}

// What stands at an address: a line's code, the inside of one, or nothing; with its label.
std::string addressWords(const SourceMap& map, uint16_t address) {
  std::string words = hex16(address) + " is";
  if (const auto label = map.labelAt.find(address); label != map.labelAt.end()) {
    words += " " + quoted(nameOf(map.pass1[label->second - 1].label)) + ",";
  }
  // The first code start above the address. If it is the map's beginning, no code starts at or
  // below the address and there is no earlier line to look into.
  const auto after = map.codeAt.upper_bound(address);
  if (const auto at = map.codeAt.find(address); at != map.codeAt.end()) {
    return words + " the first byte of " + lineWords(at->second);
  }
  if (after != map.codeAt.begin()) {
    const auto         before = std::prev(after);
    const Pass1Values& line   = map.pass1[before->second - 1];
    // The sum is an int and does not wrap at 64 KiB. A line of 3 bytes at $0600 holds $0601 and
    // $0602 inside it; $0603 is already past it.
    if (address < line.address + line.size) {
      return words + " inside the code of " + lineWords(before->second) + ", not its first byte";
    }
  }
  if (!map.pass1.empty()) {
    const Pass1Values& last = map.pass1.back();
    // The last line of the source counts here even if it has no code, since its address plus its
    // size is where the location counter ends. The cast wraps that end to 16 bits, as addresses
    // do.
    if (address == static_cast<uint16_t>(last.address + last.size)) {
      return words + " just past the last line's code";
    }
  }
  return words + " outside the code: no line's code is there";
}

// The labels of addresses nearest below and above one that has none.
std::string nearestLabels(const SourceMap& map, uint16_t address) {
  std::string nearest;
  // The caller has found no label at the address itself, so the entry before this one lies truly
  // below it. Either side may be missing, and with no address labels at all the text stays empty.
  const auto  above = map.labelAt.upper_bound(address);
  if (above != map.labelAt.begin()) {
    const auto below = std::prev(above);
    nearest += quoted(nameOf(map.pass1[below->second - 1].label)) + " at " + hex16(below->first);
  }
  if (above != map.labelAt.end()) {
    nearest += (nearest.empty() ? "" : " and ") +
               quoted(nameOf(map.pass1[above->second - 1].label)) + " at " + hex16(above->first);
  }
  return nearest;
}

// Fills out.branch for a branch at from, whether the target came from a label or from digits
// already in the line. For a branch at $0600 to $0605 the distance is $0605 - ($0600 + 2) = +3.
// The landing is described even when the target is out of reach.
void explainBranchTo(LineExplanation& out, const SourceMap& map, int from, int target) {
  BranchArithmetic& branch = out.branch;
  branch.present           = true;
  branch.from              = from;
  branch.target            = target;
  int distance             = target - (from + kBranchSize);
  if (distance > 0x7FFF) distance -= 0x10000;  // the shorter way round the 64 KiB
  // From $FFF0 to $0010 the plain difference is 16 - 65522 = -65506; adding 65536 makes it +30,
  // forward across the end of memory.
  if (distance < -0x8000) distance += 0x10000;
  branch.displacement = distance;
  branch.inReach      = distance >= kLowestReach && distance <= kHighestReach;
  branch.sum = hex16(static_cast<unsigned>(target)) + " - (" + hex16(static_cast<unsigned>(from)) +
               " + " + std::to_string(kBranchSize) + ") = " + signedNumber(distance);
  if (!branch.inReach) {
    branch.complement = signedNumber(distance) + " is beyond the reach of a displacement, " +
                        std::to_string(kLowestReach) + " to +" + std::to_string(kHighestReach);
  } else {
    // Keeping the low eight bits of a negative number gives its two's complement: -5 becomes 256 -
    // 5 = 251, which is 11111011 or FB.
    const auto byte   = static_cast<unsigned>(distance) & 0xFFU;
    branch.complement = distance < 0
                            ? signedNumber(distance) +
                                  " as two's complement: " + std::to_string(kAddressesInPage) +
                                  " - " + std::to_string(-distance) + " = " + std::to_string(byte) +
                                  " = " + digitsOf(byte, 8) + " = " + hex8(byte)
                            : signedNumber(distance) + " is " + digitsOf(byte, 8) + " = " +
                                  hex8(byte) + (distance == 0 ? ", the next instruction" : "");
  }
  const auto at    = static_cast<uint16_t>(target);
  branch.landing   = addressWords(map, at);
  // Looks at address labels only: a constant that happens to have the same value does not name the
  // place, so the nearest labels are still given.
  const bool named = map.labelAt.count(at) != 0;
  if (!named) {
    if (const std::string nearest = nearestLabels(map, at); !nearest.empty()) {
      branch.landing += "; the nearest labels: " + nearest;
    }
  }
}

// Explains the opcode bits as they stand after the line, which on an unknown opcode are those of
// an earlier line. It first sets them against the line's own mnemonic and mode, then adds the
// byte's fields to out.opcode. That list stays empty when the bits begin with a blank, and
// explainLines relies on this.
void explainOpcode(LineExplanation& out, const LineValues& line) {
  const Pass2Values&  values   = line.pass2;
  const BoundedString mnemonic = columns(line.padded, kMnemonicColumns);
  const BoundedString mode     = columns(line.padded, kModeColumns);
  const BoundedString key      = columns(line.padded, kOpcodeColumns);
  const std::string   bits     = bitsText(values.opcodeBits, 0, values.opcodeBits.len);
  const bool          found    = !values.flags.unknownOpcode;
  if (!found) {
    out.opcodeNotes.push_back(quoted(shown(key, true)) +
                              " (columns 10-17) is not in the opcode table: the opcode bits stay "
                              "as " +
                              fromLine(values.opcodeFrom) + " left them");
  }
  const int byte = byteOfDigits(bits, 0);
  // No eight binary digits, so there is no byte to take apart. A leading blank means that the line
  // emits nothing; other text is shown as a single group marked as no byte.
  if (byte < 0) {
    const bool blank = bits.empty() || bits[0] == ' ';
    out.opcodeNotes.push_back(
        found ? "the table's value for " + quoted(shown(key, true)) + " is " + quoted(bits) +
                    (blank ? ": it begins with a blank, so the line emits no code"
                           : ", which is no byte of eight binary digits")
              : "the opcode bits " + quoted(bits) + " are no byte" +
                    (blank ? ", and begin with a blank: the line emits no code" : ""));
    if (!blank) out.opcode.push_back({BitsKind::other, "opcode", bits, "no byte"});
    return;
  }
  const ByteReading reading = readOpcodeByte(static_cast<uint8_t>(byte));
  const std::string pair =
      shown(mnemonic.bytes, mnemonic.len, true) + " " + shown(mode.bytes, mode.len, true);
  std::string split;  // the byte's digits cut at its fields: "100 111 01"
  // The loop header adds the width of the current field and only then steps f, so at is always the
  // start of field f. Widths 3, 3 and 2 cut 10011101 into "100 111 01".
  for (int f = 0, at = 0; f < reading.fieldCount; at += reading.fields[f++].width) {
    split += (f == 0 ? "" : " ") +
             bits.substr(static_cast<size_t>(at), static_cast<size_t>(reading.fields[f].width));
  }
  const std::string byteWords = "$" + hex8(static_cast<unsigned>(byte));
  // An empty mnemonic in the reading marks a byte that the NMOS 6502 does not define.
  const std::string reads     = reading.mnemonic.empty()
                                    ? std::string("no instruction of the NMOS 6502")
                                    : std::string(reading.mnemonic) + " " +
                                      std::string(reading.modeCode) + " (" +
                                      std::string(modeWords(reading.modeCode)) + ")";
  if (found) {
    // The 6502's own byte for the pair, negative when it has none. It is asked for apart from the
    // loaded table, so a table that differs from the processor shows up in the note: the same
    // byte, another byte, or a pair the processor lacks.
    const int own = opcodeOf6502(mnemonic.view(), mode.view());
    if (own == byte) {
      out.opcodeNotes.push_back(byteWords + " = " + split + " is the 6502's byte for " + pair);
    } else if (own >= 0) {
      out.opcodeNotes.push_back("the table gives " + byteWords + " for " + pair +
                                ", the 6502's byte for it is $" + hex8(static_cast<unsigned>(own)) +
                                " = " + digitsOf(static_cast<unsigned>(own), 8) + "; " + byteWords +
                                " = " + split + " is " + reads);
    } else {
      out.opcodeNotes.push_back("the 6502 has no " + pair + ": the table gives it " + byteWords +
                                " = " + split + ", which is " + reads);
    }
  } else {
    // The byte was left by an earlier line, so it is only read out and not compared with this
    // line's mnemonic.
    out.opcodeNotes.push_back(byteWords + " = " + split + " is " + reads);
  }
  out.opcodeNotes.push_back(reading.summary);
  int at = 0;
  for (int f = 0; f < reading.fieldCount; ++f) {
    const LayoutField& field = reading.fields[f];
    BitsKind           kind  = BitsKind::other;
    // A branch opcode is cut differently from the others: which flag, the value it must have, then
    // the bits that mark a branch. BNE, $D0, is 11 0 10000.
    if (reading.form == ByteForm::branch) {
      kind = f == 0 ? BitsKind::flag : f == 1 ? BitsKind::value : BitsKind::branchMark;
    } else {
      // Kinds go by position: the first field is the operation, the last the group, whatever lies
      // between them the mode. In 100 111 01 these are 100, 01 and 111.
      kind = f == 0                        ? BitsKind::operation
             : f == reading.fieldCount - 1 ? BitsKind::group
                                           : BitsKind::mode;
    }
    out.opcode.push_back(
        {kind, std::string(field.name), bits.substr(at, field.width), field.meaning});
    // Moves on by the field's width, so the groups put end to end give back the opcode's digits in
    // order.
    at += field.width;
  }
}

// Operand bits as the bytes they are: the low byte and the high byte, or bits that are none.
void addByteGroups(LineExplanation& out, const std::string& bits) {
  // Digits 0-7 are the low byte and 8-15 the high byte, the order in which they are stored.
  // "0000010100000110" gives low 05 and high 06, the address $0605.
  const int low  = byteOfDigits(bits, 0);
  const int high = byteOfDigits(bits, 8);
  if (low >= 0)
    out.operand.push_back({BitsKind::lowByte, "low byte", bits.substr(0, 8), hex8(low)});
  // Blanks in the second half give -1, so an operand of one byte gets no high group.
  if (high >= 0) {
    out.operand.push_back({BitsKind::highByte, "high byte", bits.substr(8, 8), hex8(high)});
  }
  // Bits that begin with a blank are an absent operand and get no group; other text that is no
  // byte is shown as it is.
  if (low < 0 && !bits.empty() && bits[0] != ' ') {
    out.operand.push_back({BitsKind::other, "operand", bits, "no byte"});
  }
}

// The label an absolute or page-zero operand names, and its value.
void explainLabelOperand(LineExplanation& out, const LineValues& line, const SourceMap& map,
                         OperandForm form) {
  // Two parts: first where the value came from, by the name in the operand columns, then what the
  // resulting bits say. The second part reads the bits and not the label, so it also holds for
  // bits carried over from an earlier line and for the zero of an undefined label.
  const Pass2Values&  values  = line.pass2;
  const BoundedString operand = columns(line.padded, kOperandColumns);
  const std::string   bits    = bitsText(values.operandBits, 0, values.operandBits.len);
  // Tested before the flag and the lookup, because with a blank here the columns name nothing and
  // the bits belong to another line.
  if (operand.bytes[0] == ' ') {
    out.operandNotes.push_back(
        "column 18 is blank: no label is looked up, and the operand bits "
        "stay as " +
        fromLine(values.operandFrom) + " left them");
  } else if (values.flags.unknownOperand) {
    out.operandNotes.push_back("no label " + quoted(shown(operand)) +
                               " is defined: the operand becomes $0000");
  } else if (const auto found = map.definedBy.find(eightByteKey(operand));
             found != map.definedBy.end()) {
    // The entry gives both the value and how it was defined; its index plus 1 is the line number
    // shown.
    const Pass1Values& label = map.pass1[found->second];
    out.operandNotes.push_back(
        quoted(shown(operand)) + " is " + hex16(label.value) + ", " +
        (label.how == LabelHow::constant ? "the constant of " : "the address of ") +
        lineWords(static_cast<uint32_t>(found->second + 1)));
  }
  addByteGroups(out, bits);
  const int low  = byteOfDigits(bits, 0);
  const int high = byteOfDigits(bits, 8);
  // Both halves must be bytes for a 16-bit value. With low 05 and high 06 it is 6 * 256 + 5 =
  // 1541, or $0605.
  if (low >= 0 && high >= 0) {
    const auto value = static_cast<unsigned>(high * 256 + low);
    if (isCode(columns(line.padded, kModeColumns), "ind")) {
      // The 6502 never carries into the high byte of the pointer: $10FF reads $10FF and $1000.
      const unsigned next = (value & 0xFF00U) | ((value + 1) & 0x00FFU);
      out.operandNotes.push_back("the jump reads its target at " + hex16(value) +
                                 " (low byte) and " + hex16(next) + " (high byte)" +
                                 ((value & 0xFFU) == 0xFFU
                                      ? ": the 6502 takes the high byte from the start of the "
                                        "same page, not from " +
                                            hex16(value + 1)
                                      : ""));
    }
    // In this form a high byte among the bits shows that the value did not fit in page zero, so
    // the note explains the byte that pass 1 did not count.
    if (form == OperandForm::pageZero) {
      out.operandNotes.push_back(hex16(value) +
                                 " is not in page zero ($0000-$00FF): both bytes stay, so the "
                                 "line emits 3 bytes where 2 were counted");
    }
    out.operandNotes.push_back(hex16(value) + " is stored as " + hex8(low) + " " + hex8(high) +
                               ": the low byte first, then the high byte");
  } else if (low >= 0) {
    out.operandNotes.push_back(hex16(static_cast<unsigned>(low)) +
                               " is in page zero: only its low byte " + hex8(low) +
                               " is written, the high byte 00 is understood");
  }
}

void explainHexOperand(LineExplanation& out, const LineValues& line, const SourceMap& map,
                       bool branch) {
  // Handles both immediate bytes and branch displacements, which share columns 18-19 and the same
  // digits; the branch flag decides how the byte is read. Without two valid digits it looks for a
  // label of that name and works out the digits that could be written.
  const Pass2Values&  values  = line.pass2;
  const BoundedString operand = columns(line.padded, kOperandColumns);
  const std::string   bits    = bitsText(values.operandBits, 0, values.operandBits.len);
  const std::string   written = shown(operand.bytes, kHexByteColumns.count, true);
  // Pass 1's address for the line, the one that labels are measured in, so the distance to a label
  // is consistent with the label's value.
  const int           from    = line.pass1->address;
  if (values.flags.nonHexOperand) {
    out.operand.push_back({BitsKind::other, "error text", bits.substr(0, 8), "no byte"});
    out.operandNotes.push_back(quoted(written) +
                               " (columns 18-19) is not two hexadecimal digits: the operand bits "
                               "are the text " +
                               quoted(bits.substr(0, 8)) +
                               ", which begins with a blank, so the line emits only its opcode");
    // The lookup takes the full operand columns, not just the two that failed as digits, since a
    // label's name may be longer than two characters.
    const auto found = map.definedBy.find(eightByteKey(operand));
    if (found != map.definedBy.end()) {
      const Pass1Values& label = map.pass1[found->second];
      if (branch) {
        // Must come before the note below, which reads inReach and displacement from out.branch.
        explainBranchTo(out, map, from, label.value);
        out.operandNotes.push_back(quoted(shown(operand)) + " is " + hex16(label.value) +
                                   (out.branch.inReach
                                        ? ": the two digits to write are " +
                                              hex8(static_cast<unsigned>(out.branch.displacement))
                                        : ": no branch from here reaches it"));
      } else {
        // An immediate operand has room for one byte, so an address must be split: for $0605 the
        // choice is 05 or 06.
        out.operandNotes.push_back(quoted(shown(operand)) + " is " + hex16(label.value) +
                                   ": write its low byte " + hex8(label.value) +
                                   " or its high byte " + hex8(label.value >> 8u) +
                                   " in columns 18-19");
      }
    }
    // The bits are an error text here and must not go on to be read as a byte.
    return;
  }
  const int byte = byteOfDigits(bits, 0);
  if (byte < 0) return;
  if (!branch) {
    out.operand.push_back({BitsKind::lowByte, "byte", bits.substr(0, 8), hex8(byte)});
    out.operandNotes.push_back(quoted(written) + " is the byte itself, " + hex8(byte) + " = " +
                               std::to_string(byte) + ": immediate, no address");
    return;
  }
  // From 128 up the byte stands for a negative number: FB is 251, and 251 - 256 = -5, while 7F
  // stays +127.
  const int displacement = byte >= 128 ? byte - 256 : byte;
  out.operand.push_back({BitsKind::displacement, "displacement", bits.substr(0, 8),
                         hex8(byte) + " = " + signedNumber(displacement)});
  out.operandNotes.push_back(hex8(byte) +
                             " is the displacement, counted from the next "
                             "instruction at " +
                             hex16(static_cast<unsigned>(from + kBranchSize)));
  // The mask wraps the target within 64 KiB. A branch at $0600 with FB goes to $0602 - 5 = $05FD;
  // explainBranchTo then works back from that target to the same -5.
  explainBranchTo(out, map, from, (from + kBranchSize + displacement) & 0xFFFF);
}

// The mode code alone picks the explanation. Immediate and relative modes come in as one form, so
// rel is told apart here by its code.
void explainOperand(LineExplanation& out, const LineValues& line, const SourceMap& map) {
  const BoundedString mode = columns(line.padded, kModeColumns);
  const OperandForm   form = operandForm(mode);
  switch (form) {
    case OperandForm::unknown:
      out.operandNotes.push_back(quoted(shown(mode, true)) +
                                 " (columns 13-15) is no mode code: the operand is not encoded "
                                 "and its bits stay as " +
                                 fromLine(line.pass2.operandFrom) + " left them");
      // The carried bits are still shown as bytes, so that the groups agree with the digits
      // displayed for the line.
      addByteGroups(out, bitsText(line.pass2.operandBits, 0, line.pass2.operandBits.len));
      break;
    case OperandForm::none:
      out.operandNotes.push_back(
          isCode(mode, "imp")   ? "implied: no operand, the instruction is its opcode alone"
          : isCode(mode, "acc") ? "accumulator: A itself is the operand, no operand byte"
                                : "no mode: no operand");
      break;
    case OperandForm::absolute:
    case OperandForm::pageZero:
      explainLabelOperand(out, line, map, form);
      break;
    case OperandForm::hexByte:
      explainHexOperand(out, line, map, isCode(mode, "rel"));
      break;
  }
}

// Adds the label's definition, then compares the two passes' sizes for the line. It needs pass 2's
// records, so it belongs after the walk has filled them.
void explainLabel(LineExplanation& out, const LineValues& line) {
  const Pass1Values& pass1 = *line.pass1;
  const std::string  name  = quoted(nameOf(pass1.label));
  switch (pass1.how) {
    case LabelHow::none:
      break;
    case LabelHow::address:
      out.lineNotes.push_back(name + " is defined here: the address " + hex16(pass1.value));
      break;
    case LabelHow::constant:
      out.lineNotes.push_back(name + " is defined here: the constant " + hex16(pass1.value));
      break;
    case LabelHow::again:
      out.lineNotes.push_back(name + " is defined again here: the first definition stays");
      break;
  }
  // One record is one binary digit, so eight make a byte. A page-zero line whose value is $0234
  // writes 24 records, 3 bytes, where pass 1 counted 2, and each later line then lands one byte
  // further on.
  const int emitted = line.pass2.records / kDigitsInAByte;
  if (emitted != pass1.size) {
    out.lineNotes.push_back("pass 1 counted " + std::to_string(pass1.size) + " byte" +
                            (pass1.size == 1 ? "" : "s") + " for the line, the run writes " +
                            std::to_string(emitted) + ": the addresses after it move");
  }
}

// Takes record numbers counted from 1, both ends included; a first of 0 stands for a line that
// wrote nothing.
std::string recordWords(uint64_t first, uint64_t last) {
  if (first == 0) return "none: the line writes nothing to macchin.dat";
  // Subtracting 1 before dividing keeps record 72 in row 1. Records 65-88 start in row 1 at digit
  // 65 and end in row 2 at digit 16.
  const uint64_t firstRow = (first - 1) / kRecordsInARow + 1,
                 lastRow  = (last - 1) / kRecordsInARow + 1;
  const uint64_t firstAt  = (first - 1) % kRecordsInARow + 1,
                 lastAt   = (last - 1) % kRecordsInARow + 1;
  std::string words       = std::to_string(first) + "-" + std::to_string(last) +
                      " of macchin.dat: vedibit row " + std::to_string(firstRow) + ", digits " +
                      std::to_string(firstAt) + "-";
  // Naming two rows is enough: a line's code slice holds at most 24 digits, fewer than one row, so
  // it can cross a row's end only once.
  words += firstRow == lastRow
               ? std::to_string(lastAt)
               : std::to_string(kRecordsInARow) + " and row " + std::to_string(lastRow) +
                     ", digits 1-" + std::to_string(lastAt);
  return words;
}

}  // namespace

// Walks the whole source even for one line, because carried bits, record positions and the error
// count depend on the lines around it. The range only decides which lines are built and handed to
// each.
SourceExplained explainLines(Run& run, uint32_t first, uint32_t last,
                             const std::function<void(const LineExplanation&)>& each) {
  SourceExplained whole;
  // The findings first, from a run of their own, then the values from a fresh one.
  const CheckReport checked              = checkSource(run);
  whole.errors                           = checked.errors;
  // pass1Values fills this run's symbol table and eachPass2Line then reads it, so both must get
  // the same run, in this order.
  const std::unique_ptr<Run>     fresh   = std::make_unique<Run>(run.console);
  const std::vector<Pass1Values> pass1   = pass1Values(*fresh);
  // Built from all of pass 1 before the walk, so that a branch forward can name code and labels
  // further down.
  const SourceMap                map     = mapSource(pass1);
  const std::string              file    = shownName(host().diskName(kSourceName));
  uint64_t                       records = 0;
  size_t                         finding = 0;  // the findings come in the order of their lines
  eachPass2Line(*fresh, pass1, [&](const LineValues& line) {
    const uint64_t before = records;
    // Counted before the range test: lines that are not shown still move the records and the
    // landing addresses of those that are.
    records += static_cast<uint64_t>(line.pass2.records);
    whole.sourceLines = line.number;
    // Skips the findings of earlier lines, shown or not. The index never goes back, which works
    // only while findings are sorted by line.
    while (finding < checked.findings.size() && checked.findings[finding].line < line.number) {
      ++finding;
    }
    const bool inRange = line.number >= first && (last == 0 || line.number <= last);
    // With first equal to last one line was asked for, and it gets its block even without code. In
    // a range, or with last 0 for an open end, lines that emit nothing are left out.
    if (!inRange || (line.pass2.records == 0 && first != last)) return;
    LineExplanation out;
    out.line      = line.number;
    out.file      = file;
    out.source    = shown(line.read);
    out.address   = line.pass1->address;
    out.size      = line.pass1->size;
    out.emitsCode = line.pass2.records > 0;
    // Opcode and operand bits as pass 2 left them, carried ones included; these can be more than
    // the line emits, which is what bytes holds.
    out.digits    = bitsText(line.pass2.opcodeBits, 0, line.pass2.opcodeBits.len) +
                 bitsText(line.pass2.operandBits, 0, line.pass2.operandBits.len);
    const std::string code = bitsText(line.pass2.codeSlice, 0, line.pass2.records);
    // Steps by eight digits while records remain. A last piece shorter than eight would still be
    // listed, with the value -1.
    for (int b = 0; b * kDigitsInAByte < line.pass2.records; ++b) {
      const std::string digits = code.substr(static_cast<size_t>(b) * kDigitsInAByte, 8);
      // Where the byte lands: the code is loaded at the start address, one byte per eight
      // records, whatever pass 1 counted for the lines before.
      const auto at = static_cast<uint16_t>(kStartAddress + before / kDigitsInAByte + b);
      // With 24 records before the line, its first byte is 3 past the start address and its second
      // 4 past.
      out.bytes.push_back({at, digits, byteOfDigits(digits, 0)});
    }
    if (out.emitsCode) {
      // records already includes this line, so before + 1 is its first record: after 24 records, a
      // line of two bytes has 25-40. Without code neither field is set.
      out.firstRecord = before + 1;
      out.lastRecord  = records;
    }
    out.records = recordWords(out.firstRecord, out.lastRecord);
    explainOpcode(out, line);
    // Must follow explainOpcode, which fills out.opcode. A line that emits nothing and has no
    // opcode groups, such as one whose opcode bits are blank, gets no operand notes.
    if (out.emitsCode || !out.opcode.empty()) explainOperand(out, line, map);
    explainLabel(out, line);
    // Compares the real place with the planned one. The shift comes from earlier lines, so this
    // can appear on a line whose own two sizes agree.
    if (!out.bytes.empty() && out.bytes[0].address != out.address) {
      out.lineNotes.push_back("its code lands at " + hex16(out.bytes[0].address) + ", not at " +
                              hex16(out.address) +
                              " where pass 1 put the line: lines before it emit other bytes "
                              "than pass 1 counted");
    }
    // Runs on a copy of the index, since a line can have several findings; the loop at the next
    // line moves finding past them.
    for (size_t f = finding; f < checked.findings.size() && checked.findings[f].line == line.number;
         ++f) {
      out.findings.push_back(checked.findings[f].text);
    }
    each(out);
  });
  // With no line reported by pass 2, the count falls back on what pass 1 saw, so the caller can
  // still tell whether first exists.
  if (whole.sourceLines == 0) whole.sourceLines = static_cast<uint32_t>(pass1.size());
  return whole;
}

// Keeps a copy of every block handed over, so memory grows with the range; explainLines itself
// gives the blocks one at a time.
Explanation explainSource(Run& run, uint32_t first, uint32_t last) {
  Explanation           explanation;
  const SourceExplained whole = explainLines(
      run, first, last, [&](const LineExplanation& line) { explanation.lines.push_back(line); });
  explanation.sourceLines = whole.sourceLines;
  explanation.errors      = whole.errors;
  return explanation;
}
