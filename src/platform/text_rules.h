#pragma once
// Plain rules on UTF-8 texts that every layer uses: trimming blanks and control characters,
// splitting lists and lines, and character (not byte) positions.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rezerv::platform {

// Removes leading and trailing blanks and control characters (every character up to U+0020).
std::string_view Trim(std::string_view text);
// Removes trailing ones only.
std::string_view TrimRight(std::string_view text);

// Cuts a list at every separator and trims each piece (Trim); pieces that are empty after
// trimming are dropped. "a; b;;c " gives {"a", "b", "c"}.
std::vector<std::string> SplitTrimmed(std::string_view text, char separator);

// Number of characters (code points) of a UTF-8 text.
size_t CharCount(std::string_view utf8);
// The first n characters of a UTF-8 text (the whole text when it is shorter).
std::string_view FirstChars(std::string_view utf8, size_t n);
// The characters from (1-based) position first, at most count of them; empty when the text is
// shorter than first.
std::string_view CharSlice(std::string_view utf8, size_t first, size_t count);

// Cuts a text into lines: CR LF, CR and LF each end a line; a final line without an ending counts,
// an ending at the very end gives no extra empty line.
std::vector<std::string> SplitLines(std::string_view text);
// Each line followed by CR LF.
std::string JoinLinesCrlf(const std::vector<std::string>& lines);

}  // namespace rezerv::platform
