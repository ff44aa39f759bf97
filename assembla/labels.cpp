// assembla --labels: pass 1 on the source, and every label it defined with its value and why.
#include "labels.h"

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

// Runs the label pass over the source line by line and then prints a table of the labels it
// defined. Each line is described before enterSourceLine takes it, because the reason for a
// label's kind depends on the state of its hash bucket at that moment. The address returned for
// one line feeds the next. Values are looked up only after the last line, and the whole table is
// built in one string and written at once.
static constexpr uint16_t kUnit = 0x0018;

namespace {

struct Label {
  BoundedString name{kLabelColumns.count};
  uint32_t      line = 0;
  std::string   why;
  int16_t       bucket   = 0;
  bool          constant = false;
  std::string   again;  // the lines that define it again
};

// What pass 1 will make of the label of this line, read before it is defined.
Label describe(Run& run, const BoundedString& label, const BoundedString& sourceLine,
               int readLength, uint32_t line) {
  Label described;
  assign(described.name, label);
  described.line                 = line;
  described.bucket               = hashLabel(label);
  const BoundedString head       = nameText(run.symbolTable.buckets[described.bucket].name);
  // A bucket whose head name is a single blank counts as free; any other head is reported as the
  // name that took the bucket.
  const bool          headIsFree = head.len == 1 && head.bytes[0] == ' ';
  const BoundedString columnTen  = columns(sourceLine, kColumnTen, readLength);
  described.constant             = definesConstant(headIsFree, label, columnTen);
  if (headIsFree) {
    described.why = columnTen.len == 0   ? "first in its bucket, the line ends before column 10"
                    : described.constant ? "first in its bucket, column 10 blank"
                                         : "first in its bucket, column 10 not blank";
  } else {
    described.why =
        std::string("bucket taken by '") + shown(head) + "', " +
        (described.constant ? "the name begins with '#'" : "the name does not begin with '#'");
  }
  return described;
}

}  // namespace

int runLabels(Run& run) {
  StopsReported reported("--labels");
  TextReader    reader;
  openForReading(reader, kSourceName, HERE);
  clearSymbolTable(run);
  std::vector<Label>                   labels;
  std::unordered_map<uint64_t, size_t> first;  // a name's bytes: its label
  BoundedString                        sourceLine(kSourceColumns);
  uint32_t                             line     = 0;
  uint16_t                             location = kStartAddress;
  while (!atEnd(reader, HERE)) {
    readLine(reader, sourceLine, HERE);
    ++line;
    const int     readLength = sourceLine.len;
    // Padding goes to a copy: describe needs the line at its read length to tell one that ends
    // before column 10 from one with a blank there.
    BoundedString padded     = sourceLine;
    padSourceLine(padded);  // as pass 1 reads a short line
    BoundedString label(kLabelColumns.count);
    cutField(label, padded, kLabelColumns);
    Label described = describe(run, label, sourceLine, readLength, line);
    // Cleared for each line, so that duplicateLabel below speaks of this line alone.
    run.flags       = ErrorFlags{};
    // The cast wraps the address at 16 bits: $FFFF plus 2 gives $0001.
    location        = static_cast<uint16_t>(location + enterSourceLine(run, sourceLine, location));
    if (run.flags.duplicateLabel) {
      std::string& again = labels[first[labelKey(label)]].again;
      again += (again.empty() ? "" : " ") + std::to_string(line);
    } else if (!definesNothing(label)) {
      // The size before push_back is the index the new label will have, so this must come first.
      first.emplace(labelKey(label), labels.size());
      labels.push_back(std::move(described));
    }
  }
  std::string out;
  for (const Label& label : labels) {
    const auto value = static_cast<uint16_t>(lookupOperand(run, label.name));
    out += std::to_string(label.line) + "\t" + hex16(value) + "\t" +
           (label.constant ? "constant" : "address") + "\t" + label.why + "\t" +
           std::to_string(label.bucket) + "\t'" + shown(label.name, true) + "'\t" +
           (label.again.empty() ? "-" : label.again) + "\n";
  }
  // A failed write turns the result into kOtherFailure, after a message on standard error.
  if (!host().writeOutput(out.data(), out.size())) {
    static constexpr std::string_view kFailed = "assembla --labels: cannot write the list\n";
    host().writeError(kFailed.data(), kFailed.size());
    return kOtherFailure;
  }
  return 0;
}
