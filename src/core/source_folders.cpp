/*
 * Converts between a list of folders and the quoted text that holds them, and prepares typed
 * paths. ReadDirectoryFolders gets back from ComposeDirectory the names that are not empty and
 * hold no quote, since nothing escapes one; CannotStandInDirectory detects such names.
 * TypedFolderPath builds on LowerCasePath and then settles the separators.
 */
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
      // A moved-from string has no specified content, so it is emptied before reuse.
      folder.clear();
    } else {
      folder += c;
    }
  }
  if (!folder.empty()) folders.push_back(std::move(folder));
  return folders;
}

std::optional<std::string> DropCutLastEntry(std::string& directory) {
  // The reader's closing quote ends the value: the cut entry is what follows the last "\" \""
  // (or the opening quote), up to that quote.
  if (directory.size() < 2 || directory.back() != '"') return std::nullopt;
  std::string_view value(directory);
  value.remove_suffix(1);
  if (value.empty() || value.back() == '"' || value.back() == ' ') return std::nullopt;
  const size_t separator = value.rfind("\" \"");
  // With "/a" "/b" the separator is at 3, so start is 5, /b is returned and "/a" stays with its
  // quotes.
  const size_t start = separator == std::string_view::npos ? 0 : separator + 2;
  if (value[start] != '"') return std::nullopt;
  std::string dropped(value.substr(start + 1));
  directory.erase(separator == std::string_view::npos ? 0 : separator + 1);
  return dropped;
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
    // With a signed char, Cyrillic bytes would be negative and count as below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    return c == '"' || byte < 0x20 || byte == 0x7F;
  });
}

std::string LowerCasePath(std::string_view path) {
  if constexpr (platform::kCaseSensitiveNames) return std::string(path);
  return platform::AnsiLowerCase(path);
}

std::string TypedFolderPath(std::string_view typed) {
  std::string path = LowerCasePath(typed);
  // Separators are unified before the trailing ones go; a path of separators alone ends up empty.
  for (char& c : path) {
    if (platform::IsPathSeparator(c)) c = platform::kPathSeparator;
  }
  while (platform::EndsWithSeparator(path)) path.pop_back();
  return path;
}

}  // namespace rezerv
