#pragma once
// std::filesystem paths from and to the program's UTF-8 texts. On Windows a path made from a
// narrow string is read in the ANSI code page, which loses Cyrillic names on a system of another
// code page; these go through the wide form there. On POSIX the bytes are the name.

#include <filesystem>
#include <string>

#include "platform/wide_text.h"

namespace rezerv::testing {

inline std::filesystem::path PathOf(const std::string& utf8) {
#ifdef _WIN32
  return std::filesystem::path(platform::Utf8ToWide(utf8));
#else
  return std::filesystem::path(utf8);
#endif
}

inline std::string Utf8Of(const std::filesystem::path& path) {
#ifdef _WIN32
  return platform::WideToUtf8(path.wstring());
#else
  return path.string();
#endif
}

}  // namespace rezerv::testing
