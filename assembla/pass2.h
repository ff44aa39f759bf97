// Pass 2: the framed screen pages, the listing file and the code for the bit file.
#pragma once

struct Run;

inline constexpr char kListingName[] = "a:\\listing.txt";

void runPass2(Run& run);
