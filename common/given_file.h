// The host with one fixed name read from a file the user named: --check FILE, --labels FILE.
#pragma once

#include <string_view>

#include "host.h"

// A host that opens fixedName from path, exactly as given (no letter case changed, any
// directory), and names it path in diskName; every other call goes to inner. It lives to the
// end of the process.
Host& hostWithGivenFile(Host& inner, std::string_view fixedName, std::string_view path);
