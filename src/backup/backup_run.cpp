#include "backup/backup_run.h"

#include <iterator>
#include <optional>
#include <string>

#include "backup/archiver.h"
#include "backup/disk_identity.h"
#include "backup/recheck.h"
#include "backup/rotation_planner.h"
#include "backup/run_progress.h"
#include "backup/schedule_executor.h"
#include "core/copy_folder.h"
#include "core/free_space.h"
#include "core/path_part.h"
#include "core/source_folders.h"
#include "core/task_checks.h"
#include "core/task_view.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/text_codec.h"

namespace rezerv {

namespace {

// Free megabytes of the disk that holds a root setting; a space that cannot be measured counts
// as enough.
uint32_t FreeMegabytes(ProgramState& state, const std::string& root_setting) {
  const DiskSpace disk = MeasureDisk(state, root_setting);
  return disk.free_bytes ? Megabytes(*disk.free_bytes) : UINT32_MAX;
}

bool ExistsOrCreated(ProgramState& state, const std::string& folder) {
  return state.system.DirectoryExists(folder) || state.system.CreateDirectory(folder);
}

// Chooses the root of this run and makes sure it exists; empty when neither root can be made.
std::optional<std::string> ChooseRoot(ProgramState& state) {
  const ProgramSettings& s = state.settings;
  const uint32_t main_free = FreeMegabytes(state, s.BackupPath);
  const uint32_t reserve_free = s.ReservedPath.empty() ? 0 : FreeMegabytes(state, s.ReservedPath);

  const std::string* primary = &s.BackupPath;
  const std::string* secondary = &s.ReservedPath;
  if (!s.ReservedPath.empty() && main_free < s.DiskQuota &&
      (reserve_free >= s.DiskQuota || main_free < reserve_free)) {
    std::swap(primary, secondary);
  }

  if (main_free < s.DiskQuota && !s.ReservedPath.empty() && *primary == s.ReservedPath) {
    state.WriteLog(1, "ВНИМАНИЕ! На основном диске резервного копирования свободно " +
                          std::to_string(main_free) + "Мбайт. Это меньше установленного лимита (" +
                          std::to_string(s.DiskQuota) + "Мбайт).");
    state.WriteLog(1, "          Поэтому выбран резервный путь архивации (свободно: " +
                          std::to_string(reserve_free) + "Мбайт).");
  }

  if (ExistsOrCreated(state, *primary)) return *primary;
  if (*primary == s.BackupPath) {
    state.WriteLog(1, "ОШИБКА! Невозможно создать первичный каталог " + *primary +
                          "! Пытаемся сделать копию в резервный каталог " + *secondary);
  } else {
    state.WriteLog(1, "ОШИБКА! Невозможно создать резервный каталог " + *primary +
                          "! Пытаемся сделать копию в первичный каталог " + *secondary);
  }
  if (ExistsOrCreated(state, *secondary)) return *secondary;
  state.WriteLog(
      1, std::string(*secondary == s.BackupPath ? "ОШИБКА! Невозможно создать первичный каталог "
                                                : "ОШИБКА! Невозможно создать резервный каталог ") +
             *secondary + " выполнения заданий не возможно!");
  return std::nullopt;
}

void MakeCopyFolders(ProgramState& state, const std::string& root) {
  const ProgramSettings& s = state.settings;
  state.WriteLog(0, "Начинаем проверка внутренней структуры каталога " + root);
  for (const std::string* sub :
       {&s.DailyPath, &s.PeriodicalyPath, &s.WeeklyPath, &s.MonthlyPath, &s.YearlyPath}) {
    if (!ExistsOrCreated(state, root + *sub)) {
      state.WriteLog(1, "ОШИБКА! Не могу создать директорию: " + root + *sub);
    }
  }
  state.WriteLog(0, "Проверка структуры каталога завершена.");
}

// Two copy-folder settings that name one folder, by their texts (platform::SameSubPath) or, for
// folders that exist under either root, by the folders' identities (a case-insensitive disk, a
// link): their keys, for the error line; std::nullopt when every setting names its own folder.
// Moves between them would fail, and a deletion from one would take the copy the other holds.
std::optional<std::string> SharedCopyFolder(ProgramState& state) {
  const ProgramSettings& s = state.settings;
  const auto setting = [&](CopyFolder folder) {
    return "[Settings] " + std::string(SubPathKey(folder)) + "=" + SubPath(s, folder);
  };
  for (size_t i = 0; i < std::size(kCopyFolders); ++i) {
    const std::string& later = SubPath(s, kCopyFolders[i]);
    for (size_t j = 0; j < i; ++j) {
      const std::string& earlier = SubPath(s, kCopyFolders[j]);
      bool same = platform::SameSubPath(later, earlier);
      for (const std::string* root : {&s.BackupPath, &s.ReservedPath}) {
        if (same || root->empty()) continue;
        const auto a = state.system.FolderIdentity(*root + earlier);
        const auto b = state.system.FolderIdentity(*root + later);
        same = a && b && *a == *b;
      }
      if (same) return setting(kCopyFolders[j]) + " и " + setting(kCopyFolders[i]);
    }
  }
  return std::nullopt;
}

// A task's cell as the configuration file names it: "[Task<N>] Key".
std::string TaskKey(int row, std::string_view key) {
  return "[Task" + std::to_string(row + 1) + "] " + std::string(key);
}

// A number of a task that the rotation planner converts: the keep counts and the yearly month.
struct TaskNumber {
  int32_t (TaskView::*of)() const;
  std::string_view key;
  bool keep_count;  // a count of copies kept, which may not be below 0
};
constexpr TaskNumber kTaskNumbers[] = {{&TaskView::DailyCount, "Daily", true},
                                       {&TaskView::WeeklyCount, "Weekly", true},
                                       {&TaskView::MonthlyCount, "Monthly", true},
                                       {&TaskView::YearlyCount, "Yearly", true},
                                       {&TaskView::YearlyMonth, "YearlyMounth", false}};

// Why the task in row cannot be planned for: the first of its numbers that is not a whole
// number, named by its section and key; std::nullopt when every one is.
std::optional<std::string> NumberFault(const TaskView& task, int row) {
  for (const TaskNumber& number : kTaskNumbers) {
    try {
      (task.*number.of)();
    } catch (const Error& error) {
      return TaskKey(row, number.key) + ": " + error.what();
    }
  }
  return std::nullopt;
}

// Why a due task is not archived, before anything is built from it; std::nullopt when it is. A
// name that cannot be one part of a path would reach outside the copy folders and the program
// folder; one that the task editor refuses (TaskNameFault) names files that some file system
// refuses; a keep count below 0 would plan the new archive's deletion before the day it is made.
// Its numbers are whole numbers (NumberFault).
std::optional<std::string> TaskRefusal(const TaskView& task, int row) {
  const std::string& name = task.Name();
  if (std::optional<std::string> fault = PathPartFault(name)) {
    return "Имя задачи " + ShownName(name) + " недопустимо: " + *fault;
  }
  if (std::optional<std::string> fault = TaskNameFault(name)) {
    fault->pop_back();  // its full stop: the log line ends with "!"
    return TaskKey(row, "TaskName") + ": " + *fault;
  }
  for (const TaskNumber& number : kTaskNumbers) {
    const int32_t value = (task.*number.of)();
    if (number.keep_count && value < 0) {
      return TaskKey(row, number.key) + ": отрицательное число хранимых копий " +
             std::to_string(value) + ", задача не выполнена";
    }
  }
  return std::nullopt;
}

// What became of one task row.
enum class TaskOutcome {
  kDone,        // archived, or not due today
  kIncomplete,  // archived "С ОШИБКАМИ": some files are not in the archive
  kFailed,      // due, and no usable archive was made
};

// rotate: whether the new archive's rotation may be planned; alone: the task runs by hand,
// due today or not; told: the task's place in the run, for a progress observer (none: nobody).
TaskOutcome ProcessTask(ProgramState& state, const std::string& root, int row, bool rotate,
                        bool alone, RunProgress* progress, TaskStart told) {
  const TaskView task(state.TaskGrid, row);
  const std::string name = task.Name();
  const platform::DateTime t = state.system.Now();
  const std::string date_stamp = platform::FormatYmd(t);
  const bool due = alone || task.RunsOn(platform::Weekday(t));
  // A number that is not one is refused also on a day the task is not due, so that it is seen
  // before that day; the run goes on with the next task.
  if (std::optional<std::string> fault = NumberFault(task, row)) {
    if (due) {
      ReportRefusedTask(state, row, *fault + ", задача не выполнена");
    } else {
      const std::string line =
          "ОШИБКА! " + *fault + ", задача не будет выполнена, пока значение не исправлено!";
      state.WriteLog(1, line);
      state.PagerMemo.push_back(platform::EncodeKoi8rLossy(line));
    }
    return TaskOutcome::kFailed;
  }
  if (!due) return TaskOutcome::kDone;
  if (std::optional<std::string> refusal = TaskRefusal(task, row)) {
    ReportRefusedTask(state, row, *refusal);
    return TaskOutcome::kFailed;
  }

  // A task whose files cannot be made fails alone: the run goes on with the next task and the
  // planned operations.
  try {
    WriteExclusionList(state, name, task.Exceptions());
  } catch (const Error& error) {
    ReportRefusedTask(state, row, error.what());
    return TaskOutcome::kFailed;
  }
  const CopyFolder folder = task.FirstFolder();
  const std::string target =
      root + SubPath(state.settings, folder) + name + platform::kPathSeparator;
  state.WriteLog(0, "Запуск резервного копирования в каталог: " + target);
  if (!ExistsOrCreated(state, target)) {
    ReportRefusedTask(state, row,
                      "Не могу создать директорию: " + target + " выполнения задания НЕ возможно");
    DeleteExclusionList(state, name);
    return TaskOutcome::kFailed;
  }
  if (progress) {
    told.name = name;
    told.folders = ReadDirectoryFolders(task.Directory());
    told.archive = target + ArchiveFileName(date_stamp, name);
    progress->TaskStarted(told);
  }
  const ArchiveOutcome archived = ArchiveTask(state, row, target, date_stamp, t);
  if (archived != ArchiveOutcome::kFailed && rotate && state.settings.ActivateSort) {
    PlanRotation(state, row, ArchiveFileName(date_stamp, name), folder, t);
  }
  DeleteExclusionList(state, name);
  if (archived == ArchiveOutcome::kFailed) return TaskOutcome::kFailed;
  return archived == ArchiveOutcome::kIncomplete ? TaskOutcome::kIncomplete : TaskOutcome::kDone;
}

// A run that finds no task to do: nothing is backed up, which the administrator must learn from
// the journal and the mail, not only from the log (a batch run's log lines also go to standard
// error). The run did not do its job.
RunResult NothingToBackUp(ProgramState& state, const std::string& line) {
  for (const std::string& text : {line, NothingToBackUpHint(state)}) {
    state.WriteLog(1, text);
    state.PagerMemo.push_back(platform::EncodeKoi8rLossy(text));
  }
  return RunResult::kNotDone;
}

// Hands every line the log records to an observer while it lives.
class LinesTold {
 public:
  LinesTold(EventLog& log, RunProgress* progress) : log_(log), on_(progress != nullptr) {
    if (on_) log_.ListenToLines([progress](const std::string& line) { progress->LogLine(line); });
  }
  ~LinesTold() {
    if (on_) log_.ListenToLines({});
  }
  LinesTold(const LinesTold&) = delete;
  LinesTold& operator=(const LinesTold&) = delete;

