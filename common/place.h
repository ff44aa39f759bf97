// The place of a call site, shown in the fatal stop line as UUUU:LLLL.
#pragma once

#include <cstdint>

struct Place {
  uint16_t unit;  // the source file's unit number (see the README's table)
  uint16_t line;  // the call's line in that file
};

// Each .cpp defines kUnit before it uses HERE.
#define HERE (Place{kUnit, static_cast<uint16_t>(__LINE__)})
