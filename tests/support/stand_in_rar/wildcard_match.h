#pragma once
// File name masks as the stand-in archiver matches them: "*" any run of characters (dots
// included), "?" exactly one character (a whole UTF-8 sequence); every other byte stands for
// itself, letter case included.

#include <string_view>

namespace rezerv::testing {

bool WildcardMatch(std::string_view mask, std::string_view name);

}  // namespace rezerv::testing
