// Pass 2: every line with its code on the framed screen page, in the listing and the bit file.
#include "pass2.h"

#include <cstring>
#include <optional>

#include "bit_file.h"
#include "console.h"
#include "files.h"
#include "opcode_table.h"
#include "operand_encoder.h"
#include "run.h"
#include "source.h"
#include "source_reader.h"

static constexpr uint16_t kUnit = 0x0015;

namespace {

constexpr int kFirstSourceRow = 5;
constexpr int kLowerBorderRow = 23;
constexpr int kFrameColumn    = 36;
constexpr int kCodeColumn     = 38;
constexpr int kPromptRow      = 24;

constexpr int kListingColumns = 60;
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

// The listing line of parts of any length, and its code slice: kept out of translateLine, whose
// usual line then saves fewer registers.
[[gnu::noinline]] void joinListingLine(const BoundedString& sourceLine,
                                       const BoundedString& opcodeBits,
                                       const BoundedString& operandBits, BoundedString& listingLine,
                                       BoundedString& codeSlice) {
  assign(listingLine, sourceLine);  // built in place, cut to its 60 columns
  appendCut(listingLine, kThreeBlanks);
  appendCut(listingLine, opcodeBits);
  appendCut(listingLine, operandBits);
  cutColumns(codeSlice, listingLine, kOpcodeDigitsAt + 1, 24);
}

}  // namespace

void translateLine(Run& run, const BoundedString& sourceLine, BoundedString& listingLine,
                   BoundedString& codeSlice) {
  BoundedString opcodeField(kOpcodeColumns.count), operandField(kOperandColumns.count);
  cutField(opcodeField, sourceLine, kOpcodeColumns);
  cutField(operandField, sourceLine, kOperandColumns);
  encodeOperand(run, opcodeField, operandField);
  searchOpcode(run, opcodeField);
  const BoundedString &opcodeBits = run.opcodeBits, &operandBits = run.operandBits;
  // The usual line: every part at its full length, so each has its columns in advance and
  // the line is a few moves, not four appends that each work out where they stand and what
  // fits.
  if (sourceLine.len == kSourceColumns && opcodeBits.len == 8 && operandBits.len == 16 &&
      listingLine.capacity >= kListingColumns && codeSlice.capacity >= 24) {
    std::memcpy(listingLine.bytes, sourceLine.bytes, kSourceColumns);
    std::memcpy(listingLine.bytes + kSourceColumns, kThreeBlanks.bytes, 3);
    std::memcpy(listingLine.bytes + kOpcodeDigitsAt, opcodeBits.bytes, 8);
    std::memcpy(listingLine.bytes + kOpcodeDigitsAt + 8, operandBits.bytes, 16);
    listingLine.len = kListingColumns;
    std::memcpy(codeSlice.bytes, listingLine.bytes + kOpcodeDigitsAt, 24);
    codeSlice.len = 24;
    return;
  }
  joinListingLine(sourceLine, opcodeBits, operandBits, listingLine, codeSlice);
}

void runPass2(Run& run) {
  Console& console    = run.console;
  int      rowCounter = kFirstSourceRow + 1;

  TextWriter listing;
  createForWriting(listing, kListingName, HERE);
  TextReader source;
  openForReading(source, kSourceName, HERE);

  BoundedString listingLine = filled(kListingColumns, kListingColumns, ' ');
  BoundedString sourceLine(kSourceColumns), codeSlice(24);
  drawPageTop(console, kFirstHeading);
  std::optional<ScreenImage> laterTop;  // drawn at the first page change

  while (!atEnd(source, HERE)) {
    readSourceLine(run, source, sourceLine, kOperandColumns, HERE);
    padSourceLine(sourceLine);
    if (currentRow(console) == kLowerBorderRow) {  // the page holds 18 lines already
      goTo(console, 1, kPromptRow);
      write(console, kPrompt);
      waitForLine(console);
      startLaterPage(console, laterTop);
      rowCounter = kFirstSourceRow + 1;
    }
    write(console, sourceLine);
    translateLine(run, sourceLine, listingLine, codeSlice);
    goTo(console, kCodeColumn, rowCounter - 1);
    writeCodeBits(run, codeSlice);
    writeLine(listing, listingLine, HERE);
    // A padded line puts the OpcodeBits and the OperandBits whole into the CodeSlice: one
    // write shows what the two would.
    if (sourceLine.len == kSourceColumns) {
      write(console, codeSlice);
    } else {
      write(console, run.opcodeBits);
      write(console, run.operandBits);
    }
    goTo(console, 1, rowCounter);
    ++rowCounter;
  }
  close(listing, HERE);
}
