/*
 * Decides which folder a typed text may create below the selected one. The text is trimmed and
 * screened first, then taken as a plain name or checked level by level as a full path.
 */
#include "core/new_folder_path.h"

#include "platform/paths.h"

namespace rezerv {

namespace {

bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         platform::FindPathSeparator(name) == std::string_view::npos;
}

bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and count
    // as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

std::string_view WithoutTrailingSeparators(std::string_view text) {
  while (text.size() > 1 && platform::IsPathSeparator(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> NewFolderPath(std::string_view selected, std::string_view typed) {
  typed = WithoutTrailingSeparators(typed);
  if (HasControlCharacter(typed) || typed.find_first_not_of(' ') == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string prefix = platform::FolderWithSeparator(selected);
  if (IsPlainName(typed)) return prefix + std::string(typed);
  // The prefix ends with a separator, so "/database" does not pass for a folder below "/data". The
  // size test refuses "/" typed with "/" selected.
  if (!typed.starts_with(prefix) || typed.size() == prefix.size()) return std::nullopt;
  std::string_view rest = typed.substr(prefix.size());
  while (!rest.empty()) {
    const size_t end = platform::FindPathSeparator(rest);
    // A doubled separator leaves an empty level, which is refused: "/data//x" gives the rest "/x".
    if (!IsPlainName(rest.substr(0, end))) return std::nullopt;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  std::string folder(typed);
  for (char& c : folder) {
    if (platform::IsPathSeparator(c)) c = platform::kPathSeparator;
  }
  return folder;
}

std::string RefusedFolderPath(std::string_view selected, std::string_view typed) {
  const std::string prefix = platform::FolderWithSeparator(selected);
  if (typed.starts_with(prefix)) return std::string(typed);
  return prefix + std::string(typed);
}

}  // namespace rezerv
