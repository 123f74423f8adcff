#pragma once
// Which folder the folder picker creates for a typed text. Only a folder directly or further
// below the selected one can come of it: a plain name (no separator, not "." or "..") names the
// folder below the selected one, and a full path is taken when it begins with the selected
// folder and a separator and has no "." or ".." level. A trailing separator is ignored.

#include <optional>
#include <string>
#include <string_view>

namespace rezerv {

// The folder to create (without trailing separator), or std::nullopt when the text names no
// folder below selected (a folder in the picker's form, platform::NormalFolder).
std::optional<std::string> NewFolderPath(std::string_view selected, std::string_view typed);

// The folder that a refused text would have named, for the picker's message: the selected
// folder, a separator and the text unless the text already begins with the selected folder and
// a separator.
std::string RefusedFolderPath(std::string_view selected, std::string_view typed);

}  // namespace rezerv
