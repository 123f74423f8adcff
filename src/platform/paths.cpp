#include "platform/paths.h"

namespace rezerv::platform {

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

}  // namespace rezerv::platform
