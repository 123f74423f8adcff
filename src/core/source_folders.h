#pragma once
// The source folders of a task and their text form, the Directory value: every folder in double
// quotes, the folders separated by one blank ("/srv/docs" "/home/office/mail archive"). The
// backup run and the task editor read the value with the same function.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rezerv {

// The longest Directory or Exceptions value that the configuration file reads back whole.
inline constexpr size_t kMaxTaskValueLength = 2047;

// The folders of a Directory value, in order: blanks outside double quotes separate them, the
// quotes are not part of a folder, and empty names give nothing. Reads back exactly what
// ComposeDirectory writes for folders without a double quote.
std::vector<std::string> ReadDirectoryFolders(std::string_view directory);

// For a Directory value that the configuration reader cut at kMaxTaskValueLength characters:
// the cut ends inside the last entry, which lost its closing quote (the reader's enclosing
// quote then makes "/" of "\"/"). Removes that entry, with the blank before it, and returns it
// as it stood (without quotes); std::nullopt when the cut left the last entry whole (the value
// ends with its closing quote, or with the blank or the opening quote of an entry not begun).
std::optional<std::string> DropCutLastEntry(std::string& directory);

// Each folder in double quotes, separated by one blank; empty for no folder.
std::string ComposeDirectory(const std::vector<std::string>& folders);

// A folder path that a Directory value cannot hold: one with a double quote or a control
// character (a character up to U+001F, or U+007F).
bool CannotStandInDirectory(std::string_view folder);

// A typed path as the editor compares and stores it: lower-cased (the Windows-1251 letters,
// Cyrillic included) where file names ignore case, unchanged where they do not.
std::string LowerCasePath(std::string_view path);

// A folder typed into the task editor in the form the editor checks and stores it: LowerCasePath
// of it, each "/" made the separator where the system reads "/" as one (Windows takes both, and
// a folder typed either way is one folder), and without trailing separators.
std::string TypedFolderPath(std::string_view typed);

}  // namespace rezerv
