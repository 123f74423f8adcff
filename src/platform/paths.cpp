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

bool IsAbsolutePath(std::string_view path) {
#ifdef _WIN32
  // "C:\\..." or a network path "\\\\server\\...".
  return (path.size() >= 3 && path[1] == ':' && path[2] == '\\') || path.starts_with("\\\\");
#else
  return path.starts_with('/');
#endif
}

std::string FolderOf(std::string_view file_path) {
  size_t cut = file_path.rfind(kPathSeparator);
  if (cut == std::string_view::npos) return std::string();
  return std::string(file_path.substr(0, cut + 1));
}

}  // namespace rezerv::platform
