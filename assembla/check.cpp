// assembla --check: the run's stages line by line, and what each line set, as findings.
#include "check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bit_file.h"
#include "check_traps.h"
#include "console.h"
#include "fatal.h"
#include "files.h"
#include "host.h"
#include "opcode_table.h"
#include "option_stop.h"
#include "passes.h"
#include "run.h"
#include "shown_text.h"
#include "source_format.h"
#include "symbol_table.h"
#include "text_lines.h"

static constexpr uint16_t kUnit = 0x0017;

// The columns of the source format that the findings below name.
static constexpr int kLabelColumn   = kLabelColumns.first;
// Columns are counted from 1 throughout, as a person sees them in the messages, while bytes are
// indexed from 0: the byte of column c is at index c - 1. Mixing the two shifts a check by one
// column.
static constexpr int kLabelWidth    = kLabelColumns.count;
static constexpr int kColumn9       = kUnreadColumn.first;
static constexpr int kOpcodeColumn  = kOpcodeColumns.first;
static constexpr int kOpcodeWidth   = kOpcodeColumns.count;
static constexpr int kModeColumn    = kModeColumns.first;
static constexpr int kModeWidth     = kModeColumns.count;
static constexpr int kOperandColumn = kOperandColumns.first;
static constexpr int kOperandWidth  = kOperandColumns.count;
// With the operand in columns 18-25 this is 26. As an index less one it is the first byte behind
// the operand field, and as a length it is what a line needs to have a byte there.
static constexpr int kPastOperand   = kOperandColumn + kOperandWidth;  // the first column after it
// A displacement counts from the next instruction, a branch's size after its own address.
static constexpr int kBranchSize = sizeOfMode("rel");

namespace {

// The enumerator's value indexes kSeverity in report(), so the words there must keep this order.
enum class Severity { error, warning, note };

// Every text the check writes, in the order of the table below.
enum class Text {
  // An enumerator's value is the index of its row in kTexts. A new text needs its row at the same
  // position there, or the static_assert below stops the build.
  duplicateLabel,
  unknownOpcodeRepeats,
  unknownOpcodeNothing,
  otherModes,
  wrongCase,
  columns16,
  unknownMode,
  modeCase,
  unknownOperand,
  sameButCase,
  sameButBlanks,
  pageZero,
  notHex,
  constantGetsAddress,
  notANumber,
  blankConstant,
  hashLabelValue,
  blankOperand,
  lineFeed,
  tab,
  column9,
  addressWraps,
  endMark,
  branchTarget,
  branchTargetOutside,
  branch,
  branchToLabel,
  noLineEnds,
  numberCut,
  column9Early,
  shifted,
  pageZeroBlank,
  labelForByte,
  labelForDisplacement,
  labelOutOfReach,
  prefixedByte,
  prefixedByteValue,
  directive,
  commentLabel,
  branchNearest,
  trap,
};

// The row gives a finding its default severity and tag as well as its wording. Several rows share
// one tag, so that a note carries the tag of the error it explains.
struct TextEntry {
  Text             text;
  Severity         severity;
  std::string_view tag;
  std::string_view pattern;  // each {} takes the next argument
};

// clang-format off
constexpr TextEntry kTexts[] = {
  {Text::duplicateLabel,       Severity::error,   "duplicate-label",       "label '{}' is defined again; the first definition, at line {}, stays"},
  {Text::unknownOpcodeRepeats, Severity::error,   "unknown-opcode",        "'{}' (columns 10-17) is not in the opcode table: the line repeats the opcode {} of line {} ('{}')"},
  {Text::unknownOpcodeNothing, Severity::error,   "unknown-opcode",        "'{}' (columns 10-17) is not in the opcode table: the line emits no code"},
  {Text::otherModes,           Severity::note,    "unknown-opcode",        "{} is in the table with the modes {}"},
  {Text::wrongCase,            Severity::note,    "unknown-opcode",        "the table has '{}': mnemonics are upper case, mode codes lower case"},
  {Text::columns16,            Severity::note,    "unknown-opcode",        "the table has '{}': columns 16-17 must be blank, the operand starts in column 18"},
  {Text::unknownMode,          Severity::error,   "unknown-mode",          "'{}' (columns 13-15) is not an addressing mode: the line counts no bytes and repeats the operand of the line before"},
  {Text::modeCase,             Severity::note,    "unknown-mode",          "mode codes are lower case: '{}'"},
  {Text::unknownOperand,       Severity::error,   "unknown-operand",       "no label '{}' is defined (columns 18-25 must repeat a label's eight columns): the operand becomes $0000"},
  {Text::sameButCase,          Severity::note,    "unknown-operand",       "'{}', defined at line {}, differs only in letter case, which counts"},
  {Text::sameButBlanks,        Severity::note,    "unknown-operand",       "'{}', defined at line {}, differs only in its blanks, which count"},
  {Text::pageZero,             Severity::error,   "page-zero",             "{} is {}, not in page zero ($0000-$00FF): the line emits {} where 2 were counted"},
  {Text::notHex,               Severity::error,   "not-hex",               "'{}' (columns 18-19) is not two hexadecimal digits: the line shows '{}' and emits only its opcode"},
  {Text::constantGetsAddress,  Severity::warning, "constant-gets-address", "'{}' lands in bucket {} behind '{}', so it gets the address {}, not its number {}; a name that begins with '#', such as '{}', is a constant wherever it lands"},
  {Text::notANumber,           Severity::warning, "not-a-number",          "'{}' in columns 18-25 is not a number (blanks, an optional sign, decimal digits or $ and hexadecimal digits, ending in column 25), so the constant '{}' is $0000"},
  {Text::blankConstant,        Severity::warning, "not-a-number",          "columns 18-25 are blank, so the label '{}' alone on its line is the constant $0000; a ';' in column 10 gives it the line's address"},
  {Text::hashLabelValue,       Severity::warning, "hash-label-value",      "'{}' begins with '#' and lands in bucket {} behind '{}', so it takes columns 18-25 as its number ({}) instead of the line's address {}"},
  {Text::blankOperand,         Severity::warning, "blank-operand",         "column 18 is blank in mode '{}': no label is looked up and the line repeats the operand bits of the line before ({}): it emits {}"},
  {Text::lineFeed,             Severity::warning, "line-feed",             "a line feed without a carriage return does not end a line: what follows is read as this line; convert the file to CR LF with: sed -i 's/\\r*$/\\r/' {} (or unix2dos {})"},
  {Text::tab,                  Severity::warning, "tab",                   "a tab counts as one column and is not expanded: the fields after it are not where an editor shows them; use blanks"},
  {Text::column9,              Severity::warning, "column-9",              "column 9 holds '{}', which is never read: a label is at most eight characters ('{}')"},
  {Text::addressWraps,         Severity::warning, "address-wraps",         "the code of this line runs past $FFFF: the addresses go on from $0000"},
  {Text::endMark,              Severity::warning, "end-mark",              "a 1Ah byte (Ctrl-Z) ends the file here: the {} bytes after it are not read"},
  {Text::branchTarget,         Severity::warning, "branch-target",         "the branch goes to {}, inside the code of line {}, not to the first byte of a line's code"},
  {Text::branchTargetOutside,  Severity::warning, "branch-target",         "the branch goes to {}, where no line's code is; a displacement reaches -128..+127 bytes from the next instruction, {} to {} from here"},
  {Text::branch,               Severity::note,    "branch",                "branches to {}"},
  {Text::branchToLabel,        Severity::note,    "branch",                "branches to {} ({})"},
  {Text::noLineEnds,           Severity::error,   "no-line-ends",          "the file has line feeds but no carriage return, so a run reads it all as one line; convert it to CR LF with: sed -i 's/\\r*$/\\r/' {} (or unix2dos {}), or in nano write it out with Ctrl-O, Alt-D (DOS Format), Enter"},
  {Text::numberCut,            Severity::warning, "number-cut",            "the number '{}' goes on past column 25: only '{}' in columns 18-25 is read, so '{}' is {}, not {}; a number ends in column 25"},
  {Text::column9Early,         Severity::warning, "column-9",              "column 9 holds '{}': the instruction '{}' starts one column early: mnemonics start in column 10"},
  {Text::shifted,              Severity::error,   "shifted",               "the line is shifted right by {} column{}: '{}' starts in column {}; a label starts in column 1, the mnemonic in 10, the mode in 13, the operand in 18"},
  {Text::pageZeroBlank,        Severity::error,   "page-zero",             "column 18 is blank in mode '{}', so the line takes the operand bits that the line before left ({}), which are no page-zero byte: it emits {} where 2 were counted"},
  {Text::labelForByte,         Severity::note,    "not-hex",               "'{}' is {}: low byte {}, high byte {}; write one of them in columns 18-19"},
  {Text::labelForDisplacement, Severity::note,    "not-hex",               "'{}' is at {}: write {} in columns 18-19"},
  {Text::labelOutOfReach,      Severity::note,    "not-hex",               "'{}' is at {}, {} bytes beyond the reach of a branch from here (-128..+127 from the next instruction, {})"},
  {Text::prefixedByte,         Severity::note,    "not-hex",               "an imm or rel operand is two hexadecimal digits, without '#' or '$'"},
  {Text::prefixedByteValue,    Severity::note,    "not-hex",               "an imm or rel operand is two hexadecimal digits, without '#' or '$': write {} in columns 18-19"},
  {Text::directive,            Severity::note,    "unknown-opcode",        "'{}' is no instruction here: {}"},
  {Text::commentLabel,         Severity::warning, "comment-label",         "'{}' in column 1 starts the label '{}', not a comment: a comment line has ';' or '*' in column 10, and columns 26-33 are free for remarks"},
  {Text::branchNearest,        Severity::note,    "branch",                "branches to {}, where no label is; the nearest: {}"},
  {Text::trap,                 Severity::note,    "",                      "{}"},  // severity and tag of its own
};
// clang-format on

constexpr bool inOrder() {
  // Runs at compile time: row i must carry the enumerator with value i, which is what lets entryOf
  // index the table instead of searching it.
  for (size_t i = 0; i < std::size(kTexts); ++i) {
    if (static_cast<size_t>(kTexts[i].text) != i) return false;
  }
  return true;
}
static_assert(inOrder(), "kTexts follows the order of Text");

// A plain index without a search or a range check; it is right because the static_assert above
// ties each row's position to its enumerator.
const TextEntry& entryOf(Text text) {
  return kTexts[static_cast<int>(text)];
}

// The field order matters: severity and tag take their defaults from text, which must therefore be
// set before them. add() leaves both to the defaults, while addTraps() passes its own. tag is a
// view, so what it points at must outlive the finding.
struct Finding {
  uint32_t         line;
  uint32_t         column;
  Text             text;
  std::string      message;
  Severity         severity = entryOf(text).severity;
  std::string_view tag      = entryOf(text).tag;
};

using Definition = KnownLabel;  // a label that a line defined, where the traps find it too

// One entry for each value of a uint16_t, so an address cast to 16 bits indexes the address tables
// without a range check.
constexpr int kAddresses = 65536;

// What the stages hand on to each other: pass 1 fills the definitions, the addresses and the code
// map, pass 2 reads them to explain operands and branches, and both append to findings.
// definitions and addressLabel are references into known of the same object, so a copy would still
// point into the original; pass it by reference.
struct Check {
  Run&                     run;
  KnownLabels              known;  // the labels, as the traps look them up too
  std::vector<Finding>     findings;
  std::vector<uint16_t>    lineAddresses;  // pass 1's address of every line
  std::vector<Definition>& definitions  = known.labels;
  std::vector<int32_t>&    addressLabel = known.atAddress;  // the first label given it
  // 0 means that no code lies at the address, which works because line numbers start at 1.
  std::vector<uint32_t>    codeLine;                        // the line whose code holds an address
  std::vector<bool>        codeStarts;                      // a line's code starts here
  // The first address after the last line's code once pass 1 is done. A branch to it is accepted
  // although no code starts there.
  uint16_t                 endAddress = kStartAddress;
  uint64_t                 records    = 0;               // what the run writes to the bit file
  std::unordered_map<std::string, size_t> loosely;       // definitions by letters only
  std::unordered_map<std::string, size_t> trimmed;       // definitions without outer blanks
  // Filled as labels are defined, unlike loosely and trimmed, which pass 2 builds at their first
  // use, when the definitions are complete.
  std::unordered_map<uint64_t, size_t>    definitionOf;  // a name's eight bytes: its definition

