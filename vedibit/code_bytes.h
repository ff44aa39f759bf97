// vedibit --bytes: the code that the bit file holds, as raw bytes on standard output.
#pragma once

#include <cstddef>

// Eight records to a byte, the first the most significant bit. Refuses a terminal as
// standard output (2), and a bit file with a record other than 0 and 1 or a count of records
// that is not a multiple of 8 (1), writing nothing then; a file that cannot be read ends with
// the viewer's code. Returns the exit status; messages go to standard error.
int writeCodeBytes();
// The stack that the viewer or --bytes needs at most: --bytes reads in 64 KiB pieces on it.
inline constexpr size_t kViewerStackBytes = 128 * 1024;
