// assembla --explain: the explanation of the lines asked for, drawn as text.
#include "explain.h"

#include <charconv>
#include <string>

#include "explanation.h"
#include "host.h"
#include "option_stop.h"
#include "shown_name.h"
#include "source.h"

namespace {

// from_chars must use up the whole text, so "12x", an empty text, a sign and a number beyond 32
// bits fail; 0 fails too, since lines count from 1.
bool number(std::string_view text, uint32_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value > 0;
}

// A threshold, not a cap: the block that crosses it is added whole before the buffer goes out.
constexpr size_t kBuffered = 64 * 1024;

bool written(const std::string& text) {
  if (host().writeOutput(text.data(), text.size())) return true;
  static constexpr std::string_view kFailed = "assembla --explain: cannot write the explanation\n";
  host().writeError(kFailed.data(), kFailed.size());
  return false;
}

}  // namespace

// "12-20" is cut at its first dash into 12 and 20; "12-" fails on its empty second half. After
// false, first and last may already be changed.
bool takeLines(std::string_view lines, uint32_t& first, uint32_t& last) {
  first = 1;
  last  = 0;
  if (lines.empty()) return true;
  const size_t dash = lines.find('-');
  if (dash == std::string_view::npos) {
    if (!number(lines, first)) return false;
    last = first;
    return true;
  }
  return number(lines.substr(0, dash), first) && number(lines.substr(dash + 1), last) &&
         first <= last;
}

int runExplain(Run& run, uint32_t first, uint32_t last) {
  StopsReported reported("--explain");
  std::string   out;
  bool          any = false, failed = false;
  // The blocks go out as they come, a buffer at a time: a long source is never held whole.
  const SourceExplained whole = explainLines(run, first, last, [&](const LineExplanation& line) {
    out += (any ? "\n" : "") + explanationText(line);
    any = true;
    if (out.size() >= kBuffered && !failed) {
      failed = !written(out);
      out.clear();
    }
  });
  // The count of lines is known only after the walk, so a first line past the end is found here,
  // before anything is said about code.
  if (first > whole.sourceLines) {
    const std::string message = "assembla --explain: " + shownName(host().diskName(kSourceName)) +
                                " has no line " + std::to_string(first) + ", it has " +
                                std::to_string(whole.sourceLines) +
                                (whole.sourceLines == 1 ? " line\n" : " lines\n");
    host().writeError(message.data(), message.size());
    return 2;
  }
  // Reached when the range exists but none of its lines gave a block.
  if (!any) {
    out = "no line from " + std::to_string(first) +
          (last == 0 ? " on" : " to " + std::to_string(last)) + " emits code\n";
  }
  // A failed write outranks the source's errors in the exit code.
  if (failed || !written(out)) return kOtherFailure;
  return whole.errors > 0 ? 1 : 0;
}