  // Sizes the two code maps for the whole address space at once, so the passes can write to an
  // address without growing them.
  explicit Check(Run& owner) : run(owner), codeLine(kAddresses, 0), codeStarts(kAddresses) {}
};

// ---- Texts ----------------------------------------------------------------------------------

std::string fill(std::string_view pattern, std::initializer_list<std::string> arguments) {
  // One scan over the pattern. An argument is appended whole and not scanned again, so a label
  // that itself contains {} cannot take the next argument. Once the arguments are used up, a
  // further {} stays in the text as written.
  std::string out;
  auto        next = arguments.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' &&
        next != arguments.end()) {
      out += *next++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string number(uint64_t value) {
  return std::to_string(value);
}

// Severity and tag are not passed: they come from the text's row. The arguments go into the {} of
// the pattern by position, so their order and number must match it.
void add(Check& check, uint32_t line, uint32_t column, Text text,
         std::initializer_list<std::string> arguments = {}) {
  check.findings.push_back(Finding{line, column, text, fill(entryOf(text).pattern, arguments)});
}

// A tab or a line feed among the fields, or line feeds without a CR, is the cause of what else
// is said of its line: it comes first, and only the errors of the run's flags stay beside it.
bool isCause(const Finding& finding) {
  // Fields end with column 25. A tab in column 12 moves what follows it and counts as a cause; one
  // in column 30 stands in the remarks and does not hide other findings.
  const bool inFields = finding.column < static_cast<uint32_t>(kPastOperand);
  return finding.text == Text::noLineEnds ||
         ((finding.text == Text::tab || finding.text == Text::lineFeed) && inFields);
}

// What the bytes of a line are, said whatever its fields are.
bool isByteLevel(const Finding& finding) {
  return finding.text == Text::tab || finding.text == Text::lineFeed ||
         finding.text == Text::endMark || finding.text == Text::noLineEnds;
}

// The traps' findings, each with its own severity and tag.
void addTraps(Check& check, uint32_t line, const std::vector<Trap>& traps) {
  // Indexed by the trap's own severity, so this list must follow the order of that enumeration.
  static constexpr Severity kSeverities[] = {Severity::error, Severity::warning, Severity::note};
  for (const Trap& trap : traps) {
    check.findings.push_back(Finding{line, trap.column, Text::trap, trap.message,
                                     kSeverities[static_cast<int>(trap.severity)], trap.tag});
  }
}

// ---- Fields ---------------------------------------------------------------------------------

// The parts of an opcode table's key, which is an OpcodeField: the mnemonic's columns, and the
// offsets of the mode code and of the last two columns.
constexpr Columns kMnemonicInKey{columnIn(kMnemonicColumns, kOpcodeColumns),
                                 kMnemonicColumns.count};
// columnIn counts from 1 and this is an offset from 0: the mode in columns 13-15 is the fourth
// column of the field 10-17, hence offset 3. In the same way the last two columns, 16-17, start at
// offset 6.
constexpr int     kModeInKey = columnIn(kModeColumns, kOpcodeColumns) - 1;
constexpr int     kKeyEnd    = columnIn(kKeyEndColumns, kOpcodeColumns) - 1;

// A text of length 0 counts as blank too.
bool allBlank(const BoundedString& text) {
  for (int i = 0; i < text.len; ++i) {
    if (text.bytes[i] != ' ') return false;
  }
  return true;
}

bool isHexDigit(uint8_t byte) {
  return hexDigitValue(byte) >= 0;
}

// Changes ASCII letters only and returns other bytes as they are. findColumn9 relies on that: a
// byte whose upper and lower forms differ is a letter.
uint8_t upper(uint8_t byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 'a' + 'A') : byte;
}

uint8_t lower(uint8_t byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<uint8_t>(byte - 'A' + 'a') : byte;
}

// A name with its letters in upper case and its blanks left out.
std::string loose(const uint8_t* bytes, int count) {
  // Blanks inside the name are dropped as well, so 'Lo op' and 'LOOP' both become LOOP. That is
  // why explainOperand must still find out whether case or blanks made the difference.
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (bytes[i] != ' ') out += static_cast<char>(upper(bytes[i]));
  }
  return out;
}

