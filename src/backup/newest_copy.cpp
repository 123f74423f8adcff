/*
 * Decides whether a due deletion would take a task's newest copy on its disk, and if so names the
 * next day instead. PostponedDeletionDate first turns away records that need no guard, then walks
 * the task's copy folders under the one root, comparing the dates in file names as text. It
 * changes neither the record nor the file: it logs the postponement and leaves the new date to its
 * caller.
 */
#include "backup/newest_copy.h"

#include <algorithm>
#include <vector>

#include "core/copy_folder.h"
#include "core/path_part.h"
#include "core/task_record.h"
#include "platform/date_time.h"
#include "platform/paths.h"
#include "platform/text_codec.h"

namespace rezerv {

namespace {

bool IsDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The date of an archive name "yyyymmdd_<task>.rar" of that task; empty for another name.
std::string_view ArchiveDate(std::string_view name, std::string_view task) {
  // The length is tested first, which keeps the indexing after it in bounds. For task Docs it must
  // be 9 + 4 + 4 = 17, as in "20240301_Docs.rar"; "20240303_Docs.damaged.rar" has 25 and is no
  // copy.
  if (name.size() != 9 + task.size() + 4 || !IsDigits(name.substr(0, 8)) || name[8] != '_' ||
      name.substr(9, task.size()) != task || !name.ends_with(".rar")) {
    return {};
  }
  return name.substr(0, 8);
}

bool SameTaskName(std::string_view a, std::string_view b) {
  if constexpr (platform::kCaseSensitiveNames) return a == b;
  return platform::AnsiLowerCase(a) == platform::AnsiLowerCase(b);
}

bool InTaskList(const StringTable& tasks, std::string_view task) {
  for (int row = 0; row < tasks.RowCount(); ++row) {
    if (!task.empty() && SameTaskName(tasks.Cell(kTaskName, row), task)) return true;
  }
  return false;
}

// The day after a "yyyymmdd" date.
std::string NextDay(std::string_view ymd) {
  const auto number = [&ymd](size_t at, size_t length) {
    int value = 0;
    for (char c : ymd.substr(at, length)) value = value * 10 + (c - '0');
    return value;
  };
  // AddDays carries into the next month and year: 20231231 gives 20240101.
  return platform::FormatYmd(
      platform::AddDays(platform::DateTime{number(0, 4), number(4, 2), number(6, 2)}, 1));
}

}  // namespace

std::optional<std::string> PostponedDeletionDate(ProgramState& state, const ScheduleRecord& record,
                                                 const std::string& root, const std::string& source,
                                                 std::string_view today) {
  platform::System& system = state.system;
  const ProgramSettings& s = state.settings;
  const std::string task = ScheduleTaskFolder(record.FileName);
  const std::string_view date = ArchiveDate(record.FileName, task);
  if (date.empty() || !InTaskList(state.TaskGrid, task) || !system.FileExists(source)) {
    return std::nullopt;
  }
  // Folders are compared by identity, not by path: two settings may spell one folder differently,
  // and the file would then pass for its own second copy.
  const std::optional<platform::FolderId> source_folder =
      system.FolderIdentity(platform::FolderOf(source));
  if (!source_folder) return std::nullopt;

  // The newest date among the task's copies on the source's disk, and whether a copy of it lies
  // outside the source's folder.
  std::string newest;
  bool newest_elsewhere = false;
  std::vector<platform::FolderId> seen;
  for (CopyFolder folder : kCopyFolders) {
    const std::string path = root + SubPath(s, folder) + task + platform::kPathSeparator;
    const std::optional<platform::FolderId> id = system.FolderIdentity(path);
    if (!id || std::find(seen.begin(), seen.end(), *id) != seen.end()) continue;
    seen.push_back(*id);
    for (const platform::DirEntry& entry : system.ListDirectory(path)) {
      const std::string_view copy_date = ArchiveDate(entry.name, task);
      if (entry.is_directory || copy_date.empty() || copy_date < newest) continue;
      const bool elsewhere = *id != *source_folder;
      if (copy_date > newest) {
        newest = std::string(copy_date);
        // A newer date sets the flag afresh, while an equal date can only raise it. With 20240301
        // in another folder, then 20240303 beside the source, it goes from true to false.
        newest_elsewhere = elsewhere;
      } else {
        newest_elsewhere = newest_elsewhere || elsewhere;
      }
    }
  }
  // A copy of the same date in another folder is enough to let this one go.
  if (date != newest || newest_elsewhere) return std::nullopt;
  const std::string next_day = NextDay(today);
  state.WriteLog(1, "ВНИМАНИЕ! Удаление файла " + source + " отложено на один день, до " +
                        platform::ShownDate(next_day) + ": это самая новая копия задачи " + task +
                        ".");
  return next_day;
}

}  // namespace rezerv
