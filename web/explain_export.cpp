// The page's entry for the explanation: assembla --explain of some lines, as JSON.
#include <emscripten/emscripten.h>

#include <string>

#include "console.h"
#include "explanation.h"
#include "host.h"
#include "host_web.h"
#include "option_stop.h"
#include "run.h"
#include "way_out.h"

extern "C" {

// Lines first to last (last 0: to the end) as explainSource gives them; standard output gets
// the JSON, the status is 1 when the source has errors. A file that cannot be read ends as
// --explain does.
EMSCRIPTEN_KEEPALIVE void webExplain(int first, int last) {
  setHost(webHost());
  leavePlainly("assembla --explain");
  StopsReported     reported("--explain");
  Run*              run = new Run(theConsole());  // lives to the end of the program
  const Explanation explanation =
      explainSource(*run, static_cast<uint32_t>(first), static_cast<uint32_t>(last));
  const std::string json = explanationJson(explanation);
  host().writeOutput(json.data(), json.size());
  host().endProcess(explanation.errors > 0 ? 1 : 0);
}
}