// The value of eight binary digits, or -1.
int byteOfDigits(const uint8_t* digits) {
  // Reads eight bytes without knowing the length, so a caller must make sure they exist. The first
  // digit is the highest bit: 10101101 gives 173, which is AD. A blank or any other byte gives -1,
  // which callers take as no byte to show.
  int value = 0;
  for (int i = 0; i < 8; ++i) {
    if (digits[i] != '0' && digits[i] != '1') return -1;
    value = value * 2 + (digits[i] - '0');
  }
  return value;
}

// ---- The bytes the reader never shows: line feeds past column 33, and what follows a 1Ah ----

void scanBytes(Check& check) {
  // Reads the source on its own, piece by piece, before the passes do, because it needs bytes that
  // the passes do not hand over. The splitter carries its state from one piece to the next, and so
  // do line and column here.
  TextReader reader;
  openForReading(reader, kSourceName, HERE);
  LineSplitter splitter;
  // Position of the next unread byte, both counted from 1. They live outside the loop because a
  // line may start in one piece and end in a later one.
  uint32_t     line = 1, column = 1, endLine = 0, endColumn = 0;
  bool         lineFeedNoted = false, lineFeedSeen = false;
  uint32_t     firstLineFeed = 0;
  uint64_t     afterEnd      = 0;
  for (;;) {
    size_t         count = 0;
    const uint8_t* piece = readBytes(reader, count, HERE);
    if (count == 0) break;
    // After the end mark nothing is split into lines any more; later pieces only add to the count
    // of bytes not read.
    if (splitter.ended) {
      afterEnd += count;
      continue;
    }
    while (count > 0 && !splitter.ended) {
      const LineStretch stretch = nextStretch(splitter, piece, count);
      // Searches this stretch only, so a line feed found belongs to the current line. Once one is
      // noted the search is skipped until the next line, which gives one finding a line however
      // many line feeds it holds.
      const void* lineFeed = lineFeedNoted ? nullptr : std::memchr(piece, kLineFeed, stretch.bytes);
      if (lineFeed != nullptr) {
        const std::string name = shownName(host().diskName(kSourceName));
        const uint32_t    at =
            column + static_cast<uint32_t>(static_cast<const uint8_t*>(lineFeed) - piece);
        // Remembers the column of the file's first line feed, which the finding for a file without
        // line ends needs after the loop.
        if (!lineFeedSeen) {
          lineFeedSeen  = true;
          firstLineFeed = at;
        }
        add(check, line, at, Text::lineFeed, {name, name});
        lineFeedNoted = true;
      }
      // Counts the bytes before the cut, so at an end mark column is the column of the mark
      // itself. Without a cut the line goes on in the next piece and column simply keeps growing.
      column += static_cast<uint32_t>(stretch.bytes);
      if (stretch.cut == LineCut::lineEnd) {
        ++line;
        column        = 1;
        lineFeedNoted = false;
      } else if (stretch.cut == LineCut::textEnd) {
        endLine   = line;
        endColumn = column;
        // The rest of this piece behind the mark: with 10 bytes left and 4 before the mark, 10 - 4
        // - 1 = 5 are not read. Later pieces are added whole at the top of the loop.
        afterEnd += count - stretch.bytes - 1;  // past the 1Ah
      }
      // Steps by used, not by bytes: bytes is the text of the line, and a cut takes up more than
      // that text.
      piece += stretch.used;
      count -= stretch.used;
    }
  }
  // line is still 1 only if no line end was met. A single line that does end in one leaves line at
  // 2 and keeps its ordinary line feed finding.
  if (lineFeedSeen && line == 1) {
    // No CR at all: the whole file is one line; the line feeds are no stray bytes of it.
    const std::string name = shownName(host().diskName(kSourceName));
    // Clearing everything is right only because this scan runs before the passes: the list holds
    // nothing but the line feed finding that the next one replaces.
    check.findings.clear();
    add(check, 1, firstLineFeed, Text::noLineEnds, {name, name});
  }
  // A mark as the very last byte of the file cuts nothing off and is not reported.
  if (splitter.ended && afterEnd > 0)
    add(check, endLine, endColumn, Text::endMark, {number(afterEnd)});
}

// ---- Pass 1 ---------------------------------------------------------------------------------

// The name without its leading and trailing blanks.
std::string withoutOuterBlanks(const uint8_t* bytes, int count) {
  // For a text of blanks alone the first loop runs to count and the second does not start, so the
  // result is empty.
  int first = 0;
  while (first < count && bytes[first] == ' ') ++first;
  while (count > first && bytes[count - 1] == ' ') --count;
  return std::string(reinterpret_cast<const char*>(bytes) + first, count - first);
}

bool isDecimalDigit(uint8_t byte) {
  return byte >= '0' && byte <= '9';
}

// A number in columns 18-25 that goes on in column 26: the whole number as written, else "".
std::string numberGoingOn(const BoundedString& sourceLine) {
  // Walks back from column 25 to the number's start, then forward from column 26. With 12345
  // written from column 22, columns 22-25 hold 1234 and the 5 is in column 26: the result is
  // 12345, while the run reads 1234.
  const uint8_t* line = sourceLine.bytes;
  int            last = kOperandColumn + kOperandWidth - 2;  // index of column 25
  int            from = last;
  while (from >= kOperandColumn - 1 && line[from] != ' ') --from;
  // The loop stopped on a blank or just before column 18, so the number starts one further. If
  // column 25 itself is blank, from is now past last, and the tests below give the empty result.
  ++from;  // the number's first byte in columns 18-25
  // A $ anywhere in the part found makes it hexadecimal, which decides whether a letter A-F in
  // column 26 continues the number or is a remark beside it.
  const bool hex = from <= last && std::memchr(line + from, '$', last + 1 - from) != nullptr;
  auto continues = [&](uint8_t byte) { return hex ? isHexDigit(byte) : isDecimalDigit(byte); };
  const bool endsNumber = from <= last && (continues(line[last]) || line[last] == '$');
  // The length is tested before column 26 is read, so the byte is there when continues() looks at
  // it. A blank or a letter of a remark in column 26 means that the number ended properly in
  // column 25.
  if (!endsNumber || sourceLine.len < kPastOperand || !continues(line[kPastOperand - 1])) {
    return "";
  }
  int end = kPastOperand - 1;
  while (end < sourceLine.len && continues(line[end])) ++end;
  return std::string(reinterpret_cast<const char*>(line) + from, end - from);
}

