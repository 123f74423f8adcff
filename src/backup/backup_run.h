#pragma once
// One backup run over the task table.

#include "core/program_state.h"

namespace rezerv {

// RunTasks: checks the archiver and the tasks, chooses the root by free space, makes the copy
// folders, archives every switched-on task due today, plans the rotation of each new archive
// and carries out the planned operations that are due. The working directory must be
// ProgramDir. Throws Error for a count that is not a number; every other problem is logged and
// the run goes on or ends as it must.
// Returns whether the run did its job: false when the archiver is missing, when no root can be
// used, or when a due task was not archived (it failed, was refused, or its folder could not be
// made); true otherwise, also for an empty task list and for all tasks switched off.
bool RunTasks(ProgramState& state);

}  // namespace rezerv
