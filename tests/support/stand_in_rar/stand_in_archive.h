#pragma once
// The file format of the stand-in archiver, and the reader tests use to look into its archives.
//
// An archive is the magic line, then one section per archiver run that wrote to it (the first
// run creates the file, every later one appends):
//   "STAND-IN RAR 1\n"
//   "run <password hash, or -> <entry count>\n"
//   per entry: "file <method> <size> <path length>\n" <path bytes> <content bytes>, or for a
//   symbolic link stored as a link (-ol) "link 0 <size> <path length>\n" <path> <link target>
// Nothing is compressed; method only records the level the entry would have been packed with
// (0: stored). A later entry with the same path replaces the earlier one, as rar's "a" does.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rezerv::testing {

struct StandInEntry {
  std::string path;  // as stored: the source path without its leading separators
  uint64_t size = 0;
  std::string content;
  int method = 0;     // 0 stored, 1..5 the -m level
  bool link = false;  // a symbolic link, content being its target
};

struct StandInRun {
  std::optional<std::string> password_hash;  // StandInPasswordHash of -p, when it was given
  std::vector<StandInEntry> entries;
};

struct StandInArchive {
  std::vector<StandInRun> runs;  // one per archiver run that wrote to it, oldest first
  // What extracting the archive gives, in the order the paths first appeared.
  std::vector<StandInEntry> Entries() const;
  // The entry stored under path, or nullptr.
  const StandInEntry* Find(std::string_view path) const;
};

// The first line of every archive.
inline constexpr std::string_view kStandInMagic = "STAND-IN RAR 1\n";

// The bytes one run appends (the magic line is not included).
std::string FormatStandInRun(const StandInRun& run);
// Parses a whole archive; std::nullopt when the bytes are not one.
std::optional<StandInArchive> ParseStandInArchive(std::string_view bytes);
// Reads and parses an archive file; std::nullopt when it is missing or not an archive.
std::optional<StandInArchive> ReadStandInArchive(const std::string& path);

// The hash recorded for a password (hex BLAKE2b); the password itself is never stored.
std::string StandInPasswordHash(std::string_view password);
// The path under which a file given as (or found below) a source is stored: the path without
// "." segments and without its leading separators ("/data/Docs/a.txt" -> "data/Docs/a.txt"); on
// Windows without the drive and with "/" between the names ("C:\Docs\a.txt" -> "Docs/a.txt").
std::string StandInStoredPath(std::string_view file_path);

}  // namespace rezerv::testing
