// assembla --labels: every label of the source, its value and why, one a line.
#pragma once

struct Run;

// Runs pass 1 on the source and writes one line per label to standard output, in definition
// order, fields split by tabs: the line of its definition, its value ("$0514"), "address" or
// "constant", why, its bucket, its name in quotes with its blanks, and the lines that define
// it again ("-" for none). Draws nothing, writes no file, reads no opcode table. Returns 0; a
// source that cannot be read ends the program with the run's code and a message on standard
// error.
int runLabels(Run& run);
