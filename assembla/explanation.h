// Why a line's bits are what they are: the explanation of each line as a value, which the text
// of assembla --explain and the page's panel both draw.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Run;

// What a group of bits stands for; the page colours the groups by it.
enum class BitsKind {
  operation,     // aaa, or the part of a whole-byte instruction that chooses it
  mode,          // bbb
  group,         // cc, or the column of a whole-byte instruction
  flag,          // a branch's xx
  value,         // a branch's y
  branchMark,    // a branch's 10000
  lowByte,       // an address's or page zero's byte, or the byte of imm
  highByte,      // an address's high byte
  displacement,  // a branch's byte
  other,         // bits that are no byte: an error text, blanks
};

struct BitGroup {
  BitsKind    kind = BitsKind::other;
  std::string name;     // "aaa", "low byte"
  std::string bits;     // the digits as the run has them
  std::string meaning;  // "STA: M := A, store A"
};

// A byte of the line's code where it lands in memory.
struct MemoryByte {
  uint16_t    address = 0;
  std::string bits;  // eight digits
  int         value = -1;
};

struct BranchArithmetic {
  bool        present      = false;
  int         from         = 0;  // the line's address; the displacement counts from from + 2
  int         target       = 0;  // from + 2 + displacement, wrapped to 16 bits
  int         displacement = 0;  // -128..+127, or beyond for a label out of reach
  bool        inReach      = true;
  std::string sum;         // "$050C - ($0514 + 2) = -10"
  std::string complement;  // "-10 as two's complement 11110110 = F6"
  std::string landing;     // "$050C is the first byte of line 12, CICLO", or the nearest labels
};

struct LineExplanation {
  uint32_t    line = 0;
  std::string file;    // as --check names it
  std::string source;  // the line as written, trailing blanks dropped
  uint16_t    address   = 0;
  int         size      = 0;  // the bytes pass 1 counted
  bool        emitsCode = false;
  std::string digits;  // the opcode and operand digits as the screen and the listing show them
  std::vector<MemoryByte>  bytes;         // what the bit file holds for the line, in memory order
  std::vector<BitGroup>    opcode;        // the opcode byte's fields
  std::vector<std::string> opcodeNotes;   // the byte's form, the table against the 6502
  std::vector<BitGroup>    operand;       // the operand's bytes
  std::vector<std::string> operandNotes;  // where the value comes from, the byte order
  BranchArithmetic         branch;
  uint64_t                 firstRecord = 0;  // counted from 1; 0 when the line writes none
  uint64_t                 lastRecord  = 0;
  std::string              records;    // where vedibit shows them
  std::vector<std::string> lineNotes;  // the label the line defines, the size against the code
  std::vector<std::string> findings;   // as --check writes them
};

// What the whole source holds beside the lines explained.
struct SourceExplained {
  uint32_t sourceLines = 0;  // how many lines the source has
  uint64_t errors      = 0;  // as --check counts them
};

struct Explanation : SourceExplained {
  std::vector<LineExplanation> lines;
};

// The lines from first to last (counted from 1; last 0: to the end) that emit code, and the
// one line first when first equals last, whether it emits code or not, each handed to each
// in order. Reads the source and the opcode table as a run does; a file that cannot be read
// is a fatal stop.
SourceExplained explainLines(Run& run, uint32_t first, uint32_t last,
                             const std::function<void(const LineExplanation&)>& each);
// The same lines, kept.
Explanation explainSource(Run& run, uint32_t first, uint32_t last);

// The text of assembla --explain for one line, 80 columns at most, each line ending in "\n".
std::string explanationText(const LineExplanation& line);
// The same value as JSON, for the page.
std::string explanationJson(const Explanation& explanation);
