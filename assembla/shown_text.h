// Source bytes and numbers as the options' findings and lists show them to a person.
#pragma once

#include <cstdint>
#include <string>

#include "bounded_string.h"
#include "shown_name.h"  // a file name as the findings show it

// Trailing blanks dropped unless kept, code page 437 as UTF-8, control bytes as escapes.
std::string shown(const uint8_t* bytes, int count, bool keepTrailingBlanks = false);
std::string shown(const BoundedString& text, bool keepTrailingBlanks = false);
// "$0514"
std::string hex16(unsigned value);
// "EE"
std::string hex8(unsigned value);