// What a line's label became: a constant or an address, and the traps on the way.
void examineLabel(Check& check, uint32_t line, const BoundedString& sourceLine,
                  const LabelDefined& defined, uint16_t location) {
  // Called for lines whose label is not a duplicate. It first records the definition, whatever is
  // wrong with it, because pass 2 looks up operands and branch targets there, and then reports at
  // most one trap about the label.
  const BoundedString label = columns(sourceLine, kLabelColumns);
  if (defined.kind == LabelKind::none) return;

  const int16_t       bucket      = defined.bucket;
  const BoundedString head        = nameText(defined.head);
  const bool          atHead      = defined.kind == LabelKind::bucketHead;
  const bool          constant    = defined.constant;
  const BoundedString opcode      = columns(sourceLine, kOpcodeColumns);
  const BoundedString operand     = columns(sourceLine, kOperandColumns);
  const bool          opcodeBlank = allBlank(opcode);
  const auto          value       = static_cast<uint16_t>(defined.value);

  Definition definition{};
  std::memcpy(definition.name, label.bytes, 8);
  definition.line     = line;
  definition.value    = value;
  definition.constant = constant;
  check.definitions.push_back(definition);
  // Maps the name's bytes to an index, not a pointer, since definitions keeps growing during pass
  // 1 and may move its elements.
  check.definitionOf.emplace(eightByteKey(label), check.definitions.size() - 1);

  // A label that looks like a comment gets this one finding and no others, since its value was
  // hardly meant. It is still entered at its address, because the run did define it and a branch
  // may land there.
  if (label.bytes[0] == ';' || label.bytes[0] == '*') {
    add(check, line, kLabelColumn, Text::commentLabel, {shown(label.bytes, 1), shown(label)});
    if (!constant && check.addressLabel[location] < 0) {
      check.addressLabel[location] = static_cast<int32_t>(check.definitions.size() - 1);
    }
    return;
  }
  if (!constant) {
    // The first label at an address stays, so a branch note names the same label however many
    // lines define further ones there.
    if (check.addressLabel[location] < 0) {
      check.addressLabel[location] = static_cast<int32_t>(check.definitions.size() - 1);
    }
    // A blank opcode beside a filled operand field is how a constant is written, yet this label
    // became an address. The finding shows both values, the address it got and the number that was
    // written.
    if (opcodeBlank && !allBlank(operand)) {
      const auto  number = static_cast<uint16_t>(parseNumber(operand));
      std::string hashed = "#" + shown(label);
      // A label has eight columns, so the # pushes the last letter out of a full name: CONTATOR is
      // suggested as #CONTATO.
      if (hashed.size() > 8) hashed.resize(8);
      add(check, line, kLabelColumns.first, Text::constantGetsAddress,
          {shown(label), std::to_string(bucket), shown(head), hex16(location), hex16(number),
           hashed});
    }
    return;
  }
  // From here on the label is a constant. The cases go from the special to the general, and the
  // first that fits is the only one reported.
  const std::string written = numberGoingOn(sourceLine);
  // The line has an instruction, so its columns 18-25 are an operand and not meant as the label's
  // number. This comes first because the tests below would complain about that operand as a badly
  // written number.
  if (!atHead && !opcodeBlank) {
    add(check, line, kLabelColumns.first, Text::hashLabelValue,
        {shown(label), std::to_string(bucket), shown(head), hex16(value), hex16(location)});
  } else if (!written.empty()) {
    // Shows what the run made of the cut number beside what the whole one is worth: for 12345 with
    // its 5 in column 26, $04D2 and $3039.
    add(check, line, kPastOperand, Text::numberCut,
        {written, withoutOuterBlanks(operand.bytes, operand.len), shown(label), hex16(value),
         hex16(static_cast<uint16_t>(parseNumber(BoundedString(written))))});
  } else if (allBlank(operand)) {
    // Tested before holdsNumber so that an empty field gets its own advice about a label alone on
    // its line.
    add(check, line, kOperandColumns.first, Text::blankConstant, {shown(label)});
  } else if (!holdsNumber(operand)) {
    add(check, line, kOperandColumns.first, Text::notANumber, {shown(operand, true), shown(label)});
  }
}

// A byte in column 9, which no pass reads: a label too long, or a mnemonic one column early.
void findColumn9(Check& check, uint32_t line, const BoundedString& sourceLine) {
  // A line that starts with ; or * already gets the comment-label finding; its column 9 is just
  // more of the same comment.
  const bool commentLabel = sourceLine.bytes[0] == ';' || sourceLine.bytes[0] == '*';
  if (sourceLine.bytes[kColumn9 - 1] != ' ' && !commentLabel) {
    // Cuts the mode from column 12, where it stands if the whole instruction began one column
    // early.
    BoundedString early(kModeWidth);
    cutColumns(early, sourceLine, kModeColumn - 1, kModeWidth);
    const uint8_t* mnemonic = &sourceLine.bytes[kColumn9 - 1];
    // Upper and lower case differ for letters only, so this asks for three letters in columns
    // 9-11.
    const bool     letters  = std::all_of(mnemonic, mnemonic + 3,
                                          [](uint8_t byte) { return upper(byte) != lower(byte); });
    // With LDAimm from column 9, the letters are LDA and the early mode is imm: the instruction is
    // misplaced. With the label CONTATORE and LDAimm in column 10, they are ELD and Aim, which is
    // no mode, so the label is too long.
    if (letters && modeSize(early) > 0) {
      add(check, line, kColumn9, Text::column9Early,
          {shown(mnemonic, 1, true), shown(mnemonic, 6)});
    } else {
      add(check, line, kColumn9, Text::column9,
          {shown(mnemonic, 1, true), shown(sourceLine.bytes, kLabelWidth)});
    }
  }
}

void checkPass1(Check& check) {
  uint64_t location = kStartAddress;  // not wrapped, to see the first line past $FFFF
  bool     wrapped  = false;
  // Runs the real first pass and looks at each line after it is done, so addresses, sizes and
  // labels are the run's own and not computed a second time here.
  walkPass1(check.run.symbols, HERE, [&](const SourceLine& source, const Pass1Line& done) {
    const uint32_t       line       = source.number;
    const BoundedString& sourceLine = source.padded;
    // Searches the line as it was read, not the padded copy. Only the first tab is reported, since
    // the columns after it are already off.
    if (const void* tab = std::memchr(source.read.bytes, '\t', source.read.len)) {
      add(check, line,
          static_cast<uint32_t>(static_cast<const uint8_t*>(tab) - source.read.bytes) + 1,
          Text::tab);
    }
    const uint16_t address = done.address;
    const int      size    = done.size;
    findColumn9(check, line, sourceLine);
    // A duplicate defines nothing, so it goes into neither the definitions nor the address map;
    // the first definition keeps both.
    if (done.label.kind == LabelKind::duplicate) {
      const BoundedString label = columns(sourceLine, kLabelColumns);
      add(check, line, kLabelColumns.first, Text::duplicateLabel,
          {shown(label), number(done.label.firstLine)});
    } else {
      examineLabel(check, line, sourceLine, done.label, address);
    }
    // One entry a line, also for lines without code, so that line n is at index n - 1 for pass 2.
    check.lineAddresses.push_back(address);
    if (size > 0) {
      check.codeStarts[address] = true;
      // The cast wraps the address, so code that runs past $FFFF goes on from $0000 in the map as
      // well. Where code overlaps, the earlier line keeps the address.
      for (int i = 0; i < size; ++i) {
        uint32_t& holder = check.codeLine[static_cast<uint16_t>(address + i)];
        if (holder == 0) holder = line;
      }
    }
    // Code may end exactly on $FFFF: three bytes at $FFFD sum to 0x10000 and pass, three at $FFFE
    // sum to 0x10001 and are reported. wrapped limits the warning to the first such line.
    if (!wrapped && location + static_cast<uint64_t>(size) > 0x10000) {
      add(check, line, kOpcodeColumns.first, Text::addressWraps);
      wrapped = true;
    }
    location += static_cast<uint64_t>(size);
  });
  // Cast to 16 bits, so code that fills memory to $FFFF ends at $0000, the form in which a branch
  // target is compared with it.
  check.endAddress = static_cast<uint16_t>(location);
}

// ---- Pass 2 ---------------------------------------------------------------------------------

