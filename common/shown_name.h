// A name that a person gave (a file, an argument) as the options' messages show it.
#pragma once

#include <string>
#include <string_view>

// The name with every byte that a terminal could act on written as "\x1B": the control bytes,
// DEL, the C1 controls and bytes that begin no UTF-8 character; other UTF-8 text stays.
std::string shownName(std::string_view name);
