#pragma once
// The checks the task editor makes on OK beyond those of the dialog itself: a task name must
// be usable in file and folder names on every system the program runs on (it names the
// archives, the task's copy folders and its exclusion list file), and a keep count must be a
// count that every later run can convert.

#include <optional>
#include <string>
#include <string_view>

#include "core/string_table.h"
#include "platform/paths.h"

namespace rezerv {

// How many units of platform::FileNameLength the longest file name made from a task name adds
// to the name: the temporary name of its archive while a move copies it ("yyyymmdd_" + name +
// ".rar" + the temporary suffix). The exclusion list ("<name>.tmp"), its temporary name, the
// archiver's logs ("<name>.rarlog", "yyyymmdd_<name>.rarlog") and a damaged archive set aside
// ("yyyymmdd_<name>.damaged.rar") are shorter.
inline constexpr size_t kTaskFileNameAddition = 13 + platform::kTemporarySuffixLength;
// The longest task name, in the units of platform::FileNameLength.
inline constexpr size_t kMaxTaskNameLength = platform::kMaxFileNameLength - kTaskFileNameAddition;

// Why a task name cannot name the task's files and folders (its copy folders, archives,
// exclusion list and archiver logs) on every system and file system the program writes to;
// std::nullopt when it can. Refused: "/" or a control character or one of \ : * ? " < > | (FAT,
// exFAT and Windows refuse them); a trailing blank or dot (Windows drops it, so two names
// would name one folder); "." and ".."; a name that begins and ends with the same quote
// character (the configuration reader would strip both); a name longer than
// kMaxTaskNameLength, whose longest file name the file system would refuse (the message states
// the limit in characters). The task editor refuses such a name on OK, and a run refuses a
// stored one before it builds any path from it. Each message ends with a full stop.
std::optional<std::string> TaskNameFault(std::string_view name);

// Why a task name (already trimmed, not empty) is refused in the task editor; std::nullopt when
// it is accepted: TaskNameFault, and a name that another task of the table already has
// (exactly where file names are case-sensitive, letter case ignored elsewhere). own_row is the
// edited task's row, or -1 for a new task.
std::optional<std::string> TaskNameProblem(std::string_view name, const StringTable& tasks,
                                           int own_row);

inline constexpr int kMaxKeepCount = 100000;

// Why the text of a keep-count field is refused; std::nullopt when it is a whole number from
// minimum to kMaxKeepCount in plain decimal digits (surrounding blanks allowed). The message
// names the field by its label.
std::optional<std::string> KeepCountProblem(std::string_view text, int minimum,
                                            std::string_view label);

}  // namespace rezerv
