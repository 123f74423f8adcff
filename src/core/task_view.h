#pragma once
// A typed view of one row of the task table: the row's text cells read as what they mean. The
// table and the configuration file keep the cells as text; the view only reads them, and a
// count is converted each time it is asked for.

#include <cstdint>
#include <string>

#include "core/copy_folder.h"
#include "core/string_table.h"
#include "core/task_record.h"

namespace rezerv {

// The week of the month in which the monthly copy is taken (MonthlyFirstOrLastWeek).
enum class MonthlyWeek {
  kFirst,    // "0"
  kLast,     // "1"
  kNeither,  // any other text: no monthly copy
};

// The task list's reading of TaskOnOFF.
enum class OnOffMark {
  kNone,  // empty: the list shows no state
  kOn,    // any other text than "0"
  kOff,   // exactly "0"
};

// A view of row `row` of a task table; it must not outlive the table, and the row must exist
// while it is used (every reader throws std::out_of_range otherwise).
class TaskView {
 public:
  TaskView(const StringTable& tasks, int row) : tasks_(tasks), row_(row) {}

  const std::string& Cell(TaskColumn column) const { return tasks_.Cell(column, row_); }
  const std::string& Name() const { return Cell(kTaskName); }
  const std::string& Directory() const { return Cell(kDirectory); }
  const std::string& Exceptions() const { return Cell(kExceptions); }
  const std::string& Password() const { return Cell(kTaskPassword); }

  // The run's rule: switched off when TaskOnOFF, without leading and trailing blanks and
  // control characters, is "0"; an empty or any other value counts as switched on.
  bool IsSwitchedOff() const;
  // The task list's and the on/off button's rule, on the cell exactly as stored.
  OnOffMark Mark() const;

  // The flag of weekday w (Monday = 1 ... Sunday = 7) is "1".
  bool RunsOn(int weekday) const;
  // No weekday flag is "0": a daily task, whose copies go to the daily folder.
  bool IsDaily() const;
  // The folder a new archive of the task is stored in: daily for a daily task, else periodic.
  CopyFolder FirstFolder() const {
    return IsDaily() ? CopyFolder::kDaily : CopyFolder::kPeriodicaly;
  }
  // The first weekday, Monday first, whose flag is "1"; Monday when none is.
  int FirstTickedWeekday() const;

  // The keep counts and the yearly month (0 = January ... 11 = December), each converted with
  // StrToInt: a text that is no whole number throws Error.
  int32_t DailyCount() const;
  int32_t WeeklyCount() const;
  int32_t MonthlyCount() const;
  int32_t YearlyCount() const;
  int32_t YearlyMonth() const;

  MonthlyWeek MonthlyCopyWeek() const;

 private:
  const StringTable& tasks_;
  int row_;
};

// Writes TaskOnOFF of the row: "1" to switch the task on, "0" to switch it off.
void SetTaskOnOff(StringTable& tasks, int row, bool on);

}  // namespace rezerv
