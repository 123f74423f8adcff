#pragma once
// Tests write paths in the POSIX form; Native() gives the form of the system the test runs on
// (each "/" becomes the separator, so "/data/x" is "\data\x" on Windows, a path on the working
// directory's drive).

#include <string>
#include <string_view>

#include "platform/paths.h"

namespace rezerv::testing {

inline std::string Native(std::string_view posix_path) {
  std::string path(posix_path);
  for (char& c : path) {
    if (c == '/') c = platform::kPathSeparator;
  }
  return path;
}

}  // namespace rezerv::testing
