// vedibit's modes: the code's bytes to standard output, else the viewer at its screen.
#include "vedibit_modes.h"

#include "code_bytes.h"
#include "host.h"
#include "viewer.h"

void startVedibit(VedibitMode mode) {
  if (mode == VedibitMode::bytes) host().endProcess(writeCodeBytes());
  runViewerProgram();
}
