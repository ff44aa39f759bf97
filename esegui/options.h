// esegui's options for scripts, on standard output: --trace, --end and --raw.
#pragma once

#include <cstdint>
#include <string>

#include "machine.h"

// One line an instruction to the stop, then the stop; returns the stop's status.
int writeTrace(Session& session);
// The stop, the final registers, flags, instructions and cycles, and the bytes that changed.
int writeEnd(Session& session);
// A raw memory image of image.size() bytes at load, run from start until PC stays on one
// instruction (or an undocumented opcode, or the limit), then where it stopped.
int runRawImage(const std::string& image, uint16_t load, uint16_t start);
