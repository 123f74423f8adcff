#pragma once
// Path conventions of the platform. Paths are built by plain concatenation; folder settings end
// with the separator.

#include <cstddef>
#include <cstdint>
#include <optional>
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
// Whether the archiver gets a password on its standard input ("-p" alone) rather than in its
// command line. Other users cannot read a Windows process's command line.
inline constexpr bool kPasswordOnStandardInput = false;
// Whether the archiver stores each file's owner and group (-ow).
inline constexpr bool kArchiverStoresOwners = false;
#else
inline constexpr char kPathSeparator = '/';
inline constexpr std::string_view kArchiverName = "rar";
inline constexpr bool kCaseSensitiveNames = true;
// The Linux rar puts a bare -ilog name into $HOME (into /etc without HOME), not into its
// working directory.
inline constexpr bool kArchiverLogByFullPath = true;
// Every local user can read a process's command line (/proc/<pid>/cmdline).
inline constexpr bool kPasswordOnStandardInput = true;
inline constexpr bool kArchiverStoresOwners = true;
#endif

// The longest file name (one part of a path) that the file systems take: 255 bytes of UTF-8 on
// POSIX (ext4, XFS; FAT, exFAT and NTFS count 255 UTF-16 units, which no UTF-8 name of 255
// bytes passes), 255 UTF-16 units on Windows.
inline constexpr size_t kMaxFileNameLength = 255;
// The length of a UTF-8 file name in the units of kMaxFileNameLength.
size_t FileNameLength(std::string_view name);

// Whether a character separates the levels of a path where the system reads it: the separator,
// and on Windows "/" too, which the Windows API takes for "\". Texts typed or stored with "/"
// are split by it; the paths this program builds use kPathSeparator alone.
constexpr bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == kPathSeparator || c == '/';
#else
  return c == kPathSeparator;
#endif
}

// The position of the first character at or after from for which IsPathSeparator holds, or
// std::string_view::npos.
size_t FindPathSeparator(std::string_view path, size_t from = 0);

// "name" + separator: the form of every folder setting ("Daily/").
std::string WithSeparator(std::string_view name);

// True when the text ends with the separator.
bool EndsWithSeparator(std::string_view path);

// The names of the temporary files that atomic writes, copies and renames make beside their
// target: the target's name, kTemporaryMark, the mark of the program folder whose process made
// it (kOwnerDigits lowercase hexadecimal digits), "-" and kTemporaryDigits lowercase hexadecimal
// digits ("Backup.cfg.tmp-1a2b3c4d-0123456789abcdef"). A process that dies in between leaves one
// behind; the mark tells whose it is when several program folders share a copy folder.
inline constexpr std::string_view kTemporaryMark = ".tmp-";
inline constexpr size_t kOwnerDigits = 8;
inline constexpr size_t kTemporaryDigits = 16;
// How many bytes a temporary name adds to its target's name.
inline constexpr size_t kTemporarySuffixLength =
    kTemporaryMark.size() + kOwnerDigits + 1 + kTemporaryDigits;

// The mark of a program folder (ProgramDir, with its trailing separator) in the temporary names
// its process makes, kOwnerDigits lowercase hexadecimal digits: the one given with
// UseProgramFolderMark (made at random once per program folder and kept in it), else
// PathProgramFolderMark.
std::string ProgramFolderMark(std::string_view program_dir);
// The mark earlier versions gave a program folder: a hash of its path (letter case ignored where
// the file system ignores it), the same for every folder of that path on any machine.
std::string PathProgramFolderMark(std::string_view program_dir);
// From now on ProgramFolderMark(program_dir) gives mark (the path compared as the file system
// compares names), in every temporary name this process makes. Called once at start, before the
// first temporary name is made and before any other thread runs.
void UseProgramFolderMark(std::string_view program_dir, std::string mark);
// Whether a text has the form of a mark; the mark of that form made from a random number.
bool IsProgramFolderMark(std::string_view text);
std::string ProgramFolderMarkOf(uint64_t random);

// target + kTemporaryMark + owner_mark + "-" + random as kTemporaryDigits hexadecimal digits.
std::string TemporaryNameBeside(std::string_view target, std::string_view owner_mark,
                                uint64_t random);

// Whose temporary file a name is: the program folder mark it carries; an empty text for the
// form without a mark that earlier versions made ("Backup.cfg.tmp-0123456789abcdef"), whose
// maker cannot be told; std::nullopt for a name that is no temporary file's.
std::optional<std::string> TemporaryFileOwner(std::string_view name);

// The folder part of a file path, with its trailing separator ("/opt/rezerv/rezerv" ->
// "/opt/rezerv/").
std::string FolderOf(std::string_view file_path);

// True for a path that does not depend on the working directory: "/..." on POSIX; "X:\...",
// "\\server\..." or "\..." on Windows ("/" counting as "\" there).
bool IsAbsolutePath(std::string_view path);

// Where a folder setting lies on disk when the working directory is folder (which ends with the
// separator): path itself when it is absolute, else folder + path.
std::string UnderFolder(std::string_view folder, std::string_view path);

// A sub-path setting (a folder below a root) in one form for comparing: its levels joined by
// single separators, each followed by one, "." levels dropped, letters in lower case where file
// names ignore letter case (Windows). ".", "./" and "" give "" (the root itself); "./Daily",
// "Daily//", "Daily/." and "Daily" give "Daily/".
std::string NormalSubPath(std::string_view path);
// Whether two sub-path settings name one folder by their texts (NormalSubPath).
bool SameSubPath(std::string_view a, std::string_view b);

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
