#pragma once
// The entries of a task's Exceptions value: the file types (or hand-typed masks) that its
// archives leave out.

#include <string>
#include <string_view>
#include <vector>

namespace rezerv {

// Cuts an Exceptions value at every ";" and trims each piece (platform::Trim); pieces that are
// empty after trimming give no entry. "bak; tmp; " and "bak;tmp" both give {"bak", "tmp"}.
std::vector<std::string> ReadExceptionEntries(std::string_view exceptions);

}  // namespace rezerv
