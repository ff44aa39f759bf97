// assembla --explain: why each line's bits are what they are, as text on standard output.
#pragma once

#include <cstdint>
#include <string_view>

struct Run;

// LINES as one line number or a range "12-20" (first <= last, counted from 1); false for
// anything else. An empty text is every line: first 1, last 0.
bool takeLines(std::string_view lines, uint32_t& first, uint32_t& last);

// Explains the lines first to last (last 0: to the end) that emit code, or the one line named
// alone whatever it emits, and draws nothing, waits for nothing and writes no file. Returns 0,
// or 1 when the source has errors as --check counts them, or 2 when the source has no line
// first; a file that cannot be read ends the program as --check does.
int runExplain(Run& run, uint32_t first, uint32_t last);
