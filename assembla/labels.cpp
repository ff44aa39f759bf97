// assembla --labels: pass 1 on the source, and every label it defined with its value and why.
#include "labels.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "fatal.h"
#include "host.h"
#include "option_stop.h"
#include "passes.h"
#include "run.h"
#include "shown_text.h"

static constexpr uint16_t kUnit = 0x0018;

namespace {

struct Label {
  BoundedString name{kLabelColumns.count};
  uint32_t      line  = 0;
  int16_t       value = 0;
  std::string   why;
  int16_t       bucket   = 0;
  bool          constant = false;
  std::string   again;  // the lines that define it again
};

// What pass 1 made of the label of this line, and why.
Label describe(const SourceLine& line, const LabelDefined& defined) {
  Label described;
  cutField(described.name, line.padded, kLabelColumns);
  described.line     = line.number;
  described.value    = defined.value;
  described.bucket   = defined.bucket;
  described.constant = defined.constant;
  if (defined.kind == LabelKind::bucketHead) {
    described.why = line.read.len < kColumnTen.first
                        ? "first in its bucket, the line ends before column 10"
                    : defined.constant ? "first in its bucket, column 10 blank"
                                       : "first in its bucket, column 10 not blank";
  } else {
    described.why =
        std::string("bucket taken by '") + shown(nameText(defined.head)) + "', " +
        (defined.constant ? "the name begins with '#'" : "the name does not begin with '#'");
  }
  return described;
}

}  // namespace

int runLabels(Run& run) {
  StopsReported                        reported("--labels");
  std::vector<Label>                   labels;
  std::unordered_map<uint32_t, size_t> definedAt;  // a definition's line: its label
  walkPass1(run.symbols, HERE, [&](const SourceLine& line, const Pass1Line& done) {
    const LabelDefined& defined = done.label;
    if (defined.kind == LabelKind::duplicate) {
      std::string& again = labels[definedAt[defined.firstLine]].again;
      again += (again.empty() ? "" : " ") + std::to_string(line.number);
    } else if (defined.kind != LabelKind::none) {
      definedAt.emplace(line.number, labels.size());
      labels.push_back(describe(line, defined));
    }
  });
  std::string out;
  for (const Label& label : labels) {
    out += std::to_string(label.line) + "\t" + hex16(static_cast<uint16_t>(label.value)) + "\t" +
           (label.constant ? "constant" : "address") + "\t" + label.why + "\t" +
           std::to_string(label.bucket) + "\t'" + shown(label.name, true) + "'\t" +
           (label.again.empty() ? "-" : label.again) + "\n";
  }
  if (!host().writeOutput(out.data(), out.size())) {
    static constexpr std::string_view kFailed = "assembla --labels: cannot write the list\n";
    host().writeError(kFailed.data(), kFailed.size());
    return kOtherFailure;
  }
  return 0;
}
