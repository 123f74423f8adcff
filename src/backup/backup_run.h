#pragma once
// One backup run over the task table.

#include <optional>
#include <string>

#include "core/program_state.h"

namespace rezerv {

// RunTasks: checks the archiver and the tasks, chooses the root by free space, makes the copy
// folders, archives every switched-on task due today, plans the rotation of each new archive
// and carries out the planned operations that are due. The working directory must be
// ProgramDir. Every problem is logged and the run goes on or ends as it must.
// A task whose folder or exclusion list cannot be made fails alone; the run goes on. So does a
// switched-on task whose keep count (Daily, Weekly, Monthly, Yearly) or YearlyMounth is no whole
// number, also on a day it is not due: an error line names its section and key. When two
// copy-folder settings name one folder, the tasks are archived but no move or deletion is
// planned or carried out, and an error line names both keys. A batch run (not InteractiveMode)
// then re-tests older copies within RecheckMinutes (RecheckOldCopies, recheck.h).
// An empty task list or every task switched off is logged with a line that says what to do (the
// window or Backup.cfg), both lines also in the pager lines and, in batch mode, on standard error.
// Returns whether the run did its job: kNotDone when the archiver is missing, when there is no
// task or every task is switched off, when no root can be used, when two copy-folder settings
// name one folder, when a due task was not archived (it failed, was refused, or its files could
// not be made), when a task was refused for such a number, or when a re-test found a copy
// damaged or could not run; else kIncomplete when a task was archived "С ОШИБКАМИ" (some files
// not archived), else kDone. The pager's success line comes only with kDone.
enum class RunResult { kDone, kIncomplete, kNotDone };
RunResult RunTasks(ProgramState& state);

class RunProgress;

// What a run started from the window asks for beyond the batch run's RunTasks(state).
struct RunRequest {
  // Told of each task as it is archived and of every log line as it is recorded; none: nobody.
  RunProgress* progress = nullptr;
  // A task run alone ("Выполнить сейчас"): only the task of this row is archived, due today or
  // not (a line says it was started by hand), and the due planned operations are carried out
  // once after it. A row that holds no switched-on task is an error line and no run.
  std::optional<int> only_task;
};
// RunTasks as above, for that request.
RunResult RunTasks(ProgramState& state, const RunRequest& request);

// The line that says what to do when a run finds nothing to back up: make or switch on tasks in
// the window (the executable's path and "window") or in the configuration file (its path).
std::string NothingToBackUpHint(const ProgramState& state);

}  // namespace rezerv
