#pragma once
// Tests write paths in the POSIX form; Native() gives the form of the system the test runs on
// (each "/" becomes the separator, so "/data/x" is "\data\x" on Windows, a path on the working
// directory's drive). NativeAbsolute() gives the resolved form MemSystem names files by.

#include <string>
#include <string_view>

#include "platform/paths.h"

namespace rezerv::testing {

// The file name of the built program on the system the test runs on.
#ifdef _WIN32
inline constexpr char kProgramFileName[] = "rezerv.exe";
#else
inline constexpr char kProgramFileName[] = "rezerv";
#endif

inline std::string Native(std::string_view posix_path) {
  std::string path(posix_path);
  for (char& c : path) {
    if (c == '/') c = platform::kPathSeparator;
  }
  return path;
}

// Native(posix_path) of an absolute path, on the drive of MemSystem's working directory on
// Windows: "/data/x" is "C:\data\x" there, the path itself on POSIX.
inline std::string NativeAbsolute(std::string_view posix_path) {
#ifdef _WIN32
  return "C:" + Native(posix_path);
#else
  return Native(posix_path);
#endif
}

// The root that holds an absolute path, in the folder picker's form: "/" on POSIX, the drive's
// "C:\" on Windows.
inline std::string RootOf(std::string_view absolute_path) {
  std::string folder = platform::NormalFolder(absolute_path);
  for (std::string up = platform::ParentFolder(folder); up != folder;
       up = platform::ParentFolder(folder)) {
    folder = up;
  }
  return folder;
}

}  // namespace rezerv::testing
