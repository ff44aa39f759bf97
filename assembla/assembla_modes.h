// assembla's modes, started one way by the terminal's main and by the page's entry point.
#pragma once

#include <cstdint>

// The modes in the order of the options' list: the run at its screen, --check, --labels,
// --explain.
enum class AssemblaMode { run = -1, check = 0, labels = 1, explain = 2 };

// The mode to its end: an option's mode ends the process with its status, the run as every
// host ends it. The option's mode has left the screen alone already (leavePlainly). first and
// last: the lines --explain explains (0: every line).
[[noreturn]] void startAssembla(AssemblaMode mode, uint32_t first = 0, uint32_t last = 0);