void explainOpcode(Check& check, uint32_t line, const BoundedString& opcode) {
  // Compares the unknown opcode with every loaded key of full length in three ways in one pass:
  // equal but for case, equal in the first six columns, and equal in the mnemonic. Each way leads
  // to a note of its own.
  const OpcodeTable& table = check.run.opcodes;
  std::string        modes;
  bool               ownMode = false;
  for (int slot = 1; slot <= kOpcodeRows; ++slot) {
    const OpcodeEntry& entry = table.slots[slot];
    if (!entry.loaded || entry.key.len != kOpcodeColumns.count ||
        opcode.len != kOpcodeColumns.count)
      continue;
    const uint8_t* key          = entry.key.bytes;
    // Starts false for a key that is equal as it stands, so that case only really means a
    // difference in case.
    bool           caseOnly     = !equals(entry.key, opcode);
    bool           sameSix      = true;
    // A blank mnemonic must match no key, or it would collect modes that have nothing to do with
    // the line.
    bool           sameMnemonic = !allBlank(columns(opcode, kMnemonicInKey));
    for (int i = 0; i < kOpcodeColumns.count; ++i) {
      caseOnly = caseOnly && upper(key[i]) == upper(opcode.bytes[i]);
      if (i < kKeyEnd) sameSix = sameSix && key[i] == opcode.bytes[i];
      if (i < kMnemonicInKey.count) sameMnemonic = sameMnemonic && key[i] == opcode.bytes[i];
    }
    // Only keys with blank columns 16-17 are offered, since the advice built on them is to leave
    // those columns blank or to choose another mode.
    const bool keyEndBlank = key[kKeyEnd] == ' ' && key[kKeyEnd + 1] == ' ';
    if (caseOnly) add(check, line, kOpcodeColumns.first, Text::wrongCase, {shown(entry.key, true)});
    if (sameSix && keyEndBlank) {
      ownMode = true;
      add(check, line, kOpcodeColumns.first, Text::columns16, {shown(entry.key, true)});
    }
    if (sameMnemonic && keyEndBlank) {
      // Collects the modes of all matching rows into one list for a single note, such as 'imm,
      // abs', instead of a note for each row.
      modes += (modes.empty() ? "" : ", ") + shown(&key[kModeInKey], kModeColumns.count, true);
    }
  }
  // Only when the line's own mode is none of them: else columns 16-17 are the fault.
  if (!modes.empty() && !ownMode) {
    add(check, line, kOpcodeColumns.first, Text::otherModes,
        {shown(opcode.bytes, kMnemonicColumns.count), modes});
  }
}

void explainOperand(Check& check, uint32_t line, const BoundedString& operand) {
  // Built at the first unknown operand, so a source without one does not pay for it. emplace keeps
  // the first entry, so of several names that become alike the earliest definition is suggested.
  if (check.loosely.empty()) {
    for (size_t i = 0; i < check.definitions.size(); ++i) {
      check.loosely.emplace(loose(check.definitions[i].name, 8), i);
    }
  }
  const auto found = check.loosely.find(loose(operand.bytes, operand.len));
  if (found == check.loosely.end()) return;
  const Definition& definition = check.definitions[found->second];
  // Letters that agree position by position but for case mean the case is the difference. If any
  // position disagrees, the blanks stand elsewhere, since the names are equal once blanks are
  // dropped: 'A B' against 'AB'.
  bool              caseOnly   = operand.len == 8;
  for (int i = 0; i < operand.len && caseOnly; ++i) {
    caseOnly = upper(operand.bytes[i]) == upper(definition.name[i]);
  }
  add(check, line, kOperandColumns.first, caseOnly ? Text::sameButCase : Text::sameButBlanks,
      {shown(definition.name, 8), number(definition.line)});
}

// The labels nearest to a branch's target, before and after it, that a displacement reaches:
// "'START' at $0500 (write F9) and 'CICLO' at $0502 (write FB)", or "".
std::string nearestLabels(const Check& check, int from, int displacement) {
  std::string nearest;
  // Goes down first and then up, so the label before the target is named first. Each direction
  // stops at its nearest label or where a displacement byte ends.
  for (int step : {-1, 1}) {
    // Starts one step off the target, which the caller has found to have no label. d counts from
    // the next instruction: with from at $0507, d = -7 is $0500 and is written F9.
    for (int d = displacement + step; d >= -128 && d <= 127; d += step) {
      const auto    address = static_cast<uint16_t>(from + d);
      const int32_t label   = check.addressLabel[address];
      if (label < 0) continue;
      nearest += (nearest.empty() ? "" : " and ") + std::string("'") +
                 shown(check.definitions[static_cast<size_t>(label)].name, 8) + "' at " +
                 hex16(address) + " (write " + hex8(static_cast<unsigned>(d)) + ")";
      break;
    }
  }
  return nearest;
}

// Needs two hexadecimal digits in the operand, which findOperandFaults tests before the call. A
// doubtful target gets a warning first; the note about where the branch goes follows in either
// case.
void explainBranch(Check& check, uint32_t line, const BoundedString& operand) {
  if (line > check.lineAddresses.size()) return;  // the file grew between the passes
  // The address of the next instruction, from which the displacement counts. For a two-byte branch
  // at $0505 it is $0507, and the operand FB leads to $0502.
  const int from = check.lineAddresses[line - 1] + kBranchSize;
  // The cast to int8_t gives the byte its sign: FB is 251 and becomes -5, while 7F stays 127.
  const int displacement =
      static_cast<int8_t>(hexDigitValue(operand.bytes[0]) * 16 + hexDigitValue(operand.bytes[1]));
  const auto target = static_cast<uint16_t>(from + displacement);
  // Two targets are accepted without a warning: the first byte of a line's code, and the address
  // right behind the last line.
  if (!check.codeStarts[target] && target != check.endAddress) {
    // The target holds code but no line starts there, so it lies inside an instruction, whose line
    // is named. Otherwise there is no code at all, and the reach from here is shown instead.
    if (check.codeLine[target] != 0) {
      add(check, line, kOperandColumns.first, Text::branchTarget,
          {hex16(target), number(check.codeLine[target])});
    } else {
      add(check, line, kOperandColumn, Text::branchTargetOutside,
          {hex16(target), hex16(static_cast<unsigned>(from - 128)),
           hex16(static_cast<unsigned>(from + 127))});
    }
  }
  // From the most useful answer to the least: the label at the target, else the labels in reach
  // with the bytes to write, else the bare address.
  const int32_t label = check.addressLabel[target];
  if (label >= 0) {
    add(check, line, kOperandColumns.first, Text::branchToLabel,
        {hex16(target), shown(check.definitions[static_cast<size_t>(label)].name, 8)});
  } else if (const std::string nearest = nearestLabels(check, from, displacement);
             !nearest.empty()) {
    add(check, line, kOperandColumn, Text::branchNearest, {hex16(target), nearest});
  } else {
    add(check, line, kOperandColumns.first, Text::branch, {hex16(target)});
  }
}

// The label an operand names, as written in its label columns or without outer blanks.
const Definition* labelNamed(Check& check, const BoundedString& operand) {
  // Built at first use, after pass 1 has collected the definitions. Of names that are alike
  // without outer blanks the first one stays.
  if (check.trimmed.empty()) {
    for (size_t i = 0; i < check.definitions.size(); ++i) {
      check.trimmed.emplace(withoutOuterBlanks(check.definitions[i].name, kLabelWidth), i);
    }
  }
  // The exact eight columns win, so a label is not mistaken for another that differs in its outer
  // blanks. Only then does the trimmed form count, which finds CICLO written one column too far
  // right.
  if (const auto exact = check.definitionOf.find(eightByteKey(operand));
      operand.len == kLabelWidth && exact != check.definitionOf.end()) {
    // Points into definitions, which stays valid because pass 2 adds no definitions.
    return &check.definitions[exact->second];
  }
  const auto found = check.trimmed.find(withoutOuterBlanks(operand.bytes, operand.len));
  return found == check.trimmed.end() ? nullptr : &check.definitions[found->second];
}

