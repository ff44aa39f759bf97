// assembla --check: every faulty line of the source named, in the form compilers use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Run;

// What the check finds: each finding as --check writes it, without its line end, with the line
// it names, in the order written; the summary line; the number of errors.
struct CheckReport {
  struct Finding {
    uint32_t    line;
    std::string text;
  };
  std::vector<Finding> findings;
  std::string          summary;
  uint64_t             errors = 0;
};

// Reads the source and the opcode table through the run's own stages, line by line, but draws
// nothing, waits for nothing and writes no file. A file that cannot be read is a fatal stop,
// which the caller reports.
CheckReport checkSource(Run& run);

// The findings and the summary on standard output. Returns 0 when no line sets an error flag,
// 1 when one does. A file that cannot be read ends the program with the run's code and a
// message on standard error.
int runCheck(Run& run);
