#pragma once
// The rule that keeps the newest copy of a task: while a task's archives fail day after day (a
// dead source disk, a wrong password), the planned deletions would otherwise go on until its
// last copy is gone. The schedule executor asks it before every due deletion.

#include <optional>
#include <string>
#include <string_view>

#include "core/program_state.h"
#include "core/schedule_table.h"

namespace rezerv {

// Whether the due deletion record, whose file lies at source under root, is postponed: it is
// when the record's task (ScheduleTaskFolder of FileName) is still in the task list and the file
// is the newest copy on that root's disk of that task, by the date in the file names
// ("yyyymmdd_<task>.rar"), across its copy folders (each folder counted once, however many
// settings name it), with no other copy of that date in another folder; a damaged archive set
// aside ("yyyymmdd_<task>.damaged.rar", damaged_archive.h) is no copy. Each disk keeps its own
// newest copy: a newer one on the other root (or on a disk taken away) does not let it go. Then
// the warning line naming the file and the new date is logged at level 1 and the date to give
// the record is returned: the day after today ("yyyymmdd"). std::nullopt otherwise, also when
// the file is not there.
std::optional<std::string> PostponedDeletionDate(ProgramState& state, const ScheduleRecord& record,
                                                 const std::string& root, const std::string& source,
                                                 std::string_view today);

}  // namespace rezerv
