/*
 * Turns what a user typed, a task name and perhaps a day, into what a command works on: a row of
 * the task grid, the copies found for it, the password and the archiver's path. ReadTaskCopies
 * chains the smaller lookups and maps their failures to exit codes. A lookup that fails tells the
 * error itself and returns nullopt, so callers only have to stop. Everything here reads the loaded
 * state through call.state, which must not be null.
 */
#include "cli/command_support.h"

#include "backup/archiver.h"
#include "backup/copy_for_date.h"
#include "cli/terminal.h"
#include "core/copy_folder.h"
#include "core/task_record.h"
#include "core/task_view.h"
#include "platform/date_time.h"
#include "platform/paths.h"

namespace rezerv {

void TellError(CommandCall& call, const std::string& text) {
  call.system.WriteStandardError("rezerv: " + text + "\n");
}

// Scans the grid from row 0, so with duplicate names the first row wins. The names passed on the
// way are gathered for the error, which is why a miss can list every task without a second pass.
std::optional<int> TaskRow(CommandCall& call, const std::string& name) {
  ProgramState& state = *call.state;
  std::string names;
  for (int row = 0; row < state.CountTasks(); ++row) {
    const std::string& task = TaskView(state.TaskGrid, row).Name();
    if (task == name) return row;
    names += (names.empty() ? "" : ", ") + task;
  }
  TellError(call, "нет задачи " + name + (names.empty() ? " (задач нет)" : "; задачи: " + names));
  return std::nullopt;
}

// A grid without tasks gives an empty vector when no name is given, which is a success; nullopt is
// kept for a name that was not found.
std::optional<std::vector<int>> TaskRows(CommandCall& call,
                                         const std::optional<std::string>& name) {
  if (name) {
    const std::optional<int> row = TaskRow(call, *name);
    if (!row) return std::nullopt;
    return std::vector<int>{*row};
  }
  std::vector<int> rows;
  for (int row = 0; row < call.state->CountTasks(); ++row) rows.push_back(row);
  return rows;
}

std::optional<std::string> TaskPassword(CommandCall& call, int row) {
  const TaskView task(call.state->TaskGrid, row);
  // A password that is still sealed in the loaded record is of no use to the archiver, so it is
  // refused here instead of being passed on.
  if (!IsSealedPassword(task.Password())) return task.Password();
  TellError(call, "сохранённый пароль задачи " + task.Name() +
                      " прочитать не удалось (он зашифрован для другого пользователя или "
                      "компьютера); восстановите копию из окна программы, введя пароль");
  return std::nullopt;
}

std::vector<FoundCopy> CopiesOfTask(CommandCall& call, int row) {
  const ProgramState& state = *call.state;
  return FindCopies(call.system, state.settings, state.context.ProgramDir,
                    TaskView(state.TaskGrid, row).Name());
}

std::optional<std::vector<FoundCopy>> CopiesUpTo(CommandCall& call, std::vector<FoundCopy> copies,
                                                 const std::optional<std::string>& day,
                                                 bool newest_only) {
  size_t first = 0;
  if (day) {
    const std::optional<std::string> stamp = DateStampOfTyped(*day);
    if (!stamp) {
      TellError(call, "дата " + *day + " не в виде ДД.ММ.ГГГГ");
      return std::nullopt;
    }
    // copies must be newest first, so that everything from the found index on is old enough. With
    // copies of the 10th, 8th and 5th and the day the 9th, first is 1 and the 8th and 5th stay.
    // When no copy is old enough, first becomes the size and the erase empties the list: an empty
    // result, not an error.
    first = CopyForDate(copies, *stamp).value_or(copies.size());
  }
  copies.erase(copies.begin(), copies.begin() + static_cast<std::ptrdiff_t>(first));
  // The size check matters for an empty list: resize(1) would add a default-made copy that does
  // not exist.
  if (newest_only && copies.size() > 1) copies.resize(1);
  return copies;
}

std::optional<TaskCopies> ReadTaskCopies(CommandCall& call, const std::string& task_name,
                                         const std::optional<std::string>& day, bool newest_only,
                                         int* exit_code) {
  // Sets the exit code and gives the empty result in one step, so that no failing path leaves
  // *exit_code unset.
  const auto fail = [exit_code](int code) -> std::optional<TaskCopies> {
    *exit_code = code;
    return std::nullopt;
  };
  const std::optional<int> row = TaskRow(call, task_name);
  if (!row) return fail(kTerminalUsage);
  std::optional<std::vector<FoundCopy>> copies =
      CopiesUpTo(call, CopiesOfTask(call, *row), day, newest_only);
  if (!copies) return fail(kTerminalUsage);
  // CopiesUpTo treats an empty list as a valid answer; it becomes an error here, which lets
  // callers use copies.front() unchecked.
  if (copies->empty()) {
    TellError(call, "нет копий задачи " + task_name + (day ? " не новее " + *day : ""));
    return fail(kTerminalCannotStart);
  }
  // Both lookups run before either is tested, so a user lacking both the password and the archiver
  // is told of both at once.
  std::optional<std::string> password = TaskPassword(call, *row);
  std::optional<std::string> archiver = Archiver(call);
  if (!password || !archiver) return fail(kTerminalCannotStart);
  return TaskCopies{std::move(*copies), std::move(*password), std::move(*archiver)};
}

std::string CopyLine(const ProgramSettings& settings, const FoundCopy& copy) {
  return platform::ShownDate(copy.date_stamp) + "  " + SubPath(settings, copy.folder) + "  " +
         (copy.root == CopyRoot::kMain ? "основной: " : "резервный: ") + copy.root_path + "  " +
         SizeText(copy.size) + "  " + copy.path;
}

std::optional<std::string> Archiver(CommandCall& call) {
  // The folder and the name are joined with nothing between them, so the separator has to be part
  // of one of the two.
  const std::string path = call.state->context.ProgramDir + std::string(platform::kArchiverName);
  if (call.system.FileExists(path)) return path;
  TellError(call, "не найден архиватор " + path);
  return std::nullopt;
}

int TellUsage(CommandCall& call, const std::string& args_error, const std::string& usage) {
  TellError(call, (args_error.empty() ? "" : args_error + "; ") + "вызов: " + usage);
  return kTerminalUsage;
}

void ShowAndLog(CommandCall& call, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    call.out << line << "\n";
    call.state->WriteLog(1, line);
  }
}

}  // namespace rezerv
