// Pass 2: the framed screen pages, the listing file and the code for the bit file.
#pragma once

struct Run;

inline constexpr char kListingName[] = "a:\\listing.txt";

// The run's pass 2: every line on the screen, in the listing and the bit file, its errors in
// the summary's flags.
void runPass2(Run& run);
