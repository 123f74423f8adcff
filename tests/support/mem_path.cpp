/*
 * Turns a path as a test writes it into one resolved spelling, and that into a key for comparing,
 * by its text alone: whether anything exists there plays no part. Resolve returns an already
 * resolved path unchanged; any other goes through SplitPath, which cuts off the root, and is
 * rebuilt name by name on that root or on the working directory. RootLength and ParentOf count on
 * the form that Resolve gives and do not check it.
 */
#include "support/mem_path.h"

#include <algorithm>

#include "platform/file_name_key.h"

namespace rezerv::testing::mem_path {

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The Windows roots: "C:" with or without a separator after it, "\\server\share", a single
// leading separator. Sets start and root and gives the length of the root's text in path.
size_t SplitWindowsRoot(std::string_view path, PathParts& parts) {
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    parts.root = std::string(path.substr(0, 2)) + kSeparator;
    const bool absolute = path.size() >= 3 && IsSeparator(path[2]);
    parts.start = absolute ? PathParts::Start::kRoot : PathParts::Start::kOnDrive;
    return absolute ? 3 : 2;
  }
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    size_t server_end = 2;
    while (server_end < path.size() && !IsSeparator(path[server_end])) ++server_end;
    size_t share_end = server_end + 1;
    while (share_end < path.size() && !IsSeparator(path[share_end])) ++share_end;
    // Rejects "\\" followed by no server, no separator after the server, or an empty share. When
    // the separator is missing, share_end already lies past the end of path, so this test must
    // come before the substr calls below.
    if (server_end == 2 || server_end >= path.size() || share_end == server_end + 1) {
      parts.start = PathParts::Start::kInvalid;
      return path.size();
    }
    parts.start = PathParts::Start::kRoot;
    parts.root = "\\\\";
    parts.root += path.substr(2, server_end - 2);
    parts.root += kSeparator;
    parts.root += path.substr(server_end + 1, share_end - server_end - 1);
    parts.root += kSeparator;
    // Stops at the separator after the share, not past it: 5 for "\\s\h\a". SplitPath drops the
    // empty name that this leaves in front.
    return share_end;
  }
  if (!path.empty() && IsSeparator(path[0])) {
    // The root stays empty, since only Resolve knows the working directory.
    parts.start = PathParts::Start::kCurrentDrive;
    return 1;
  }
  return 0;
}

// Whether a path is in the resolved form already with a root of one or three characters, as
// most paths of a test are: the common case, which needs nothing built.
bool IsPlainResolved(std::string_view path) {
  const size_t root = kWindows ? 3 : 1;
  if (path.size() < root || path[root - 1] != kSeparator) return false;
  if (kWindows && !(IsDriveLetter(path[0]) && path[1] == ':')) return false;
  if (path.size() == root) return true;
  // The bound is <= so that a trailing separator is noticed: in "/a/" start reaches 3, the length,
  // and the empty name found there sends the path to the full resolving.
  for (size_t start = root; start <= path.size();) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view name = path.substr(start, end - start);
    if (name.empty() || name == "." || name == ".." ||
        (end < path.size() && path[end] != kSeparator)) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

bool IsSeparator(char c) { return c == '/' || (kWindows && c == '\\'); }

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  size_t start = 0;
  if constexpr (kWindows) {
    start = SplitWindowsRoot(path, parts);
  } else if (!path.empty() && path.front() == '/') {
    parts.start = PathParts::Start::kRoot;
    parts.root = "/";
    start = 1;
  }
  if (parts.start == PathParts::Start::kInvalid) return parts;
  parts.trailing_separator = path.size() > start && IsSeparator(path.back());
  while (start < path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (end > start) parts.names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

size_t RootLength(std::string_view resolved) {
  if (!kWindows || resolved.size() < 2 || resolved[0] != '\\' || resolved[1] != '\\') {
    // The minimum covers text shorter than a root: an empty path has root length 0.
    return kWindows ? std::min<size_t>(3, resolved.size()) : std::min<size_t>(1, resolved.size());
  }
  // "\\server\share\": up to the separator after the share's name.
  const size_t server_end = resolved.find(kSeparator, 2);
  const size_t share_end = resolved.find(kSeparator, server_end + 1);
  return share_end == std::string_view::npos ? resolved.size() : share_end + 1;
}

std::string Resolve(std::string_view path, std::string_view current) {
  if (path.empty()) return std::string();
  if (IsPlainResolved(path)) return std::string(path);
  const PathParts parts = SplitPath(path);
  std::string out;
  switch (parts.start) {
    case PathParts::Start::kInvalid:
      return std::string();
    case PathParts::Start::kRoot:
      out = parts.root;
      break;
    case PathParts::Start::kCurrentDrive:
      out = current.substr(0, RootLength(current));
      break;
    case PathParts::Start::kOnDrive:
      out =
          KeyOf(current.substr(0, RootLength(current))) == KeyOf(parts.root) ? current : parts.root;
      break;
    case PathParts::Start::kRelative:
      out = current;
      break;
  }
  // From here on out ends with a separator, taken from the root or from current, and each step
  // keeps it so; names can therefore be appended directly.
  const size_t root = RootLength(out);
  for (std::string_view name : parts.names) {
    if (name == ".") continue;
    if (name == "..") {
      // The search starts before the final separator: for "/a/b/" it finds index 2 and leaves
      // "/a/". At the root nothing is cut, so ".." cannot climb above it.
      if (out.size() > root) out.resize(std::max(out.rfind(kSeparator, out.size() - 2) + 1, root));
      continue;
    }
    out += name;
    out += kSeparator;
  }
  if (out.size() > root) out.pop_back();  // the separator after the last name
  return out;
}

std::string ParentOf(std::string_view resolved) {
  const size_t root = RootLength(resolved);
  const size_t cut = resolved.rfind(kSeparator);
  // A cut inside the root gives the whole root: "/a" has its cut at 0 and yields "/", while "/a/b"
  // has it at 2 and yields "/a".
  if (cut == std::string_view::npos || cut < root) return std::string(resolved.substr(0, root));
  return std::string(resolved.substr(0, cut));
}

std::string InsidePrefix(std::string_view resolved) {
  std::string prefix(resolved);
  // A root ends with its separator already; a second one would make a prefix that no resolved path
  // starts with.
  if (resolved.size() > RootLength(resolved)) prefix += kSeparator;
  return prefix;
}

std::string KeyOf(std::string_view resolved) { return platform::FileNameKey(resolved); }

}  // namespace rezerv::testing::mem_path
