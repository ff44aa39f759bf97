// assembla --labels: pass 1 on the source, and every label it defined with its value and why.
#include "labels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "fatal.h"
#include "files.h"
#include "host.h"
#include "option_stop.h"
#include "run.h"
#include "shown_text.h"
#include "source.h"
#include "source_format.h"
#include "symbol_table.h"

static constexpr uint16_t kUnit = 0x0018;

namespace {

// Why a label is a constant or an address, as the list says it.
enum class Why : uint8_t { endsBeforeColumnTen, columnTenBlank, columnTenNotBlank, behindHead };

// A label as the list keeps it until its lines are written: its few facts, not its row, so
// that a list of millions of labels takes little more memory than their symbol table.
struct Label {
  uint64_t name       = 0;  // the eight columns (labelKey)
  uint32_t line       = 0;
  uint8_t  nameLength = 0, bucket = 0;
  Why      why      = Why::columnTenBlank;
  bool     constant = false;
};

BoundedString nameOf(const Label& label) {
  BoundedString name(kLabelColumns.count);
  std::memcpy(name.bytes, &label.name, label.nameLength);
  name.len = label.nameLength;
  return name;
}

// What pass 1 will make of the label of this line, read before it is defined.
Label describe(Run& run, const BoundedString& label, const BoundedString& sourceLine,
               int readLength, uint32_t line) {
  Label described;
  described.name                 = labelKey(label);
  described.nameLength           = static_cast<uint8_t>(std::min<int>(label.len, 8));
  described.line                 = line;
  described.bucket               = static_cast<uint8_t>(hashLabel(label));
  const BoundedString head       = nameText(run.symbolTable.buckets[described.bucket].name);
  const bool          headIsFree = head.len == 1 && head.bytes[0] == ' ';
  const BoundedString columnTen  = columns(sourceLine, kColumnTen, readLength);
  described.constant             = definesConstant(headIsFree, label, columnTen);
  described.why                  = !headIsFree          ? Why::behindHead
                                   : columnTen.len == 0 ? Why::endsBeforeColumnTen
                                   : described.constant ? Why::columnTenBlank
                                                        : Why::columnTenNotBlank;
  return described;
}

// The head of a bucket is its first label, which stays: named as it was when the label came.
std::string whyInWords(Run& run, const Label& label) {
  switch (label.why) {
    case Why::endsBeforeColumnTen:
      return "first in its bucket, the line ends before column 10";
    case Why::columnTenBlank:
      return "first in its bucket, column 10 blank";
    case Why::columnTenNotBlank:
      return "first in its bucket, column 10 not blank";
    case Why::behindHead:
      break;
  }
  return std::string("bucket taken by '") +
         shown(nameText(run.symbolTable.buckets[label.bucket].name)) + "', " +
         (label.constant ? "the name begins with '#'" : "the name does not begin with '#'");
}

// The list goes out in pieces of about this size, never held whole.
constexpr size_t kPieceBytes = 64 * 1024;

}  // namespace

int runLabels(Run& run) {
  StopsReported reported("--labels");
  TextReader    reader;
  openForReading(reader, kSourceName, HERE);
  clearSymbolTable(run);
  std::vector<Label>                        labels;
  std::unordered_map<uint64_t, std::string> again;  // a defined name's key: the lines again
  BoundedString                             sourceLine(kSourceColumns);
  uint32_t                                  line     = 0;
  uint16_t                                  location = kStartAddress;
  while (!atEnd(reader, HERE)) {
    readLine(reader, sourceLine, HERE);
    ++line;
    const int     readLength = sourceLine.len;
    BoundedString padded     = sourceLine;
    padSourceLine(padded);  // as pass 1 reads a short line
    BoundedString label(kLabelColumns.count);
    cutField(label, padded, kLabelColumns);
    const Label described = describe(run, label, sourceLine, readLength, line);
    run.flags             = ErrorFlags{};
    location = static_cast<uint16_t>(location + enterSourceLine(run, sourceLine, location));
    if (run.flags.duplicateLabel) {
      std::string& lines = again[labelKey(label)];
      lines += (lines.empty() ? "" : " ") + std::to_string(line);
    } else if (!definesNothing(label)) {
      labels.push_back(described);
    }
  }
  std::string out;
  for (size_t i = 0; i < labels.size(); ++i) {
    const Label&        label = labels[i];
    const BoundedString name  = nameOf(label);
    const auto          value = static_cast<uint16_t>(lookupOperand(run, name));
    const auto          lines = again.empty() ? again.end() : again.find(label.name);
    out += std::to_string(label.line) + "\t" + hex16(value) + "\t" +
           (label.constant ? "constant" : "address") + "\t" + whyInWords(run, label) + "\t" +
           std::to_string(label.bucket) + "\t'" + shown(name, true) + "'\t" +
           (lines == again.end() ? "-" : lines->second) + "\n";
    if ((out.size() >= kPieceBytes || i + 1 == labels.size()) &&
        !host().writeOutput(out.data(), out.size())) {
      static constexpr std::string_view kFailed = "assembla --labels: cannot write the list\n";
      host().writeError(kFailed.data(), kFailed.size());
      return kOtherFailure;
    }
    if (out.size() >= kPieceBytes) out.clear();
  }
  return 0;
}
