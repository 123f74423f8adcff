#pragma once
// A new archive that failed its test, or whose archiver ended with a code the run cannot use, is
// no copy: it is set aside at once under a name of its own, "yyyymmdd_<task>.damaged.rar", in the
// folder it was made in (the task's folder in the daily or periodic copy folder). That name never
// matches a copy's ("yyyymmdd_<task>.rar"), so the newest-copy guard, the restore window's copies
// and every count of copies pass it by, and no rotation is ever planned for it. At most one
// damaged archive of a task is kept: a newer one replaces it, and a later archive of the task that
// passes its test removes it. An older copy that a re-test found damaged (recheck.h) is set aside
// under the same kind of name in its own folder but is not counted here: it stays until the
// administrator repairs or deletes it.

#include <optional>
#include <string>
#include <string_view>

#include "core/program_state.h"

namespace rezerv {

// What follows "_" + task name in a damaged archive's name.
inline constexpr std::string_view kDamagedArchiveEnding = ".damaged.rar";

// date_stamp + "_" + task_name + kDamagedArchiveEnding.
std::string DamagedArchiveName(std::string_view date_stamp, std::string_view task_name);

// Sets the damaged archive at `archive` (named as the task's copy of date_stamp) aside under its
// damaged name in the same folder, replacing a damaged archive of that name, then deletes the
// task's other damaged archives (FindDamagedArchives), each deletion logged at level 1. Returns
// the new path. When the rename fails, the archive is deleted instead, so that no damaged file
// keeps a copy's name: the error line names both names and the reason, and std::nullopt is
// returned (also when the deletion fails, which has its own error line).
std::optional<std::string> SetDamagedArchiveAside(ProgramState& state, const std::string& archive,
                                                  std::string_view date_stamp,
                                                  const std::string& task_name);

// Deletes every damaged archive of the task, once a new archive of it passed its test; each
// deletion is logged at level 1, a failure as an error with its reason.
void RemoveDamagedArchives(ProgramState& state, const std::string& task_name);

}  // namespace rezerv
