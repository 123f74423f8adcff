#pragma once
// Task records for tests and sample data: one row of the task table, built cell by cell, that a
// test adds to a table or writes as a [Task<N>] section of a configuration file. Every cell is
// empty until it is set.

#include <string>
#include <string_view>
#include <vector>

#include "core/string_table.h"
#include "core/task_record.h"

namespace rezerv::testing {

class TaskBuilder {
 public:
  explicit TaskBuilder(std::string name = "");

  // What the task editor writes for a new task with its defaults: kept 31 days, 16 weeks,
  // 12 months (monthly copy in the first week) and 70 years (yearly copy in January), due on
  // every weekday, switched on.
  TaskBuilder& EditorDefaults();

  TaskBuilder& Set(TaskColumn column, std::string value);
  // Every cell (the name included) set to value.
  TaskBuilder& AllCells(const std::string& value);
  TaskBuilder& Directory(std::string value) { return Set(kDirectory, std::move(value)); }
  TaskBuilder& Exceptions(std::string value) { return Set(kExceptions, std::move(value)); }
  TaskBuilder& Daily(std::string value) { return Set(kDaily, std::move(value)); }
  TaskBuilder& Weekly(std::string value) { return Set(kWeekly, std::move(value)); }
  TaskBuilder& Monthly(std::string value) { return Set(kMonthly, std::move(value)); }
  TaskBuilder& MonthlyWeek(std::string value) {
    return Set(kMonthlyFirstOrLastWeek, std::move(value));
  }
  TaskBuilder& Yearly(std::string value) { return Set(kYearly, std::move(value)); }
  TaskBuilder& YearlyMounth(std::string value) { return Set(kYearlyMounth, std::move(value)); }
  TaskBuilder& OnOff(std::string value) { return Set(kTaskOnOFF, std::move(value)); }
  TaskBuilder& LastRun(std::string value) { return Set(kTaskLastRun, std::move(value)); }
  TaskBuilder& Password(std::string value) { return Set(kTaskPassword, std::move(value)); }
  // The seven weekday flags, Monday first, one character each: "1111100" is Monday to Friday.
  TaskBuilder& Days(std::string_view flags);

  const std::vector<std::string>& Cells() const { return cells_; }
  // Adds the record by the table's rule (the empty table's single row is filled) and returns
  // its row.
  int AddTo(StringTable& tasks) const;

  // The [Task<n>] section of a configuration file: one "Key=value" line for every cell that was
  // set, in column order, with the keys the program writes (TaskOnOff for column 16).
  std::string Section(int n) const;

 private:
  std::vector<std::string> cells_;
  std::vector<bool> set_;
};

}  // namespace rezerv::testing
