// How --check and --labels end on a file they cannot read: the failure in words, the code.
#pragma once

#include <string_view>

// The file that a stop names from now on: one of the fixed "a:\name" names.
void stopNamesFile(std::string_view fixedName);

// While one lives, a fatal stop writes "assembla OPTION: cannot read FILE: WORDS (status N)"
// on standard error and ends the process with N, the run's code; the screen is never touched.
struct StopsReported {
  explicit StopsReported(std::string_view option);
  ~StopsReported();
  StopsReported(const StopsReported&)            = delete;
  StopsReported& operator=(const StopsReported&) = delete;
};
