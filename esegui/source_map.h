// Each source line's address in the loaded code, from the assembler's own stages.
#pragma once

#include <string>
#include <vector>

struct MappedLine {
  std::string text;          // the line's 33 columns
  int         address = -1;  // where its first byte of code stands; -1: it has none
  int         size    = 0;   // its bytes of code in the bit file
};

struct SourceMap {
  std::vector<MappedLine> lines;
  std::vector<int>        lineAt;  // by address: the line whose code starts there, or -1
};

// Both the source and the opcode table are in the directory: their lines can be known.
bool sourceFilesPresent();
// Walks the source as the assembler does (pass 1, then each line's code as pass 2 makes it)
// and places the lines on code, the bit file's bytes from $0500. False, with problem in words,
// when the lines' code is not what code holds.
bool mapSource(const std::string& code, SourceMap& map, std::string& problem);
