#pragma once
// Path conventions of the platform. Paths are built by plain concatenation; folder settings end
// with the separator.

#include <string>
#include <string_view>

namespace rezerv::platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr std::string_view kArchiverName = "rar.exe";
// Whether two file names that differ only in letter case name two files.
inline constexpr bool kCaseSensitiveNames = false;
#else
inline constexpr char kPathSeparator = '/';
inline constexpr std::string_view kArchiverName = "rar";
inline constexpr bool kCaseSensitiveNames = true;
#endif

// "name" + separator: the form of every folder setting ("Daily/").
std::string WithSeparator(std::string_view name);

// True when the text ends with the separator.
bool EndsWithSeparator(std::string_view path);

// The folder part of a file path, with its trailing separator ("/opt/rezerv/rezerv" ->
// "/opt/rezerv/").
std::string FolderOf(std::string_view file_path);

}  // namespace rezerv::platform
