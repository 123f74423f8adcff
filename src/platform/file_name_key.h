#pragma once
// The form in which the file system tells file names apart.

#include <string>
#include <string_view>

namespace rezerv::platform {

// A name (or a path) in the form in which the file system compares names: two names name one
// file exactly when their keys are equal. POSIX: the name itself (names are case-sensitive).
// Windows: every character upper-cased one for one as the file systems compare names (the
// invariant upper-casing of each UTF-16 unit), so "Фото" and "ФОТО" have one key.
#ifdef _WIN32
std::string FileNameKey(std::string_view name);
#else
inline std::string FileNameKey(std::string_view name) { return std::string(name); }
#endif

}  // namespace rezerv::platform
