#pragma once
// The state of the backups at one moment, for the mail report and the status command: each
// switched-on task with its newest good copy, that copy's age, whether the task is overdue (a day
// it was due passed without a good copy), and the space its copies need against the free space
// of the main root.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backup/copy_finder.h"
#include "core/program_state.h"
#include "core/task_view.h"
#include "platform/date_time.h"

namespace rezerv {

struct TaskStatus {
  std::string name;
  // "yyyymmdd" of the newest good copy: the newest copy on disk (FindCopies), or TaskLastRun when
  // that is later (the copy lies on a disk that is not connected); empty when neither is known.
  std::string newest_copy;
  // The disk that holds that copy (backup/disk_identity.h): for a copy on a root in place, the
  // identity and name of that root's disk; for a copy known only from TaskLastRun, the identity
  // that the copy's planned operations carry, and as name its identity text (the name is kept on
  // the disk, which is away). 0 and empty when no identity is known.
  uint64_t disk_id = 0;
  std::string disk;
  std::optional<int> age_days;  // today - newest_copy
  // The due days (by the weekday flags) after newest_copy that passed without a good copy; with
  // no good copy known at all, missed_days is 0 and never_copied is set.
  int missed_days = 0;
  bool never_copied = false;
  uint64_t newest_size = 0;            // bytes of the newest copy on disk; 0 when none is found
  std::optional<int> kept_copies;      // KeptCopies; std::nullopt when a count is no whole number
  std::optional<uint64_t> space_need;  // kept_copies × newest_size
  uint64_t next_week_need = 0;         // the due days of the coming seven × newest_size

  bool Overdue() const { return never_copied || missed_days > 0; }
};

struct StatusReport {
  std::string today;  // "yyyymmdd"
  std::vector<TaskStatus> tasks;
  std::string root;                    // BackupPath, as the settings hold it
  std::optional<uint64_t> free_bytes;  // of the root's disk; std::nullopt when unknown
  uint64_t next_week_need = 0;         // of all tasks

  // The root's free space is known and smaller than the copies of the coming week.
  bool ShortOfSpace() const { return free_bytes && *free_bytes < next_week_need; }
};

// The copies the task's counts keep at once in the copy folders: its due days among Daily days
// (at least one: the newest copy), Weekly weekly copies when Daily is 7 or more and a weekday is
// ticked, Monthly monthly copies when weekly ones are made and a monthly week is chosen, and one
// yearly copy when Yearly is above 0 and monthly ones are made (the yearly copies grow by one a
// year after the first). Throws Error when a count is no whole number.
int KeptCopies(const TaskView& task);

// The status of one task on day today, from its copies on disk (newest first, as FindCopies gives
// them). today_counts: today is counted as a due day that passed (the report at the end of a run
// in which every due task has had its turn); otherwise only the days before today count.
TaskStatus StatusOfTask(const TaskView& task, const std::vector<FoundCopy>& copies,
                        const platform::DateTime& today, bool today_counts);

// The status of every switched-on task of the task table, in its order, with the copies found on
// disk, the disks that hold the newest ones (each root's identity file read once; a root without
// a sound one gives no disk) and the free space of BackupPath's disk. Reads only: nothing is
// written or locked.
StatusReport CollectStatus(ProgramState& state, const platform::DateTime& today, bool today_counts);

// The table as lines of text (UTF-8, Russian): a heading, one line per task, then the free space
// of the root, and a warning line ("ВНИМАНИЕ! ...") when the coming week's copies do not fit.
std::vector<std::string> StatusLines(const StatusReport& report);

// The same as one JSON object (UTF-8), ending with a line end; a task's disk is "disk" (its name)
// and "disk_id" (16 hexadecimal digits), both null when not known.
std::string StatusJson(const StatusReport& report);

// One pager line, KOI8-R, for each overdue task: "ПРОСРОЧЕНО: <task> N дн." (N the age in days),
// or "ПРОСРОЧЕНО: <task> нет копий" for a task with no good copy.
std::vector<std::string> OverduePagerLines(const StatusReport& report);

// The exit code of the status command, as monitoring plugins read it: 0 when no task is overdue,
// 1 when the worst is overdue by one due day, 2 by more or with no good copy at all.
int StatusExitCode(const StatusReport& report);

}  // namespace rezerv