// What to write instead of an imm or rel operand that is not two hexadecimal digits: the
// bytes of the label it names, or the digits without '#' and '$'.
void explainNotHex(Check& check, uint32_t line, const BoundedString& modeCode,
                   const BoundedString& operand) {
  // A known label comes first: it tells exactly which byte to write. Only an operand that names
  // none is tried as a number with a prefix.
  if (const Definition* label = labelNamed(check, operand)) {
    const std::string name  = shown(label->name, kLabelWidth);
    const unsigned    value = label->value;
    if (isCode(modeCode, "rel") && line <= check.lineAddresses.size()) {
      const int from     = check.lineAddresses[line - 1] + kBranchSize;
      // Taken in 16 bits and then signed, so a distance across the end of memory comes out short:
      // from $FFF0 to $0005 it is 21, not -65515.
      const int distance = static_cast<int16_t>(static_cast<uint16_t>(value - from));
      if (distance >= -128 && distance <= 127) {
        add(check, line, kOperandColumn, Text::labelForDisplacement,
            {name, hex16(value), hex8(static_cast<unsigned>(distance))});
      } else {
        // How far the label lies beyond the nearer limit: a distance of 130 is 3 bytes too far,
        // since 127 is the most, and -131 is 3 too far the other way.
        add(check, line, kOperandColumn, Text::labelOutOfReach,
            {name, hex16(value),
             number(static_cast<uint64_t>(distance > 0 ? distance - 127 : -128 - distance)),
             hex16(static_cast<unsigned>(from))});
      }
    } else {
      // The label is a 16-bit value and the operand one byte, so both halves are offered: for
      // $1234 the low byte 34 and the high byte 12.
      add(check, line, kOperandColumn, Text::labelForByte,
          {name, (label->constant ? "the constant " : "at ") + hex16(value), hex8(value),
           hex8(value >> 8)});
    }
    return;
  }
  const std::string text = withoutOuterBlanks(operand.bytes, operand.len);
  // Without a prefix there is nothing to strip and no advice is given; the caller then asks the
  // traps for a note.
  if (text.empty() || (text[0] != '#' && text[0] != '$')) return;
  // Accepts #, $ or both. '#$1F' and '$1F' are read as hexadecimal and '#31' as decimal, and all
  // three lead to the advice to write 1F.
  size_t     at  = text[0] == '#' ? 1 : 0;
  const bool hex = at < text.size() && text[at] == '$';
  at += hex ? 1 : 0;
  unsigned value  = 0;
  // False at once when nothing follows the prefix, so a lone # gets the general note instead of
  // the value 00.
  bool     digits = at < text.size();
  // Stops as soon as the value no longer fits a byte, so a long row of digits cannot overflow it.
  for (; at < text.size() && digits && value <= 255; ++at) {
    const auto byte = static_cast<uint8_t>(text[at]);
    digits          = hex ? isHexDigit(byte) : isDecimalDigit(byte);
    value = value * (hex ? 16 : 10) + (digits ? static_cast<unsigned>(hexDigitValue(byte)) : 0);
  }
  // Names the byte only if all that followed the prefix was digits and it fits; '#300' and '#AB'
  // get the form of the operand without a value.
  if (digits && value <= 255) {
    add(check, line, kOperandColumn, Text::prefixedByteValue, {hex8(value)});
  } else {
    add(check, line, kOperandColumn, Text::prefixedByte);
  }
}

// Words of other assemblers that this format has no instruction for, and what it has instead.
struct Directive {
  // Must be in upper case, because explainDirective compares it with a word it has put in upper
  // case.
  std::string_view word;
  std::string_view instead;
};

constexpr std::string_view kConstantInstead =
    "a constant is a label in columns 1-8 with columns 10-17 blank and its number "
    "right-aligned to column 25";
constexpr std::string_view kNoOrigin = "the code always starts at $0500; nothing moves it";
constexpr std::string_view kNoData =
    "the format has no data bytes: every line is an instruction or a constant";
constexpr std::string_view kNoSpace =
    "no bytes can be reserved; a constant can name an address outside the code";
constexpr std::string_view kNoEnd = "the file ends with its last line";

// clang-format off
constexpr Directive kDirectives[] = {
  {"EQU",   kConstantInstead}, {".EQU",   kConstantInstead}, {"=",      kConstantInstead},
  {"SET",   kConstantInstead}, {".SET",   kConstantInstead},
  {"ORG",   kNoOrigin},        {".ORG",   kNoOrigin},        {"*=",     kNoOrigin},
  {"DB",    kNoData},          {".DB",    kNoData},          {"DFB",    kNoData},
  {"BYTE",  kNoData},          {".BYTE",  kNoData},          {".BYT",   kNoData},
  {"DC.B",  kNoData},          {"FCB",    kNoData},          {"DW",     kNoData},
  {".DW",   kNoData},          {"WORD",   kNoData},          {".WORD",  kNoData},
  {"DFW",   kNoData},          {"DC.W",   kNoData},          {"FDB",    kNoData},
  {".TEXT", kNoData},          {".ASC",   kNoData},          {"ASC",    kNoData},
  {".ASCII",kNoData},          {"FCC",    kNoData},          {".STRING",kNoData},
  {"DS",    kNoSpace},         {".DS",    kNoSpace},         {".RES",   kNoSpace},
  {".DSB",  kNoSpace},         {"BLK",    kNoSpace},         {"RMB",    kNoSpace},
  {".FILL", kNoSpace},
  {"END",   kNoEnd},           {".END",   kNoEnd},
};
// clang-format on

// A word of another assembler after the label columns: what the format has instead.
void explainDirective(Check& check, uint32_t line, const BoundedString& sourceLine) {
  // Starts at column 9 and takes the rest of the line word by word, since other formats put the
  // word wherever they like. Trailing blanks leave an empty word, which matches no entry.
  for (int at = kLabelWidth; at < sourceLine.len;) {
    while (at < sourceLine.len && sourceLine.bytes[at] == ' ') ++at;
    std::string word;
    while (at < sourceLine.len && sourceLine.bytes[at] != ' ') {
      word += static_cast<char>(upper(sourceLine.bytes[at++]));
    }
    // An origin is often written without a blank, as in *=$0600, so only the two characters in
    // front are kept for the comparison.
    if (word.rfind("*=", 0) == 0) word = "*=";
    for (const Directive& directive : kDirectives) {
      // The first word that matches ends the search, so a line gets one such note.
      if (word == directive.word) {
        add(check, line, kOpcodeColumn, Text::directive, {word, std::string(directive.instead)});
        return;
      }
    }
  }
}

// Right by how many columns (1 or 2) a line whose fields all moved together is shifted, or 0:
// blanks in front, and a table key and a mode where they would stand.
int shiftOf(const Check& check, const BoundedString& sourceLine) {
  // Tries the smaller shift first. The loop condition sees to the blanks in front: a shift of 2 is
  // tried only if columns 1 and 2 are both blank.
  for (int n = 1; n <= 2 && sourceLine.bytes[n - 1] == ' '; ++n) {
    if (sourceLine.bytes[kColumn9 - 1 + n] != ' ') continue;  // where column 9 went
    const BoundedString key  = columns(sourceLine, Columns{kOpcodeColumn + n, kOpcodeWidth});
    const BoundedString mode = columns(sourceLine, Columns{kModeColumn + n, kModeWidth});
    // A blank mode proves no shift, so a real mode code must stand at the shifted place, and below
    // a key of the table too. With n = 1 that is the opcode from column 11 and the mode from
    // column 14.
    if (operandForm(mode) == OperandForm::unknown || allBlank(mode)) continue;
    if (findOpcode(check.run.opcodes, key) != nullptr) return n;
  }
  return 0;
}

// What pass 1 said of a shifted line's label, which is not where the person wrote it.
void forgetLabelFindings(Check& check, uint32_t line) {
  // Lists the texts that draw on the label or its number, which a shift makes meaningless.
  // Findings about bytes and a duplicate label are not in the list and stay.
  std::erase_if(check.findings, [line](const Finding& finding) {
    switch (finding.text) {
      case Text::constantGetsAddress:
      case Text::notANumber:
      case Text::blankConstant:
      case Text::hashLabelValue:
      case Text::numberCut:
      case Text::column9:
      case Text::column9Early:
        return finding.line == line;
      default:
        return false;
    }
  });
}

std::string bytesCounted(int count) {
  return count == 1 ? "1 byte" : std::to_string(count) + " bytes";
}

// The bytes a line gives the bit file: "3 bytes (AD 34 12)".
std::string emitted(const BoundedString& codeSlice) {
  // The count comes from the code slice itself, by the rule by which the bit file is written, so
  // the message tells what really goes out even for a faulty line.
  const int   count = codeBitCount(codeSlice) / 8;
  std::string bytes;
  for (int b = 0; b < count; ++b) {
    // A group that is not eight binary digits is shown as text in quotes, so the message stays
    // usable when the slice holds something else.
    const int value = byteOfDigits(codeSlice.bytes + b * 8);
    bytes +=
        (b == 0 ? "" : " ") + (value >= 0 ? hex8(static_cast<unsigned>(value))
                                          : "'" + shown(codeSlice.bytes + b * 8, 8, true) + "'");
  }
  return count == 0 ? "no byte" : bytesCounted(count) + " (" + bytes + ")";
}

