// The traps a run passes without a word: labels read as digits, columns not read, stale
// branches, other assemblers' forms, and the causes behind findings that would mislead.
#include "check_traps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "shown_text.h"
#include "source_format.h"

namespace {

// A displacement counts from the next instruction, a branch's size after its own address.
constexpr int kBranchSize = sizeOfMode("rel");
// How far from a label a branch's target lies when its digits are stale, at most.
constexpr int kStaleReach = 3;

// Takes at.count bytes with no check against the line's length, so callers here pass the padded
// line, where short source lines still have those columns.
std::string text(const BoundedString& line, Columns at) {
  return std::string(reinterpret_cast<const char*>(line.bytes) + offsetOf(at), at.count);
}

// Strips blanks and nothing else: a tab stays part of the value. A value of blanks alone comes
// back as "", which callers test to tell an empty field.
std::string trimmed(std::string value) {
  while (!value.empty() && value.back() == ' ') value.pop_back();
  const size_t first = value.find_first_not_of(' ');
  return first == std::string::npos ? "" : value.substr(first);
}

// The cast to uint8_t keeps a byte above 127 from reaching hexDigitValue as a negative number
// where char is signed.
bool isHex(char c) {
  return hexDigitValue(static_cast<uint8_t>(c)) >= 0;
}

// An empty value fails although std::all_of would accept it; otherwise a lone '%' or '$' with its
// prefix cut off could pass as a number.
bool allOf(std::string_view value, bool (*is)(char)) {
  return !value.empty() && std::all_of(value.begin(), value.end(), is);
}

bool isDecimal(char c) {
  return c >= '0' && c <= '9';
}

bool isBinary(char c) {
  return c == '0' || c == '1';
}

bool isRel(const TrapLine& line) {
  return isCode(columns(line.padded, kModeColumns), "rel");
}

// A label's name without its trailing blanks.
std::string nameOf(const KnownLabel& label) {
  // The name is a fixed array filled up with blanks and not ended by a zero byte, so its length
  // has to be found from the back.
  size_t length = sizeof label.name;
  while (length > 0 && label.name[length - 1] == ' ') --length;
  return std::string(reinterpret_cast<const char*>(label.name), length);
}

// Looks a label up by its name without trailing blanks. The index is built on the first call, so
// the labels must be complete by then: one added later would not be found. The pointer returned
// leads into known.labels and holds as long as that container is left unchanged.
const KnownLabel* named(const KnownLabels& known, const std::string& name) {
  if (known.byName.empty()) {
    known.byName.reserve(known.labels.size());
    for (size_t i = 0; i < known.labels.size(); ++i)
      known.byName.emplace(nameOf(known.labels[i]), i);
  }
  const auto found = known.byName.find(name);
  return found == known.byName.end() ? nullptr : &known.labels[found->second];
}

// The first label given an address, or nullptr.
const KnownLabel* atAddress(const KnownLabels& known, uint16_t address) {
  // The table is indexed by the full 16-bit address, so it needs an entry for every address up to
  // $FFFF; a negative entry means no label there.
  const int32_t index = known.atAddress[address];
  return index < 0 ? nullptr : &known.labels[static_cast<size_t>(index)];
}

std::string quoted(const std::string& value) {
  return "'" + shown(BoundedString(value)) + "'";
}

// Worded to follow "is" in a message, as in "is the constant ..." or "is at ...".
std::string valueOf(const KnownLabel& label) {
  return (label.constant ? "the constant " : "at ") + hex16(label.value);
}

// A number as this format reads one in a constant: decimal, or hexadecimal after '$'; -1 else.
long plainNumber(std::string_view digits) {
  const bool hex = !digits.empty() && digits[0] == '$';
  if (hex) digits.remove_prefix(1);
  // No digits, more than eight, or a stray character give -1, which callers test with >= 0 because
  // zero is a valid number. A sign is refused too, so callers cut it off first. '10' gives 10,
  // '$10' gives 16, a lone '$' gives -1.
  if (digits.empty() || digits.size() > 8 || !allOf(digits, hex ? isHex : isDecimal)) return -1;
  return std::strtol(std::string(digits).c_str(), nullptr, hex ? 16 : 10);
}

// The displacement from a rel line to an address, or nullopt out of reach.
std::optional<int> displacementTo(const TrapLine& line, unsigned address) {
  const int from     = line.address + kBranchSize;
  // Going through 16 bits lets a branch wrap around the ends of memory. With a two-byte branch at
  // $0600 the count starts at $0602, so a target of $0600 gives -2; from $FFF2 to $0005 it gives
  // 19, not a large negative number.
  const int distance = static_cast<int16_t>(static_cast<uint16_t>(address - from));
  if (distance < -128 || distance > 127) return std::nullopt;
  return distance;
}

// What to write for a value of two bytes in an imm or rel operand.
std::string digitsForAddress(const TrapLine& line, unsigned value) {
  // Outside a branch the operand holds one byte, so a two-byte value cannot be written whole and
  // both halves are offered.
  if (!isRel(line)) {
    return "low byte " + hex8(value & 0xFF) + ", high byte " + hex8(value >> 8) +
           "; write one of them in columns 18-19";
  }
  if (const auto distance = displacementTo(line, value)) {
    // The mask turns a negative distance into its two's complement byte: -2 is written FE.
    return "write " + hex8(static_cast<unsigned>(*distance) & 0xFF) +
           " in columns 18-19 to branch there";
  }
  return "out of the reach of a branch from here";
}

// An operand in a form of other assemblers: what it is and what to write instead; "" for a
// text of no such form.
std::string formInstead(const TrapLine& line, const std::string& operand,
                        const KnownLabels& known) {
  const std::string none = quoted(operand) + " (";
  // Together with none this frames each message: the operand in quotes, its kind in brackets, then
  // the advice after the colon.
  const std::string tail = ") is no form of this format: ";
  const bool        rel  = isRel(line);
  // In a branch the operand is a distance, not half of an address, so '<' and '>' get no advice
  // there and fall through to the tests below.
  if (operand.size() > 1 && (operand[0] == '<' || operand[0] == '>') && !rel) {
    const bool        low  = operand[0] == '<';
    const std::string what = none + (low ? "the low byte" : "the high byte") + " of a label" + tail;
    const KnownLabel* label = named(known, operand.substr(1));
    if (label == nullptr) {
      // Cuts the closing ": " from the sentence so that it can go on with a comma instead of
      // advice.
      return what.substr(0, what.size() - 2) + ", and no label " + quoted(operand.substr(1)) +
             " is defined";
    }
    // For a label at $1234, '<' gives 34 and '>' gives 12.
    const unsigned byte = low ? label->value & 0xFF : label->value >> 8;
    return what + quoted(nameOf(*label)) + " is " + valueOf(*label) + ", so write " + hex8(byte) +
           " in columns 18-19";
  }
  // Shared by the signed and the decimal forms. A value outside -128..255 gets a message without
  // digits to write; inside, the mask yields the two digits, so 100 gives 64 and -2 gives FE.
  auto asByte = [&](long value, const std::string& what) {
    if (value < -128 || value > 255) {
      return none + what + tail + operand + " does not fit in a byte";
    }
    const std::string digits = hex8(static_cast<unsigned>(value) & 0xFF);
    return none + what + tail +
           (rel ? "a displacement of " + std::to_string(value) + " is " + digits +
                      " in two's complement"
                : std::to_string(value) + " is " + (value < 0 ? digits : "$" + digits)) +
           ", so write " + digits + " in columns 18-19";
  };
  // The limit of nine characters is '%' and eight binary digits, so the value fits in a byte:
  // '%1010' gives 0A.
  if (operand.size() > 1 && operand[0] == '%' && operand.size() <= 9 &&
      allOf(std::string_view(operand).substr(1), isBinary)) {
    const long value = std::strtol(operand.c_str() + 1, nullptr, 2);
    return none + "a binary number" + tail + "it is $" + hex8(static_cast<unsigned>(value)) +
           ", so write " + hex8(static_cast<unsigned>(value)) + " in columns 18-19";
  }
  // A lone sign is no number. When plainNumber refuses the rest, control goes on to the expression
  // test below.
  if (operand.size() > 1 && (operand[0] == '+' || operand[0] == '-')) {
    const long magnitude = plainNumber(std::string_view(operand).substr(1));
    if (magnitude >= 0) {
      return asByte(operand[0] == '-' ? -magnitude : magnitude, "a number with a sign");
    }
  }
  // Two decimal digits are left out because they are also a valid pair of hexadecimal digits,
  // which the format reads as they stand. '5' and '100' are not such a pair.
  if (allOf(operand, isDecimal) && (operand.size() == 1 || operand.size() >= 3)) {
    return asByte(plainNumber(operand), "a decimal number");
  }
  // The search starts at the second character, so a leading sign is not taken for the operator
  // between label and number.
  const size_t sign = operand.find_first_of("+-", 1);
  if (sign != std::string::npos) {
    const KnownLabel* label  = named(known, operand.substr(0, sign));
    const long        offset = plainNumber(std::string_view(operand).substr(sign + 1));
    if (label != nullptr && offset >= 0) {
      // The sum is kept to 16 bits and wraps: a label at $0000 less 1 is $FFFF. With LOOP at
      // $0600, 'LOOP+2' is $0602.
      const unsigned value =
          static_cast<uint16_t>(label->value + (operand[sign] == '-' ? -offset : offset));
      return none + "an expression" + tail + quoted(nameOf(*label)) + operand.substr(sign) +
             " is " + hex16(value) + ": " + digitsForAddress(line, value);
    }
  }
  // Also reached by an expression whose label is unknown or whose offset is no plain number;
  // callers then leave the advice out.
  return "";
}

// The tag is passed as a view, and the callers here give string literals, which outlive any trap.
Trap trap(uint32_t column, TrapSeverity severity, std::string_view tag, std::string message) {
  return Trap{column, severity, tag, std::move(message)};
}

// The displacement's target, and the label nearest to it within a few bytes when none is there.
std::optional<Trap> staleBranch(const TrapLine& line, const KnownLabels& known, int displacement) {
  // A target that hits a label exactly is taken as intended. Otherwise the search goes outwards
  // one byte at a time. With a two-byte branch at $0600 and digits 10, the target is $0612; a
  // label at $0610 is found at distance 2, and the advice is to write 0E.
  const int      from   = line.address + kBranchSize;
  const unsigned target = static_cast<uint16_t>(from + displacement);
  if (atAddress(known, static_cast<uint16_t>(target)) != nullptr) return std::nullopt;
  for (int distance = 1; distance <= kStaleReach; ++distance) {
    // The lower address is tried first, so of two labels equally far away the one before the
    // target is named.
    for (int side : {-1, 1}) {
      const auto        address = static_cast<uint16_t>(target + side * distance);
      const KnownLabel* found   = atAddress(known, address);
      const auto        reach   = displacementTo(line, address);
      // A label beside the target can still be out of reach when the displacement is near its
      // limit: one byte past a displacement of 127 would need 128. Such a label is passed over and
      // the search goes on.
      if (found == nullptr || !reach) continue;
      const KnownLabel& label = *found;
      return trap(kHexByteColumns.first, TrapSeverity::warning, "stale-branch",
                  "the branch goes to " + hex16(target) + ", where no label is, " +
                      std::to_string(distance) + (distance == 1 ? " byte " : " bytes ") +
                      (side < 0 ? "after " : "before ") + quoted(nameOf(label)) + " at " +
                      hex16(address) +
                      ", as digits counted before a line was put in or taken out would; to "
                      "branch to " +
                      quoted(nameOf(label)) + " write " +
                      hex8(static_cast<unsigned>(*reach) & 0xFF) + " in columns 18-19");
    }
  }
  return std::nullopt;
}

// One edit turns a into b: a byte changed, put in, left out, or two swapped.
bool oneEditApart(const std::string& a, const std::string& b) {
  // Strips the common start and the common end and judges what remains in the middle. Equal
  // strings are no edit apart.
  if (a == b) return false;
  const size_t shorter = std::min(a.size(), b.size());
  size_t       head    = 0;
  while (head < shorter && a[head] == b[head]) ++head;
  // The end may not overlap the start already matched. For 'AA' and 'AAA' the start takes two
  // bytes, so no end is counted and one byte is left over in the longer string.
  size_t tail = 0;
  while (tail < shorter - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  const size_t restA = a.size() - head - tail, restB = b.size() - head - tail;
  // One byte left over in total means it was put in or left out; one on each side means it was
  // changed.
  if (restA + restB == 1 || (restA == 1 && restB == 1)) return true;
  // Two swapped neighbours leave two bytes on each side in crossed order: 'LOOP' and 'LOPO' share
  // 'LO' and leave 'OP' against 'PO'.
  return restA == 2 && restB == 2 && a[head] == b[head + 1] && a[head + 1] == b[head];
}

}  // namespace

// Expects two hexadecimal digits in columns 18-19, since the byte is computed from them without a
// test. At most one trap comes back: a stale branch when columns 20-25 are blank, else a label
// read as digits or text left unread. branchSaid is set when that trap already tells where the
// branch goes.
HexByteTraps hexByteTraps(const TrapLine& line, const KnownLabels& known) {
  HexByteTraps   out;
  const bool     rel  = isRel(line);
  const uint8_t* at   = line.padded.bytes + offsetOf(kHexByteColumns);
  const unsigned byte = hexDigitValue(at[0]) * 16 + hexDigitValue(at[1]);
  // Most lines end their operand in column 19: no name and nothing unread, only the target.
  const std::string unread = trimmed(text(line.padded, Columns{20, 6}));
  if (unread.empty()) {
    if (!rel) return out;
    // The byte is read as signed here: F0 is a displacement of -16, not 240.
    if (auto stale = staleBranch(line, known, static_cast<int8_t>(static_cast<uint8_t>(byte)))) {
      out.traps.push_back(std::move(*stale));
      out.branchSaid = true;
    }
    return out;
  }
  // The operand is the whole field and digits its first two columns. A label such as DECODE starts
  // with two hexadecimal digits, so 'DE' is taken as the byte and 'CODE' is left unread.
  const std::string operand = trimmed(text(line.padded, kOperandColumns));
  const std::string digits  = text(line.padded, kHexByteColumns);
  const unsigned    target  = static_cast<uint16_t>(line.address + kBranchSize +
                                                static_cast<int8_t>(static_cast<uint8_t>(byte)));
  const std::string readAs =
      rel ? "'" + digits + "' is taken as the displacement, a branch to " + hex16(target)
          : "'" + digits + "' is taken as the byte $" + hex8(byte);
  // Both traps below carry readAs, which for a branch names its target.
  out.branchSaid = rel;
  // Names are looked up before other forms are tried, so an operand that is a defined label is
  // explained as one.
  if (const KnownLabel* label = named(known, operand)) {
    std::string fix;
    if (!rel) {
      fix = "write " + hex8(label->value & 0xFF) + " (its low byte) or " + hex8(label->value >> 8) +
            " (its high byte) in columns 18-19";
    } else if (const auto distance = displacementTo(line, label->value)) {
      fix = "to branch to " + quoted(nameOf(*label)) + " write " +
            hex8(static_cast<unsigned>(*distance) & 0xFF) + " in columns 18-19";
    } else {
      const int from = line.address + kBranchSize;
      const int away = static_cast<int16_t>(static_cast<uint16_t>(label->value - from));
      // displacementTo has already refused this distance, so it lies outside -128..127 and the
      // count is positive: 130 is 3 bytes beyond, -130 is 2.
      fix = quoted(nameOf(*label)) + " is " + std::to_string(away > 0 ? away - 127 : -128 - away) +
            " bytes beyond the reach of a branch from here (-128..+127 from " + hex16(from) + ")";
    }
    out.traps.push_back(trap(kOperandColumns.first, TrapSeverity::warning, "label-digits",
                             quoted(nameOf(*label)) + " is a label, " + valueOf(*label) + ", but " +
                                 (rel ? "a branch" : "imm") +
                                 " reads only columns 18-19: " + readAs + "; " + fix));
    return out;
  }
  // For '100' in an imm line, '10' is taken as the byte $10, and the form found here adds that
  // decimal 100 is $64.
  const std::string form = formInstead(line, operand, known);
  out.traps.push_back(trap(20, TrapSeverity::warning, "unread-columns",
                           "columns 20-25 hold " + quoted(unread) +
                               ", which is not read: only columns 18-19 are, and " + readAs +
                               (form.empty() ? "" : "; " + form)));
  return out;
}

// Gives one note when formInstead knows the form, such as '-2' or '%1010', and an empty list
// otherwise, so an unexplained operand adds nothing.
std::vector<Trap> notHexNotes(const TrapLine& line, const KnownLabels& known) {
  const std::string form = formInstead(line, trimmed(text(line.padded, kOperandColumns)), known);
  if (form.empty()) return {};
  return {trap(kOperandColumns.first, TrapSeverity::note, "not-hex", form)};
}

// Tries a number, then a label with an offset, then a misspelt name, and returns at the first that
// fits, so at most one note comes back.
std::vector<Trap> unknownOperandNotes(const TrapLine& line, const KnownLabels& known) {
  const std::string operand = trimmed(text(line.padded, kOperandColumns));
  const std::string number =
      operand.size() > 1 && (operand[0] == '+' || operand[0] == '-') ? operand.substr(1) : operand;
  // Builds a sample line with its columns in place: '#ADDR' is filled with blanks up to column 17,
  // and the number is set right-aligned to end in column 25. The number must not be longer than
  // the operand field, or the count of blanks would wrap.
  auto constantFor = [&](const std::string& what, unsigned value) {
    std::string definition = "#ADDR";
    definition.resize(kOperandColumns.first - 1, ' ');
    const std::string written = hex16(value);
    definition += std::string(kOperandColumns.count - written.size(), ' ') + written;
    return trap(kOperandColumns.first, TrapSeverity::note, "unknown-operand",
                what +
                    ": an operand here is a label's name, so name the address with a constant, "
                    "a line such as '" +
                    definition +
                    "' (columns 10-17 blank, the number ending in column 25), and "
                    "write '#ADDR' in columns 18-25");
  };
  if (const long value = plainNumber(number); value >= 0) {
    return {constantFor(quoted(operand) + " is a number", static_cast<uint16_t>(value))};
  }
  const size_t sign = operand.find_first_of("+-", 1);
  if (sign != std::string::npos) {
    const KnownLabel* label  = named(known, operand.substr(0, sign));
    const long        offset = plainNumber(std::string_view(operand).substr(sign + 1));
    if (label != nullptr && offset >= 0) {
      const auto value =
          static_cast<uint16_t>(label->value + (operand[sign] == '-' ? -offset : offset));
      return {constantFor("the format has no expressions: " + quoted(nameOf(*label)) +
                              operand.substr(sign) + " is " + hex16(value),
                          value)};
    }
  }
  // Takes the first label in stored order that is one edit away, even if others are equally near.
  for (const KnownLabel& label : known.labels) {
    if (oneEditApart(operand, nameOf(label))) {
      return {trap(kOperandColumns.first, TrapSeverity::note, "unknown-operand",
                   "did you mean " + quoted(nameOf(label)) + ", defined at line " +
                       std::to_string(label.line) + "?")};
    }
  }
  return {};
}

// Points from a page-zero mode to its two-byte counterpart, but just when the table holds that
// form for the same mnemonic; without such an entry there is no note.
std::vector<Trap> pageZeroNotes(const TrapLine& line, const KeyInTable& inTable) {
  static constexpr std::string_view kWider[][2] = {
      {"pa0", "ass"},
      {"p0x", "abx"},
      {"p0y", "aby"}
  };
  const std::string mnemonic = text(line.padded, kMnemonicColumns);
  const std::string mode     = text(line.padded, kModeColumns);
  if (!inTable(text(line.padded, kOpcodeColumns))) return {};  // the opcode's own finding says it
  for (const auto& [narrow, wide] : kWider) {
    // The key must have the layout of columns 10-17: mnemonic, mode and two blanks, eight
    // characters in all. Without the blanks the lookup would not match.
    const std::string key = mnemonic + std::string(wide) + "  ";
    if (mode == narrow && inTable(key)) {
      return {trap(kOperandColumns.first, TrapSeverity::note, "page-zero",
                   "for an address of two bytes " + mnemonic + " has the mode '" +
                       std::string(wide) + "': write " + mnemonic + std::string(wide))};
    }
  }
  return {};
}

// Looks for two causes of an unknown opcode: a comment mark followed by text too early, and a
// constant whose number starts too far left. Anything else gives nullopt.
std::optional<Trap> unknownOpcodeCause(const TrapLine& line) {
  const std::string opcode = text(line.padded, kOpcodeColumns);
  if ((opcode[0] == ';' || opcode[0] == '*') && !trimmed(opcode.substr(1)).empty()) {
    return trap(kOpcodeColumns.first, TrapSeverity::note, "unknown-opcode",
                "'" + opcode.substr(0, 1) +
                    "' in column 10 makes a comment line only with columns 11-17 blank: its "
                    "text goes from column 18 on; on any line columns 26-33 are free for a "
                    "remark");
  }
  const std::string label = trimmed(text(line.padded, kLabelColumns));
  // Covers columns 10-25, the opcode and operand fields together, because a number out of place
  // may run across the border between them.
  const std::string rest  = text(line.padded, Columns{kOpcodeColumns.first, 16});
  const size_t      first = rest.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const size_t      end   = rest.find(' ', first);
  const std::string word  = rest.substr(first, end == std::string::npos ? end : end - first);
  const bool        alone = end == std::string::npos || trimmed(rest.substr(end)).empty();
  // Asks for a label and for one word alone in the fields, so an instruction with an operand is
  // not mistaken for a constant. Positions in rest count from column 10 as 0, hence the
  // subtraction: '$0600' starting in column 12 has first = 2.
  if (!label.empty() && alone && first < kKeyEndColumns.first + 2 - kOpcodeColumns.first &&
      plainNumber(word[0] == '+' || word[0] == '-' ? word.substr(1) : word) >= 0) {
    return trap(kOpcodeColumns.first, TrapSeverity::note, "unknown-opcode",
                "the number " + quoted(word) + " starts in column " +
                    std::to_string(kOpcodeColumns.first + first) +
                    ": a constant's number stands in columns 18-25, right-aligned to column "
                    "25, and columns 10-17 are blank");
  }
  return std::nullopt;
}

// Recognises a line as shifted by finding a complete table key at the wrong column: first one
// column too early, then one or two too late behind a label of nine or ten characters. A blank
// mode is not accepted as evidence in either case.
std::optional<Trap> misplacedInstruction(const TrapLine& line, const KeyInTable& inTable) {
  const BoundedString& padded = line.padded;
  const std::string    early  = text(padded, Columns{kUnreadColumn.first, 8});
  // Column 8 must be blank, or the text in column 9 could be the end of a long label. The key is
  // compared over columns 9-16, and the mode is expected one column early as well.
  if (padded.bytes[offsetOf(kUnreadColumn) - 1] == ' ' && early[0] != ' ' &&
      text(padded, Columns{kModeColumns.first - 1, 3}) != "   " && inTable(early)) {
    return trap(kLabelColumns.first, TrapSeverity::error, "shifted",
                "the line is shifted left by 1 column: " + quoted(trimmed(early)) +
                    " starts in column 9; a label starts in column 1, the mnemonic in 10, the "
                    "mode in 13, the operand in 18");
  }
  // For 'LONGLABEL LDAimm' extra is 1: nine characters without a blank, a blank in column 10, and
  // the key from column 11. A label of ten characters moves each of these one column further.
  for (int extra = 1; extra <= 2; ++extra) {
    const int  blank     = kUnreadColumn.first + extra;  // the column after the long label
    const auto nameBytes = padded.bytes + offsetOf(kLabelColumns);
    // A blank within the first nine or ten columns means the label is not that long, and a longer
    // try would meet the same blank, so the search ends.
    if (std::find(nameBytes, nameBytes + blank - 1, ' ') != nameBytes + blank - 1) return {};
    if (padded.bytes[blank - 1] != ' ') continue;
    const std::string key  = text(padded, Columns{kOpcodeColumns.first + extra, 8});
    const std::string mode = text(padded, Columns{kModeColumns.first + extra, 3});
    // The label is known to end here, so trying a longer one could not succeed.
    if (mode == "   " || !inTable(key)) return {};
    return trap(kLabelColumns.first, TrapSeverity::error, "shifted",
                "the label " + quoted(text(padded, Columns{1, blank - 1})) + " has " +
                    std::to_string(blank - 1) + " characters and pushes " + quoted(trimmed(key)) +
                    " to column " + std::to_string(kOpcodeColumns.first + extra) +
                    ": a label is at most eight characters (columns 1-8), the mnemonic starts "
                    "in column 10");
  }
  return {};
}
