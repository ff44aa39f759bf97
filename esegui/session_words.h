// The session in words, as the screen and the page both show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "machine.h"

// "0513 RORacc  2 cycles  read -  wrote 00F2=5F", or "-" before the first instruction.
std::string lastInWords(const Session& session);
// "ended (status 0): the final RTS at $051B; 61 instructions, 188 cycles"; without the cycles
// when the whole is longer than width.
std::string endedInWords(const Session& session, size_t width = std::string::npos);
// '*' for a byte the last instruction wrote, '+' for one that differs from the start, else ' '.
char byteMark(const Session& session, uint16_t address);