// Operand bits as bytes: "34", "34 12", "no operand byte", or the text itself.
std::string operandBitsShown(const BoundedString& bits) {
  if (allBlank(bits)) return "no operand byte";
  // The length is tested first because byteOfDigits reads eight bytes unasked. The low byte comes
  // first, as in the code: bits for $1234 are shown as 34 12.
  const int low  = bits.len >= 8 ? byteOfDigits(bits.bytes) : -1;
  const int high = bits.len >= 16 ? byteOfDigits(bits.bytes + 8) : -1;
  if (low >= 0 && high >= 0) {
    return hex8(static_cast<unsigned>(low)) + " " + hex8(static_cast<unsigned>(high));
  }
  // One byte is shown alone only if the place of the second is blank; anything else there falls
  // through to the quoted text.
  if (low >= 0 && allBlank(columns(bits, Columns{9, 8}))) return hex8(static_cast<unsigned>(low));
  return "'" + shown(bits, true) + "'";
}

// What pass 2 made of one line, as its findings read it.
struct LineSeen {
  // Lives for one call of pass 2's callback: the references point at that call's arguments, so it
  // must not be kept for a later line.
  uint32_t             line;
  const BoundedString& sourceLine;
  const Pass2Line&     done;
  const LineCarry&     before;
  BoundedString        opcode, modeCode, operand;
  TrapLine             trapLine;
};

// The opcode that the last line found in the table, for the lines that repeat it.
struct LastFound {
  BoundedString opcode{kOpcodeColumns.count};
  // 0 until a line's opcode has been found, which findOpcodeFaults reads as nothing to repeat.
  uint32_t      line = 0;
};

// A misplaced instruction, a line shifted right, or an opcode that is not in the table.
void findOpcodeFaults(Check& check, const LineSeen& seen, int shift,
                      const std::optional<Trap>& misplaced, LastFound& last) {
  const uint32_t       line           = seen.line;
  const BoundedString& previousOpcode = seen.before.opcodeBits;
  // The three causes exclude each other and go from the most telling to the least. A misplaced or
  // shifted line is reported as that alone, without the unknown opcode that follows from it.
  if (misplaced) {
    forgetLabelFindings(check, line);
    addTraps(check, line, {*misplaced});
  } else if (shift > 0) {
    forgetLabelFindings(check, line);
    const BoundedString key =
        columns(seen.sourceLine, Columns{kOpcodeColumn + shift, kOpcodeWidth});
    add(check, line, kLabelColumn, Text::shifted,
        {number(static_cast<uint64_t>(shift)), shift == 1 ? "" : "s", shown(key),
         number(static_cast<uint64_t>(kOpcodeColumn + shift))});
  } else if (seen.done.errors.unknownOpcode) {
    // The opcode bits carried in from the lines before are what an unknown opcode leaves in place;
    // -1 here means that they cannot be shown as a byte.
    const int repeated = previousOpcode.len == 8 ? byteOfDigits(previousOpcode.bytes) : -1;
    // With no carried bits, a blank in front of them or no earlier opcode found, there is nothing
    // to repeat and the line gives no code.
    if (previousOpcode.len == 0 || previousOpcode.bytes[0] == ' ' || last.line == 0) {
      add(check, line, kOpcodeColumns.first, Text::unknownOpcodeNothing,
          {shown(seen.opcode, true)});
    } else {
      char byte[8];
      // The text is used only if repeated is not negative; otherwise the carried bits are shown in
      // quotes.
      std::snprintf(byte, sizeof byte, "$%02X", repeated);
      add(check, line, kOpcodeColumns.first, Text::unknownOpcodeRepeats,
          {shown(seen.opcode, true), repeated >= 0 ? byte : "'" + shown(previousOpcode, true) + "'",
           number(last.line), shown(last.opcode)});
    }
    explainOpcode(check, line, seen.opcode);
    explainDirective(check, line, seen.sourceLine);
    // A known cause replaces the guesses made just above: the line's warnings and notes go, while
    // its errors and what was said about its bytes stay. It therefore has to run after
    // explainOpcode and explainDirective.
    if (const std::optional<Trap> cause = unknownOpcodeCause(seen.trapLine)) {
      std::erase_if(check.findings, [&](const Finding& f) {
        return f.line == line && f.severity != Severity::error && !isByteLevel(f);
      });
      addTraps(check, line, {*cause});
    }
  }
  // Updated last, so the messages above still name the earlier line. A line with an unknown opcode
  // leaves it alone, and a run of such lines all refer to the same line before them.
  if (!seen.done.errors.unknownOpcode) {
    last.line = line;
    assign(last.opcode, seen.opcode);
  }
}

// A mode code that is none of the fourteen.
void findModeFaults(Check& check, const LineSeen& seen) {
  add(check, seen.line, kModeColumn, Text::unknownMode, {shown(seen.modeCode, true)});
  BoundedString lowered = seen.modeCode;
  // Only letters change, so IMM becomes imm and is suggested, while a code with other faults stays
  // unknown and gets no note.
  for (int i = 0; i < lowered.len; ++i) lowered.bytes[i] = lower(lowered.bytes[i]);
  // Blank is excluded because a mode of blanks has no letters whose case could be wrong.
  if (operandForm(lowered) != OperandForm::unknown && !allBlank(lowered)) {
    add(check, seen.line, kModeColumns.first, Text::modeCase, {shown(lowered, true)});
  }
}

// An operand that names no label, no page-zero byte or no hexadecimal byte, or that is blank
// where the mode reads one; and what a byte operand and a branch come to.
void findOperandFaults(Check& check, const LineSeen& seen, const KeyInTable& inTable) {
  const uint32_t       line      = seen.line;
  const ErrorFlags&    flags     = seen.done.errors;
  const BoundedString& operand   = seen.operand;
  const BoundedString& modeCode  = seen.modeCode;
  const BoundedString& codeSlice = seen.done.codeSlice;
  const OperandForm    form      = operandForm(modeCode);
  if (flags.unknownOperand) {
    add(check, line, kOperandColumns.first, Text::unknownOperand, {shown(operand)});
    // The number of findings before the call shows whether explainOperand found a similar name.
    // The more general notes of the traps are added only if it did not.
    const size_t before = check.findings.size();
    explainOperand(check, line, operand);
    if (check.findings.size() == before) {
      addTraps(check, line, unknownOperandNotes(seen.trapLine, check.known));
    }
  }
  // Carried bits with a known mode: a blank first column where a label is looked up.
  const bool blankOperand = seen.done.operandCarried && !flags.unknownMode;
  // The combined case comes first: with a blank column 18 the wrong page-zero value is not the
  // operand's but was carried over from the line before, and the message must say so. The two
  // cases after it each have one of the faults.
  if (flags.pageZeroMismatch && blankOperand) {
    add(check, line, kOperandColumn, Text::pageZeroBlank,
        {shown(modeCode, true), operandBitsShown(seen.before.operandBits), emitted(codeSlice)});
  } else if (flags.pageZeroMismatch) {
    const BoundedString& bits = seen.done.operandBits;
    const int            low  = bits.len >= 8 ? byteOfDigits(bits.bytes) : -1;
    const int            high = bits.len >= 16 ? byteOfDigits(bits.bytes + 8) : -1;
    // The bits hold the low byte first: 34 and then 12 make 0x12 * 256 + 0x34, shown as $1234.
    const std::string value = low >= 0 && high >= 0 ? hex16(static_cast<unsigned>(high * 256 + low))
                                                    : "'" + shown(bits, true) + "'";
    add(check, line, kOperandColumn, Text::pageZero,
        {"the value of '" + shown(operand) + "'", value, emitted(codeSlice)});
    addTraps(check, line, pageZeroNotes(seen.trapLine, inTable));
  } else if (blankOperand) {
    add(check, line, kOperandColumn, Text::blankOperand,
        {shown(modeCode, true), operandBitsShown(seen.before.operandBits), emitted(codeSlice)});
  }
  if (flags.nonHexOperand) {
    BoundedString shownBits = columns(seen.done.operandBits, Columns{2, 7});
    add(check, line, kOperandColumn, Text::notHex,
        {shown(operand.bytes, kHexByteColumns.count, true), shown(shownBits, true)});
    // The same test as for an unknown operand: the traps' notes fill in only where explainNotHex
    // had nothing to say.
    const size_t before = check.findings.size();
    explainNotHex(check, line, modeCode, operand);
    if (check.findings.size() == before) {
      addTraps(check, line, notHexNotes(seen.trapLine, check.known));
    }
  }
  // Both digits are tested here because explainBranch turns them into a number without asking
  // again.
  if (form == OperandForm::hexByte && isHexDigit(operand.bytes[0]) &&
      isHexDigit(operand.bytes[1])) {
    const HexByteTraps traps = hexByteTraps(seen.trapLine, check.known);
    addTraps(check, line, traps.traps);
    // A trap that has already said where the branch goes sets branchSaid, which keeps the same
    // branch from being explained twice.
    if (isCode(modeCode, "rel") && !traps.branchSaid) explainBranch(check, line, operand);
  }
}

