#pragma once
// How the in-memory system reads a path: the path forms of the system it is built for.
//
// POSIX: "/" separates names; a path that begins with "/" is absolute.
// Windows: "\" and "/" both separate names (as the Win32 calls take them); a path is absolute
// when it begins with a drive ("C:\") or a share ("\\server\share\"); one that begins with a
// single separator counts from the root of the working directory's drive, and "C:name" from the
// working directory when that lies on C:, else from C:\. Names that differ in letter case only
// name one file (platform::FileNameKey).
//
// A resolved path is the root followed by its names joined with the platform's separator, with
// no "." or ".." levels (".." never goes above the root) and no trailing separator except for a
// root: "/", "/a/b"; "C:\", "C:\a\b", "\\server\share\a".

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace rezerv::testing::mem_path {

inline constexpr char kSeparator = platform::kPathSeparator;

bool IsSeparator(char c);

// A path cut into the root it begins with and the names after it.
struct PathParts {
  enum class Start {
    kRoot,          // root holds the resolved root: "/", "C:\", "\\server\share\"
    kCurrentDrive,  // a single leading separator (Windows): the working directory's drive
    kOnDrive,       // "C:name" (Windows): root holds "C:\"
    kRelative,      // the working directory
    kInvalid,       // a share without its share name ("\\server")
  };
  Start start = Start::kRelative;
  std::string root;
  std::vector<std::string_view> names;  // as written, "." and ".." kept, empty ones dropped
  bool trailing_separator = false;
};
PathParts SplitPath(std::string_view path);

// The length of the root at the start of a resolved path ("/" 1, "C:\" 3).
size_t RootLength(std::string_view resolved);

// The resolved form of path with the working directory current (resolved, with a trailing
// separator); empty for an empty or invalid path.
std::string Resolve(std::string_view path, std::string_view current);

// The folder that holds a resolved path; a root is its own.
std::string ParentOf(std::string_view resolved);

// The prefix of everything inside a resolved folder: "/a" -> "/a/", a root stays as it is.
std::string InsidePrefix(std::string_view resolved);

// The form in which the system tells resolved paths apart (letter case folded on Windows).
std::string KeyOf(std::string_view resolved);

}  // namespace rezerv::testing::mem_path
