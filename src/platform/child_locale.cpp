/*
 * Decides whether a child process needs LC_ALL set, by taking the first non-empty locale variable
 * in order of precedence and looking at its code set.
 */
#include "platform/child_locale.h"

#include <optional>
#include <string>

namespace rezerv::platform {

namespace {

// "ru_RU.UTF-8", "C.utf8", "en_US.UTF-8@euro": the code set, without "-", in lower case.
bool IsUtf8Locale(const std::string& name) {
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return false;
  std::string codeset;
  // In "en_US.UTF-8@euro" the dot is at 5 and "@" at 11, so 5 characters are taken; without "@"
  // substr stops at the end of the name.
  for (char c : name.substr(dot + 1, name.find('@', dot) - dot - 1)) {
    if (c != '-') codeset += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return codeset == "utf8";
}

}  // namespace

std::vector<EnvironmentVariable> Utf8LocaleForChild([[maybe_unused]] System& system) {
#ifdef _WIN32
  return {};
#else
  std::string inherited = "C";
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::optional<std::string> value = system.Environment(variable);
    if (value && !value->empty()) {
      inherited = *value;
      break;
    }
  }
  if (IsUtf8Locale(inherited)) return {};
  // LC_ALL is the one to set because it overrides LC_CTYPE and LANG.
  return {{"LC_ALL", "C.UTF-8"}};
#endif
}

}  // namespace rezerv::platform
