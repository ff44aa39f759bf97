// Pass 2: every line with its code on the framed screen page, in the listing and the bit file.
#include "pass2.h"

#include <cstring>
#include <optional>

#include "bit_file.h"
#include "console.h"
#include "files.h"
#include "opcode_table.h"
#include "operand_encoder.h"
#include "passes.h"
#include "run.h"

static constexpr uint16_t kUnit = 0x0015;

namespace {

constexpr int kFirstSourceRow = 5;
constexpr int kLowerBorderRow = 23;
constexpr int kFrameColumn    = 36;
constexpr int kCodeColumn     = 38;
constexpr int kPromptRow      = 24;

constexpr int kListingColumns = 60;
static_assert(kSourceColumns + 3 + 8 + 16 == kListingColumns);
constexpr int kOpcodeDigitsAt = kSourceColumns + 3;  // columns before the opcode's digits

constexpr uint8_t kHorizontal = 196;  // ─
constexpr uint8_t kVertical   = 186;  // ║

const BoundedString kFirstHeading(
    "    CODICE MNEMONICO                           CODICE MACCHINA ");
const BoundedString kLaterHeading("    CODICE MNEMONICO                           CODICE MACCHINA");
const BoundedString kOneBlank(" ");
const BoundedString kColumnWords("label    c.o.    operandi ");
const BoundedString kPrompt("premi invio per continuare");
const BoundedString kThreeBlanks("   ");
const BoundedString kHorizontalLine = filled(kColumns, kColumns, kHorizontal);

void drawPageTop(Console& console, const BoundedString& heading) {
  writeLine(console, heading);
  writeLine(console, kOneBlank);
  writeLine(console, kColumnWords);
  // Each line whole: the cells and the cursor end as one column at a time would leave them.
  goTo(console, 1, 4);
  write(console, kHorizontalLine);
  goTo(console, 1, kLowerBorderRow);
  write(console, kHorizontalLine);
  for (int row = 1; row <= kLowerBorderRow; ++row) {
    goTo(console, kFrameColumn, row);
    write(console, kVertical);
  }
  goTo(console, 1, kFirstSourceRow);
}

// Every later page has the same top: it is drawn once after a clear, and each page after that
// puts the image of it back, which touches only the rows the page before changed, where the
// frame drawn again over a cleared model would be compared again whole.
void startLaterPage(Console& console, std::optional<ScreenImage>& laterTop) {
  if (laterTop) {
    putImage(console, *laterTop);
    return;
  }
  clear(console);
  drawPageTop(console, kLaterHeading);
  laterTop = imageOf(console);
}

}  // namespace

Pass2Line translateLine(const SymbolTable& symbols, const OpcodeTable& opcodes,
                        const SourceLine& line, const LineCarry& before) {
  Pass2Line done;
  assignField<16>(done.operandBits, before.operandBits);
  BoundedString opcodeField(kOpcodeColumns.count), operandField(kOperandColumns.count);
  cutField(opcodeField, line.padded, kOpcodeColumns);
  cutField(operandField, line.padded, kOperandColumns);
  encodeOperand(symbols, opcodeField, operandField, done);
  const BoundedString* bits = findOpcode(opcodes, opcodeField);
  done.errors.unknownOpcode = bits == nullptr;
  assignField<8>(done.opcodeBits, bits != nullptr ? *bits : before.opcodeBits);
  // The listing's parts each have their most columns (33, 3, 8, 16: all 60 of the line), so
  // each is moved whole to where the parts before it end.
  uint8_t*  listing     = done.listing.bytes;
  const int opcodeCount = done.opcodeBits.len, operandCount = done.operandBits.len;
  std::memcpy(listing, line.padded.bytes, kSourceColumns);
  std::memcpy(listing + kSourceColumns, kThreeBlanks.bytes, 3);
  std::memcpy(listing + kOpcodeDigitsAt, done.opcodeBits.bytes, 8);
  std::memcpy(listing + kOpcodeDigitsAt + opcodeCount, done.operandBits.bytes, 16);
  done.listing.len = static_cast<uint8_t>(kOpcodeDigitsAt + opcodeCount + operandCount);
  std::memcpy(done.codeSlice.bytes, listing + kOpcodeDigitsAt, 24);
  done.codeSlice.len = static_cast<uint8_t>(opcodeCount + operandCount);
  return done;
}

void carryOn(LineCarry& carry, const Pass2Line& done) {
  assignField<8>(carry.opcodeBits, done.opcodeBits);
  assignField<16>(carry.operandBits, done.operandBits);
}

// The line's own errors in the summary's flags; most lines have none, tested at once.
static void addErrors(ErrorFlags& summary, const ErrorFlags& line) {
  static_assert(sizeof(ErrorFlags) <= sizeof(uint64_t));
  uint64_t any = 0;
  std::memcpy(&any, &line, sizeof line);
  if (any == 0) return;
  summary.unknownOpcode    = summary.unknownOpcode || line.unknownOpcode;
  summary.unknownMode      = summary.unknownMode || line.unknownMode;
  summary.unknownOperand   = summary.unknownOperand || line.unknownOperand;
  summary.pageZeroMismatch = summary.pageZeroMismatch || line.pageZeroMismatch;
  summary.nonHexOperand    = summary.nonHexOperand || line.nonHexOperand;
}

void runPass2(Run& run) {
  Console& console    = run.console;
  int      rowCounter = kFirstSourceRow + 1;

  TextWriter listing;
  createForWriting(listing, kListingName, HERE);
  SourceWalk source;
  startWalk(source, run.symbols, kOperandColumns, HERE);
  drawPageTop(console, kFirstHeading);
  std::optional<ScreenImage> laterTop;  // drawn at the first page change

  walkPass2(source, run.opcodes, HERE,
            [&](const SourceLine& line, const Pass2Line& done, const LineCarry&) {
              if (currentRow(console) == kLowerBorderRow) {  // the page holds 18 lines already
                goTo(console, 1, kPromptRow);
                write(console, kPrompt);
                waitForLine(console);
                startLaterPage(console, laterTop);
                rowCounter = kFirstSourceRow + 1;
              }
              write(console, line.padded);
              addErrors(run.flags, done.errors);
              goTo(console, kCodeColumn, rowCounter - 1);
              writeCodeBits(run.bitFile, done.codeSlice);
              writeLine(listing, done.listing, HERE);
              write(console, done.codeSlice);
              goTo(console, 1, rowCounter);
              ++rowCounter;
            });
  close(listing, HERE);
}
