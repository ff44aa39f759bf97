// The code a bit file holds, as bytes: its records checked whole and packed eight to a byte.
#pragma once

#include <string>
#include <string_view>

#include "host.h"

// A whole file by its fixed name, opened with access: 0, or the failure's code.
int readWholeFile(std::string_view fixedName, FileAccess access, std::string& bytes);

// The code of a bit file's bytes, eight records to a byte, the first the most significant bit.
// Empty when the records are not all 0 and 1 or not a whole number of bytes: problem then
// says which record, in words, after the file's name.
bool packRecords(std::string_view fileName, const std::string& fileBytes, std::string& code,
                 std::string& problem);