 private:
  EventLog& log_;
  bool on_;
};

}  // namespace

std::string NothingToBackUpHint(const ProgramState& state) {
  return "ОШИБКА! Резервные копии не созданы. Создайте или включите задачи в окне программы (" +
         state.system.ExecutablePath() + " window) или в файле " + state.context.ConfigFilePath() +
         ".";
}

RunResult RunTasks(ProgramState& state) { return RunTasks(state, RunRequest{}); }

RunResult RunTasks(ProgramState& state, const RunRequest& request) {
  const ProgramSettings& s = state.settings;
  const StringTable& tasks = state.TaskGrid;
  auto switched_off = [&tasks](int row) { return TaskView(tasks, row).IsSwitchedOff(); };
  const LinesTold lines_told(state.log, request.progress);
  const std::optional<int> alone = request.only_task;
  // The rows this run archives: the switched-on tasks due today, or the one run alone.
  auto archived_here = [&](int row) {
    if (alone) return row == *alone;
    return !switched_off(row) && TaskView(tasks, row).RunsOn(platform::Weekday(state.system.Now()));
  };

  if (!state.system.FileExists(state.context.ProgramDir + std::string(platform::kArchiverName))) {
    state.WriteLog(1,
                   "ОШИБКА! Не найден файл архиватора RAR.EXE! Он должен находиться в каталоге "
                   "программы резервного копирования! Выполнение задач невозможно!");
    return RunResult::kNotDone;
  }
  if (s.NumberOfTasks == 0) return NothingToBackUp(state, "ОШИБКА! Список задач пуст!");
  bool any_on = false;
  for (int row = 0; row < tasks.RowCount() && !any_on; ++row) any_on = !switched_off(row);
  if (!any_on) {
    return NothingToBackUp(state, "Попытка выполнения задач. ОШИБКА! Все задачи выключены!");
  }

  if (alone) {
    if (*alone < 0 || *alone >= tasks.RowCount() || tasks.Cell(kTaskName, *alone).empty() ||
        switched_off(*alone)) {
      state.WriteLog(1, "ОШИБКА! Задача для выполнения вне расписания не найдена или выключена!");
      return RunResult::kNotDone;
    }
    state.WriteLog(
        1, "Задача: " + tasks.Cell(kTaskName, *alone) + " запущена вручную, вне расписания.");
  }

  std::optional<std::string> root = ChooseRoot(state);
  if (!root) return RunResult::kNotDone;
  MakeCopyFolders(state, *root);
  // The disk of this run: the records planned for its archives carry it.
  UseDiskIdentity(state, *root);
  // Two settings naming one copy folder: the tasks are archived, but no copy is moved or
  // deleted, and none is planned to be.
  const std::optional<std::string> shared = SharedCopyFolder(state);
  if (shared) {
    const std::string line = "ОШИБКА! Ключи " + *shared +
                             " называют один и тот же каталог копий! Перемещения и удаления "
                             "копий не планируются и не выполняются, пока ключи не исправлены.";
    state.WriteLog(1, line);
    state.PagerMemo.push_back(platform::EncodeKoi8rLossy(line));
  }

  bool done = !shared;
  bool incomplete = false;
  ScheduleRunMemory schedules;  // a record that cannot be carried out is tried once per run
  TaskStart told;
  for (int row = 0; row < tasks.RowCount(); ++row) told.count += archived_here(row) ? 1 : 0;
  for (int row = 0; row < tasks.RowCount(); ++row) {
    if (alone && row != *alone) continue;
    StopIfRequested(state);  // a stopped run ends here, and its closing steps follow
    if (archived_here(row)) ++told.number;
    const TaskOutcome outcome =
        switched_off(row)
            ? TaskOutcome::kDone
            : ProcessTask(state, *root, row, !shared, alone.has_value(), request.progress, told);
    done = done && outcome != TaskOutcome::kFailed;
    incomplete = incomplete || outcome == TaskOutcome::kIncomplete;
    StopIfRequested(state);
    if (!shared) ExecuteSchedules(state, schedules);
  }

  // Older copies are re-tested by batch runs, after the new archives.
  if (!state.context.InteractiveMode) done = RecheckOldCopies(state) && done;

  // The success line only when every due task was archived without errors (a task "С ОШИБКАМИ"
  // has its own pager line).
  if (done && state.PagerMemo.empty()) {
    state.PagerMemo.push_back(platform::EncodeKoi8rLossy("Резервное копирование выполнено!"));
  }
  if (!done) return RunResult::kNotDone;
  return incomplete ? RunResult::kIncomplete : RunResult::kDone;
}

}  // namespace rezerv