void checkPass2(Check& check) {
  Run&             run     = check.run;
  // Looks a key up as plain text through all loaded rows. The traps take it as a function, so they
  // can ask whether an instruction exists without knowing the table.
  const KeyInTable inTable = [&run](std::string_view key) {
    for (const OpcodeEntry& entry : run.opcodes.slots) {
      if (entry.loaded && entry.key.view() == key) return true;
    }
    return false;
  };
  // Lives across the lines of the pass, since a line with an unknown opcode refers back to an
  // earlier one.
  LastFound last;
  // Runs the real second pass. before is what was carried into the line, which the messages about
  // repeated bits need, because done already holds the line's own result.
  walkPass2(
      run.symbols, run.opcodes, HERE,
      [&](const SourceLine& source, const Pass2Line& done, const LineCarry& before) {
        const uint32_t       line       = source.number;
        const BoundedString& sourceLine = source.padded;
        const LineSeen       seen{
            line,
            sourceLine,
            done,
            before,
            columns(sourceLine, kOpcodeColumns),
            columns(sourceLine, kModeColumns),
            columns(sourceLine, kOperandColumns),
            TrapLine{sourceLine, line <= check.lineAddresses.size() ? check.lineAddresses[line - 1]
                                                                          : uint16_t{0}}
        };
        // Adds up the records a run would write, faulty lines included, so the summary's byte
        // count is that of the bit file and not that of the sizes counted in pass 1.
        check.records += static_cast<uint64_t>(codeBitCount(done.codeSlice));
        const ErrorFlags&         flags = done.errors;
        // An instruction that stands in the wrong columns spoils opcode and mode together. If one
        // of them is right, the line is in its place and the costlier searches are skipped.
        const bool                both  = flags.unknownOpcode && flags.unknownMode;
        const int                 shift = both ? shiftOf(check, sourceLine) : 0;
        const std::optional<Trap> misplaced =
            both && shift == 0 ? misplacedInstruction(seen.trapLine, inTable) : std::nullopt;
        findOpcodeFaults(check, seen, shift, misplaced, last);
        // On a shifted or misplaced line the mode columns hold something else, so a finding about
        // the mode would only repeat the same fault.
        if (flags.unknownMode && shift == 0 && !misplaced) findModeFaults(check, seen);
        findOperandFaults(check, seen, inTable);
      });
}

// ---- Output ---------------------------------------------------------------------------------

std::string counted(uint64_t count, std::string_view one) {
  // Adds the s for any count but 1, so that 0 errors reads right as well.
  return number(count) + " " + std::string(one) + (count == 1 ? "" : "s");
}

CheckReport report(Check& check) {
  // The lines are collected before anything is removed, so the removal below does not depend on
  // the order in which the findings came in.
  std::vector<uint32_t> caused;
  for (const Finding& finding : check.findings) {
    if (isCause(finding)) caused.push_back(finding.line);
  }
  // Drops the warnings and notes of a line whose columns are off because of a tab or line feed.
  // Errors stay because a run would report them too, and byte-level findings stay because they are
  // the cause.
  std::erase_if(check.findings, [&](const Finding& f) {
    return !isByteLevel(f) && f.severity != Severity::error &&
           std::find(caused.begin(), caused.end(), f.line) != caused.end();
  });
  // The sort has to be stable: a note has no link to its error but its place, and it follows it
  // only because both have the same column and were added in that order.
  std::stable_sort(check.findings.begin(), check.findings.end(),
                   [](const Finding& a, const Finding& b) {
                     if (a.line != b.line) return a.line < b.line;
                     if (isCause(a) != isCause(b)) return isCause(a);
                     return a.column < b.column;
                   });
  // Indexed by Severity's values, so the words follow the order of that enumeration.
  static constexpr std::string_view kSeverity[] = {"error", "warning", "note"};
  const std::string                 name        = shownName(host().diskName(kSourceName));
  uint64_t                          warnings    = 0;
  CheckReport                       result;
  for (const Finding& finding : check.findings) {
    result.errors += finding.severity == Severity::error ? 1 : 0;
    warnings += finding.severity == Severity::warning ? 1 : 0;
    // One line a finding in the form that compilers use, name:line:column: severity: message
    // [tag], which editors can jump to.
    result.findings.push_back(
        {finding.line, name + ":" + number(finding.line) + ":" + number(finding.column) + ": " +
                           std::string(kSeverity[static_cast<int>(finding.severity)]) + ": " +
                           finding.message + " [" + std::string(finding.tag) + "]"});
  }
  // The bit file has one record for a bit, so eight make a byte.
  const uint64_t bytes = check.records / 8;
  std::string&   out   = result.summary;
  out = name + ": " + counted(result.errors, "error") + ", " + counted(warnings, "warning") + "; ";
  if (bytes == 0) {
    out += "no code";
  } else {
    // The last address is the start plus the bytes less one: 3 bytes from $0500 end at $0502. No
    // code is handled apart, as it would end before it starts.
    out += counted(bytes, "byte") + " of code from " + hex16(kStartAddress) + " to " +
           hex16(static_cast<unsigned>(kStartAddress + bytes - 1)) +
           (kStartAddress + bytes - 1 > 0xFFFF ? " (the addresses wrap past $FFFF)" : "");
  }
  return result;
}

}  // namespace

// The order is fixed: scanBytes may clear the findings and so goes first, pass 2 needs the labels
// and addresses of pass 1 and the loaded opcode table, and report() sorts what all of them left.
CheckReport checkSource(Run& run) {
  Check check(run);
  scanBytes(check);
  checkPass1(check);
  // Set to the table's name just for the time it is loaded and then back to the source, so that a
  // stop in either names the file being read.
  stopNamesFile(kOpcodeTableName);
  loadOpcodeTable(run.opcodes);
  stopNamesFile(kSourceName);
  checkPass2(check);
  return report(check);
}

int runCheck(Run& run) {
  // Must live until the function returns, so that it covers the whole check and the writing of the
  // findings.
  StopsReported     reported("--check");
  const CheckReport checked = checkSource(run);
  std::string       out;
  // All findings go into one text and out in one write, the summary last, so a failed write is
  // noticed once for the whole output.
  for (const CheckReport::Finding& finding : checked.findings) out += finding.text + "\n";
  out += checked.summary + "\n";
  if (!host().writeOutput(out.data(), out.size())) {
    static constexpr std::string_view kFailed = "assembla --check: cannot write the findings\n";
    host().writeError(kFailed.data(), kFailed.size());
    return kOtherFailure;
  }
  // Only errors change the status: a source with nothing but warnings and notes ends with 0.
  return checked.errors > 0 ? 1 : 0;
}
