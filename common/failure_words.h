// What a stop's code means, in words: the options' messages on standard error name it so.
#pragma once

#include <string_view>

// "the file does not exist" for 2, and so on; "the system failed" for a code without words.
std::string_view failureInWords(int code);
