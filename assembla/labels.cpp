// assembla --labels: pass 1 on the source, and every label it defined with its value and why.
#include "labels.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "fatal.h"
#include "host.h"
#include "option_stop.h"
#include "passes.h"
#include "run.h"
#include "shown_text.h"

// Runs the label pass over the source line by line and then prints a table of the labels it
// defined. Each line is described before enterSourceLine takes it, because the reason for a
// label's kind depends on the state of its hash bucket at that moment. The address returned for
// one line feeds the next. Values are looked up only after the last line, and the whole table is
// built in one string and written at once.
static constexpr uint16_t kUnit = 0x0018;

namespace {

// Why a label is a constant or an address, as the list says it.
enum class Why : uint8_t { endsBeforeColumnTen, columnTenBlank, columnTenNotBlank, behindHead };

// A label as the list keeps it until its lines are written: its few facts, not its row, so
// that a list of millions of labels takes little more memory than their symbol table.
struct Label {
  SymbolName name;
  uint32_t   line     = 0;
  int16_t    value    = 0;
  uint8_t    bucket   = 0;
  Why        why      = Why::columnTenBlank;
  bool       constant = false;
};

// What pass 1 made of the label of this line, and why.
Label describe(const SourceLine& line, const LabelDefined& defined) {
  Label               described;
  const BoundedString name = columns(line.padded, kLabelColumns);
  described.name.len       = static_cast<uint8_t>(name.len < 8 ? name.len : 8);
  std::memcpy(described.name.bytes, name.bytes, described.name.len);
  described.line     = line.number;
  described.value    = defined.value;
  described.bucket   = static_cast<uint8_t>(defined.bucket);
  described.constant = defined.constant;
  described.why      = defined.kind != LabelKind::bucketHead ? Why::behindHead
                       : line.read.len < kColumnTen.first    ? Why::endsBeforeColumnTen
                       : defined.constant                    ? Why::columnTenBlank
                                                             : Why::columnTenNotBlank;
  return described;
}

std::string whyInWords(const Label& label, const SymbolName& head) {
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
  return std::string("bucket taken by '") + shown(nameText(head)) + "', " +
         (label.constant ? "the name begins with '#'" : "the name does not begin with '#'");
}

// The list goes out in pieces of about this size, never held whole.
constexpr size_t kPieceBytes = 64 * 1024;

}  // namespace

int runLabels(Run& run) {
  StopsReported      reported("--labels");
  std::vector<Label> labels;
  // The lines that define a name again, by its first definition's line; the buckets' heads,
  // which never change once set.
  std::unordered_map<uint32_t, std::string> again;
  std::vector<SymbolName>                   heads(kBuckets);
  walkPass1(run.symbols, HERE, [&](const SourceLine& line, const Pass1Line& done) {
    const LabelDefined& defined = done.label;
    if (defined.kind == LabelKind::duplicate) {
      std::string& lines = again[defined.firstLine];
      lines += (lines.empty() ? "" : " ") + std::to_string(line.number);
    } else if (defined.kind != LabelKind::none) {
      heads[static_cast<size_t>(defined.bucket)] = defined.head;
      labels.push_back(describe(line, defined));
    }
  });
  std::string out;
  for (size_t i = 0; i < labels.size(); ++i) {
    const Label&  label = labels[i];
    BoundedString name(kLabelColumns.count);
    std::memcpy(name.bytes, label.name.bytes, label.name.len);
    name.len         = label.name.len;
    const auto lines = again.empty() ? again.end() : again.find(label.line);
    out += std::to_string(label.line) + "\t" + hex16(static_cast<uint16_t>(label.value)) + "\t" +
           (label.constant ? "constant" : "address") + "\t" +
           whyInWords(label, heads[label.bucket]) + "\t" + std::to_string(label.bucket) + "\t'" +
           shown(name, true) + "'\t" + (lines == again.end() ? "-" : lines->second) + "\n";
    if (out.size() < kPieceBytes && i + 1 < labels.size()) continue;
    if (!host().writeOutput(out.data(), out.size())) {
      static constexpr std::string_view kFailed = "assembla --labels: cannot write the list\n";
      host().writeError(kFailed.data(), kFailed.size());
      return kOtherFailure;
    }
    out.clear();
  }
  return 0;
}
