#pragma once
// The checks the task editor makes on OK beyond those of the dialog itself: a task name must
// be usable in file and folder names on every system the program runs on (it names the
// archives, the task's copy folders and its exclusion list file), and a keep count must be a
// count that every later run can convert.

#include <optional>
#include <string>
#include <string_view>

#include "core/string_table.h"

namespace rezerv {

// Why a task name (already trimmed, not empty) is refused; std::nullopt when it is accepted.
// Refused: "/" or a control character or one of \ : * ? " < > |; "." and ".."; a name that
// begins and ends with the same quote character (the configuration reader would strip both);
// a name that another task of the table already has (exactly where file names are
// case-sensitive, letter case ignored elsewhere). own_row is the edited task's row, or -1 for
// a new task.
std::optional<std::string> TaskNameProblem(std::string_view name, const StringTable& tasks,
                                           int own_row);

inline constexpr int kMaxKeepCount = 100000;

// Why the text of a keep-count field is refused; std::nullopt when it is a whole number from
// minimum to kMaxKeepCount in plain decimal digits (surrounding blanks allowed). The message
// names the field by its label.
std::optional<std::string> KeepCountProblem(std::string_view text, int minimum,
                                            std::string_view label);

}  // namespace rezerv
