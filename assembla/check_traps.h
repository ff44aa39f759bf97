// The traps a run passes without a word, or a check finding that misleads, said as what the
// person did: each a function of one line's columns, what the passes made of it, and the labels.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bounded_string.h"

enum class TrapSeverity { error, warning, note };

struct Trap {
  uint32_t         column;
  TrapSeverity     severity;
  std::string_view tag;
  std::string      message;
};

// A label that a line defined: its eight columns, its line, what it stands for.
struct KnownLabel {
  uint8_t  name[8];
  uint32_t line;
  uint16_t value    = 0;
  bool     constant = false;
};

// The source's labels in the order they are defined, and the first label given each address
// (its index, -1 for none); found by name once a line looks one up, after pass 1.
struct KnownLabels {
  std::vector<KnownLabel>                         labels;
  std::vector<int32_t>                            atAddress = std::vector<int32_t>(65536, -1);
  mutable std::unordered_map<std::string, size_t> byName;  // without trailing blanks
};

// One line as the traps look at it: its 33 columns and the address pass 1 gave it.
struct TrapLine {
  const BoundedString& padded;
  uint16_t             address;
};

// Whether the opcode table has a key (columns 10-17, such as "LDAass  ").
using KeyInTable = std::function<bool(std::string_view key)>;

// An imm or rel line whose columns 18-19 are two hexadecimal digits, so that the run reads them
// without a word: a label's name there, characters in columns 20-25, a branch to no label next
// to one. branchSaid: the traps say where the branch goes, no branch note is wanted.
struct HexByteTraps {
  std::vector<Trap> traps;
  bool              branchSaid = false;
};
HexByteTraps hexByteTraps(const TrapLine& line, const KnownLabels& known);

// Notes for an imm or rel operand that is not two hexadecimal digits and names no label: the
// form of another assembler it is written in (<, >, %, a sign, decimal, LABEL+1) and what to
// write instead.
std::vector<Trap> notHexNotes(const TrapLine& line, const KnownLabels& known);

// Notes for an operand that names no label: a number or an expression written in its place,
// and a label one edit away ("did you mean").
std::vector<Trap> unknownOperandNotes(const TrapLine& line, const KnownLabels& known);

// A note for a page-zero line whose value is not in page zero: the mode of two bytes to use.
std::vector<Trap> pageZeroNotes(const TrapLine& line, const KeyInTable& inTable);

// The one mistake behind a line whose columns 10-17 are not in the table, when it is one of
// these: text after a ';' or '*' in column 10, a constant's number begun left of column 18.
// Its note stands in the place of the check's own notes and warnings for the line.
std::optional<Trap> unknownOpcodeCause(const TrapLine& line);

// An instruction out of its columns beside a label: pushed one or two columns right by a label
// of nine or ten characters, or begun in column 9. The line's one error (tag shifted), for the
// unknown opcode and mode it sets.
std::optional<Trap> misplacedInstruction(const TrapLine& line, const KeyInTable& inTable);
