/*
 * Pure text operations on UTF-8 paths and names; nothing here touches the disk. Absolute paths are
 * recognised by the length of their root, which the folder functions then leave intact while they
 * work on the levels behind it. Temporary names are composed and recognised by two functions that
 * must agree on the same fixed-width layout. The one piece of shared state is the given program
 * folder mark, which is held without a lock, so it has to be set before other threads ask for a
 * mark.
 */
#include "platform/paths.h"

#include <optional>
#include <utility>
#include <vector>

#include "platform/text_codec.h"

namespace rezerv::platform {

namespace {

// Length of the root at the start of an absolute path ("/" on POSIX; "C:\" or "\" on Windows).
size_t RootLength(std::string_view path) {
#ifdef _WIN32
  // A drive without a separator after the colon has no root, so "C:docs" counts as relative.
  if (path.size() >= 3 && path[1] == ':' && IsPathSeparator(path[2])) return 3;
#endif
  return !path.empty() && IsPathSeparator(path.front()) ? 1 : 0;
}

// Upper-case digits are refused because Hex never writes them. An empty text passes, so callers
// fix the length themselves.
bool IsHexDigits(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Fills from the right, so short values get leading zeros and bits beyond the width are dropped:
// 0x123456789a in 8 digits gives "3456789a".
std::string Hex(uint64_t value, size_t digits) {
  std::string text(digits, '0');
  for (size_t i = digits; i > 0; --i, value >>= 4) text[i - 1] = "0123456789abcdef"[value & 15];
  return text;
}

}  // namespace

size_t FileNameLength(std::string_view name) {
#ifdef _WIN32
  // UTF-16 units: one per character, two for a character beyond U+FFFF (a 4-byte sequence).
  size_t units = 0;
  // Continuation bytes (10xxxxxx) are skipped, so only lead bytes count: C3 A9 is one unit, F0 9F
  // 98 80 is two.
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
#else
  return name.size();
#endif
}

size_t FindPathSeparator(std::string_view path, size_t from) {
  for (size_t i = from; i < path.size(); ++i) {
    if (IsPathSeparator(path[i])) return i;
  }
  return std::string_view::npos;
}

std::string WithSeparator(std::string_view name) {
  std::string path(name);
  path += kPathSeparator;
  return path;
}

bool EndsWithSeparator(std::string_view path) {
  return !path.empty() && path.back() == kPathSeparator;
}

namespace {

// A path as the file system compares names: ASCII letters in lower case where it ignores case.
std::string NameKey(std::string_view path) {
  std::string key(path);
  if constexpr (!kCaseSensitiveNames) {
    for (char& c : key) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return key;
}

// The program folder given to UseProgramFolderMark (as NameKey) and its mark.
struct GivenMark {
  std::string folder_key;
  std::string mark;
};
std::optional<GivenMark>& Given() {
  static std::optional<GivenMark> given;
  return given;
}

}  // namespace

std::string ProgramFolderMark(std::string_view program_dir) {
  const std::optional<GivenMark>& given = Given();
  // A folder other than the given one still gets the hash of its own path.
  if (given && given->folder_key == NameKey(program_dir)) return given->mark;
  return PathProgramFolderMark(program_dir);
}

std::string PathProgramFolderMark(std::string_view program_dir) {
  // FNV-1a, 32 bits: stable from one version of the program to the next.
  uint32_t hash = 2166136261u;
  // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which would
  // change the mark of paths with non-ASCII names.
  for (char c : NameKey(program_dir)) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return Hex(hash, kOwnerDigits);
}

void UseProgramFolderMark(std::string_view program_dir, std::string mark) {
  Given() = GivenMark{NameKey(program_dir), std::move(mark)};
}

bool IsProgramFolderMark(std::string_view text) {
  return text.size() == kOwnerDigits && IsHexDigits(text);
}

std::string ProgramFolderMarkOf(uint64_t random) { return Hex(random, kOwnerDigits); }

// The owner mark is not checked here; one that fails IsProgramFolderMark gives a name whose owner
// TemporaryFileOwner cannot read back.
std::string TemporaryNameBeside(std::string_view target, std::string_view owner_mark,
                                uint64_t random) {
  std::string name(target);
  name += kTemporaryMark;
  name += owner_mark;
  name += '-';
  name += Hex(random, kTemporaryDigits);
  return name;
}

// Parsed from the end, since the target's own name may contain anything. For
// "Backup.cfg.tmp-1a2b3c4d-0123456789abcdef" the rest is 24 characters, the mark text starts at 24
// - 14 = 10 and the owner at 15.
std::optional<std::string> TemporaryFileOwner(std::string_view name) {
  // Also keeps the subtractions below from wrapping around on short names.
  if (name.size() <= kTemporaryDigits) return std::nullopt;
  const std::string_view random = name.substr(name.size() - kTemporaryDigits);
  std::string_view rest = name.substr(0, name.size() - kTemporaryDigits);
  if (!IsHexDigits(random)) return std::nullopt;
  // The form with the program folder's mark: ".tmp-<mark>-<random>".
  const size_t marked = kTemporaryMark.size() + kOwnerDigits + 1;
  // The strict comparison demands at least one character of a target name before the mark.
  if (rest.size() > marked && rest.back() == '-' &&
      rest.substr(rest.size() - marked, kTemporaryMark.size()) == kTemporaryMark) {
    const std::string_view owner = rest.substr(rest.size() - kOwnerDigits - 1, kOwnerDigits);
    // Without hexadecimal digits the test below still applies: "x.tmp-abcd.tmp-" plus 16 digits is
    // an unmarked temporary file of "x.tmp-abcd".
    if (IsHexDigits(owner)) return std::string(owner);
  }
  // The earlier form without a mark: ".tmp-<random>".
  if (rest.size() > kTemporaryMark.size() && rest.ends_with(kTemporaryMark)) return std::string();
  return std::nullopt;
}

std::string FolderOf(std::string_view file_path) {
  size_t cut = file_path.rfind(kPathSeparator);
  if (cut == std::string_view::npos) return std::string();
  return std::string(file_path.substr(0, cut + 1));
}

bool IsAbsolutePath(std::string_view path) { return RootLength(path) > 0; }

std::string UnderFolder(std::string_view folder, std::string_view path) {
  if (IsAbsolutePath(path)) return std::string(path);
  std::string joined(folder);
  joined += path;
  return joined;
}

std::string NormalFolder(std::string_view path) {
  const size_t root = RootLength(path);
  if (root == 0) return std::string(path);
  std::vector<std::string_view> levels;
  size_t start = root;
  // A trailing separator leaves start equal to the size; that last round sees an empty level,
  // which is dropped. "/data//x/../y/" gives "/data/y".
  while (start <= path.size()) {
    size_t end = FindPathSeparator(path, start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view level = path.substr(start, end - start);
    if (level == "..") {
      if (!levels.empty()) levels.pop_back();
    } else if (!level.empty() && level != ".") {
      levels.push_back(level);
    }
    start = end + 1;
  }
  std::string folder(path.substr(0, root));
  if (IsPathSeparator(folder.back())) folder.back() = kPathSeparator;
  for (size_t i = 0; i < levels.size(); ++i) {
    if (i > 0) folder += kPathSeparator;
    folder += levels[i];
  }
  return folder;
}

std::string NormalSubPath(std::string_view path) {
  std::string normal;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = FindPathSeparator(path, start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view level = path.substr(start, end - start);
    // Unlike in NormalFolder, ".." stays as a level, and a leading separator vanishes as an empty
    // one.
    if (!level.empty() && level != ".") {
      normal += level;
      normal += kPathSeparator;
    }
    start = end + 1;
  }
  if constexpr (!kCaseSensitiveNames) return AnsiLowerCase(normal);
  return normal;
}

bool SameSubPath(std::string_view a, std::string_view b) {
  return NormalSubPath(a) == NormalSubPath(b);
}

std::string ParentFolder(std::string_view folder) {
  const size_t root = RootLength(folder);
  const size_t cut = folder.rfind(kPathSeparator);
  // The separator belonging to the root must survive: for "/data" the cut is 0, below the root
  // length 1, so the result is "/" rather than an empty text.
  if (cut == std::string_view::npos || cut < root) return std::string(folder.substr(0, root));
  return std::string(folder.substr(0, cut));
}

std::string FolderWithSeparator(std::string_view folder) {
  return EndsWithSeparator(folder) ? std::string(folder) : WithSeparator(folder);
}

}  // namespace rezerv::platform
