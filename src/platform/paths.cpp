#include "platform/paths.h"

#include <vector>

namespace rezerv::platform {

namespace {

// Length of the root at the start of an absolute path ("/" on POSIX; "C:\" or "\" on Windows).
size_t RootLength(std::string_view path) {
#ifdef _WIN32
  if (path.size() >= 3 && path[1] == ':' && path[2] == kPathSeparator) return 3;
#endif
  return !path.empty() && path.front() == kPathSeparator ? 1 : 0;
}

}  // namespace

std::string WithSeparator(std::string_view name) {
  std::string path(name);
  path += kPathSeparator;
  return path;
}

bool EndsWithSeparator(std::string_view path) {
  return !path.empty() && path.back() == kPathSeparator;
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
  while (start <= path.size()) {
    size_t end = path.find(kPathSeparator, start);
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
  for (size_t i = 0; i < levels.size(); ++i) {
    if (i > 0) folder += kPathSeparator;
    folder += levels[i];
  }
  return folder;
}

std::string ParentFolder(std::string_view folder) {
  const size_t root = RootLength(folder);
  const size_t cut = folder.rfind(kPathSeparator);
  if (cut == std::string_view::npos || cut < root) return std::string(folder.substr(0, root));
  return std::string(folder.substr(0, cut));
}

std::string FolderWithSeparator(std::string_view folder) {
  return EndsWithSeparator(folder) ? std::string(folder) : WithSeparator(folder);
}

}  // namespace rezerv::platform
