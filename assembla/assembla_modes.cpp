// assembla's modes: the option modes on a run of their own, else the run at its screen.
#include "assembla_modes.h"

#include "check.h"
#include "explain.h"
#include "host.h"
#include "labels.h"
#include "run.h"

void startAssembla(AssemblaMode mode, uint32_t first, uint32_t last) {
  if (mode != AssemblaMode::run) {
    Run* run = new Run(theConsole());  // lives to the end of the process
    host().endProcess(mode == AssemblaMode::check    ? runCheck(*run)
                      : mode == AssemblaMode::labels ? runLabels(*run)
                                                     : runExplain(*run, first, last));
  }
  runAssemblerProgram();
}
