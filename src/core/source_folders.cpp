#include "core/source_folders.h"

#include <algorithm>

#include "platform/paths.h"
#include "platform/text_codec.h"

namespace rezerv {

std::vector<std::string> ReadDirectoryFolders(std::string_view directory) {
  std::vector<std::string> folders;
  std::string folder;
  bool quoted = false;
  for (char c : directory) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      if (!folder.empty()) folders.push_back(std::move(folder));
      folder.clear();
    } else {
      folder += c;
    }
  }
  if (!folder.empty()) folders.push_back(std::move(folder));
  return folders;
}

std::string ComposeDirectory(const std::vector<std::string>& folders) {
  std::string value;
  for (const std::string& folder : folders) {
    if (!value.empty()) value += ' ';
    value += '"';
    value += folder;
    value += '"';
  }
  return value;
}

bool CannotStandInDirectory(std::string_view folder) {
  return std::any_of(folder.begin(), folder.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '"' || byte < 0x20 || byte == 0x7F;
  });
}

std::string LowerCasePath(std::string_view path) {
  if constexpr (platform::kCaseSensitiveNames) return std::string(path);
  return platform::AnsiLowerCase(path);
}

}  // namespace rezerv
