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
// Whether the archiver's error log is named to it by its full path. rar.exe puts a bare name into
// its working directory, the program folder.
inline constexpr bool kArchiverLogByFullPath = false;
#else
inline constexpr char kPathSeparator = '/';
inline constexpr std::string_view kArchiverName = "rar";
inline constexpr bool kCaseSensitiveNames = true;
// The Linux rar puts a bare -ilog name into $HOME (into /etc without HOME), not into its
// working directory.
inline constexpr bool kArchiverLogByFullPath = true;
#endif

// "name" + separator: the form of every folder setting ("Daily/").
std::string WithSeparator(std::string_view name);

// True when the text ends with the separator.
bool EndsWithSeparator(std::string_view path);

// The names of the temporary files that atomic writes, copies and renames make beside their
// target: the target's name, kTemporaryMark and 16 lowercase hexadecimal digits
// ("Backup.cfg.tmp-0123456789abcdef"). A process that dies in between leaves one behind.
inline constexpr std::string_view kTemporaryMark = ".tmp-";
inline constexpr size_t kTemporaryDigits = 16;
bool IsTemporaryFileName(std::string_view name);

// The folder part of a file path, with its trailing separator ("/opt/rezerv/rezerv" ->
// "/opt/rezerv/").
std::string FolderOf(std::string_view file_path);

// True for a path that does not depend on the working directory: "/..." on POSIX; "X:\...",
// "\\server\..." or "\..." on Windows.
bool IsAbsolutePath(std::string_view path);

// Where a folder setting lies on disk when the working directory is folder (which ends with the
// separator): path itself when it is absolute, else folder + path.
std::string UnderFolder(std::string_view folder, std::string_view path);

// A folder in the form the folder picker holds it: an absolute path with single separators, no
// "." or ".." levels (".." goes up one level, never above the root) and no trailing separator,
// except for a root ("/"). Paths that are not absolute come back unchanged.
std::string NormalFolder(std::string_view path);

// The folder that holds a folder of that form ("/data/x" -> "/data", "/data" -> "/"); a root is
// its own parent.
std::string ParentFolder(std::string_view folder);

// A folder of that form followed by one separator ("/data" -> "/data/"; the root stays "/").
std::string FolderWithSeparator(std::string_view folder);

}  // namespace rezerv::platform
