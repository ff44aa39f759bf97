// assembla --check: every faulty line of the source named, in the form compilers use.
#pragma once

struct Run;

// Reads the source and the opcode table through the run's own stages, line by line, but draws
// nothing, waits for nothing and writes no file: one line per finding and a summary line go to
// standard output. Returns 0 when no line sets an error flag, 1 when one does. A file that
// cannot be read ends the program with the run's code and a message on standard error.
int runCheck(Run& run);
