/*
 * Turns a stored task record into editable fields and back, with the refusals of OK in between.
 * TaskInputOf fills the fields, NameAndFolderProblems and ValueProblems return messages, and
 * WriteTaskRecord stores the result. The writer checks nothing itself, so it relies on both lists
 * having come back empty. The functions share no state: what one learns, such as a sealed
 * password, reaches the next through TaskInput.
 */
#include "core/task_input.h"

#include <algorithm>

#include "core/conversion.h"
#include "core/source_folders.h"
#include "core/task_checks.h"
#include "core/task_record.h"
#include "platform/error.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"

namespace rezerv {

namespace {

constexpr int kMonthCount = 12;

// The yearly month of a record, or Error naming the task.
int MonthOf(const TaskView& task) {
  const std::string_view text = platform::Trim(task.Cell(kYearlyMounth));
  // Stays -1 when StrToInt throws, so text that is no number gets the same message as a number out
  // of range.
  int month = -1;
  try {
    month = StrToInt(text);
  } catch (const Error&) {
  }
  if (month < 0 || month >= kMonthCount) {
    throw Error("Задачу " + task.Name() + " нельзя открыть: месяц годовой копии '" +
                std::string(text) + "' не является числом от 0 до 11.");
  }
  return month;
}

// The weekday flags win over the counts: with every day on, a Daily and Weekly of "0" still give
// kDaily. Otherwise Weekly is asked before Daily.
TaskMode ModeOf(const TaskView& task) {
  if (task.IsDaily()) return TaskMode::kDaily;
  if (task.Cell(kWeekly) != "0") return TaskMode::kPeriodic;
  if (task.Cell(kDaily) != "0") return TaskMode::kDaily;
  return TaskMode::kNeither;
}

std::string Trimmed(const std::string& text) { return std::string(platform::Trim(text)); }

}  // namespace

TaskInput TaskInputOf(const TaskView& task) {
  TaskInput input;
  // Comes first because it may throw: a record with a bad month is given up before its other cells
  // are read.
  input.month = MonthOf(task);
  input.name = task.Name();
  for (std::string& folder : ReadDirectoryFolders(task.Directory())) {
    // The first occurrence keeps its place: /a /b /a /c becomes /a /b /c.
    if (std::find(input.folders.begin(), input.folders.end(), folder) == input.folders.end()) {
      input.folders.push_back(std::move(folder));
    }
  }
  input.exceptions = task.Exceptions();
  input.mode = ModeOf(task);
  input.daily_count = task.Cell(kDaily);
  input.weekly_count = task.Cell(kWeekly);
  // The array counts from 0 and RunsOn from 1, both starting on Monday.
  for (int day = 0; day < 7; ++day) input.weekdays[day] = task.RunsOn(day + 1);
  input.monthly = task.Cell(kMonthly) != "0";
  // For a stored "0" the default of TaskInput stays, so switching the copy on again offers 12
  // instead of 0.
  if (input.monthly) input.monthly_count = task.Cell(kMonthly);
  input.last_week = task.Cell(kMonthlyFirstOrLastWeek) != "0";
  input.yearly = task.Cell(kYearly) != "0";
  if (input.yearly) input.yearly_count = task.Cell(kYearly);
  input.keep_sealed_password = IsSealedPassword(task.Password());
  if (!input.keep_sealed_password) input.password = input.password_repeat = task.Password();
  return input;
}

std::vector<std::string> NameAndFolderProblems(const TaskInput& input, const StringTable& tasks,
                                               int own_row) {
  const std::string name = Trimmed(input.name);
  // Returning here also keeps an empty name away from TaskNameProblem, which expects a trimmed
  // name that is not empty.
  if (name.empty() || input.folders.empty()) {
    return {"Необходимо обязательно заполнить поле 'Наименование' и выберите каталоги архивации."};
  }
  if (auto problem = TaskNameProblem(name, tasks, own_row)) return {std::move(*problem)};
  return {};
}

std::vector<std::string> ValueProblems(const TaskInput& input) {
  std::vector<std::string> problems;
  struct Count {
    // Refers to the caller's input, so the array must not outlive this call.
    const std::string& text;
    int minimum;
    const char* label;
    bool may_be_empty;  // an empty monthly or yearly count is stored as "1"
  };
  const Count counts[] = {{input.daily_count, 1, kDailyCountLabel, false},
                          {input.weekly_count, 0, kWeeklyCountLabel, false},
                          {input.monthly_count, 0, kMonthlyCountLabel, true},
                          {input.yearly_count, 0, kYearlyCountLabel, true}};
  for (const Count& c : counts) {
    // Only a text of no characters is excused. A lone blank goes on to be refused, so
    // WriteTaskRecord does not trim an accepted count to nothing.
    if (c.may_be_empty && c.text.empty()) continue;
    if (auto problem = KeepCountProblem(c.text, c.minimum, c.label)) {
      problems.push_back(std::move(*problem));
    }
  }

  const std::string limit = std::to_string(kMaxTaskValueLength);
  // Measures the composed value as it will be stored, with its quotes, not the sum of the folder
  // names.
  if (platform::CharCount(ComposeDirectory(input.folders)) > kMaxTaskValueLength) {
    problems.push_back("Список каталогов для архивации длиннее " + limit +
                       " символов. Уберите часть каталогов.");
  }
  if (platform::CharCount(input.exceptions) > kMaxTaskValueLength) {
    problems.push_back("Список исключаемых расширений длиннее " + limit +
                       " символов. Отметьте часть из них.");
  }

  // At most one password message is given. A password that began with the mark would be taken for
  // a sealed one when read back.
  if (input.password != input.password_repeat) {
    problems.push_back("Пароль не совпадает! Повторите ввод пароля.");
  } else if (IsSealedPassword(input.password)) {
    problems.push_back("Пароль не может начинаться с " + std::string(kSealedPasswordMark) + ".");
  }
  return problems;
}

void WriteTaskRecord(const TaskInput& input, StringTable& tasks, int row) {
  const auto set = [&](int column, std::string value) {
    tasks.SetCell(column, row, std::move(value));
  };
  const auto copies = [](bool on, const std::string& count) -> std::string {
    if (!on) return "0";
    return count.empty() ? "1" : Trimmed(count);
  };
  set(kTaskName, Trimmed(input.name));
  set(kDirectory, ComposeDirectory(input.folders));
  set(kExceptions, input.exceptions);
  // An empty count leaves the cell as it was.
  if (!input.daily_count.empty()) set(kDaily, Trimmed(input.daily_count));
  if (!input.weekly_count.empty()) set(kWeekly, Trimmed(input.weekly_count));
  for (int day = 0; day < 7; ++day) {
    // Daily mode overrides the ticks, so ModeOf reads the record back as daily.
    const bool runs = input.mode == TaskMode::kDaily || input.weekdays[day];
    set(WeekdayColumn(day + 1), runs ? "1" : "0");
  }
  set(kMonthly, copies(input.monthly, input.monthly_count));
  set(kMonthlyFirstOrLastWeek, input.last_week ? "1" : "0");
  set(kYearly, copies(input.yearly, input.yearly_count));
  set(kYearlyMounth, std::to_string(std::max(input.month, 0)));
  set(kTaskOnOFF, "1");
  // A typed password replaces the sealed one even while the flag is set; without the flag an empty
  // password clears the cell.
  if (!(input.keep_sealed_password && input.password.empty())) {
    set(kTaskPassword, input.password);
  }
}

}  // namespace rezerv
