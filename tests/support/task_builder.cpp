/*
 * Collects one task row as cell texts beside a parallel list of flags telling which cells were
 * given a value. The setters go through Set, which keeps the two in step; AddTo hands over every
 * cell, while Section writes only the flagged ones, so a cell set to an empty text still gets its
 * line.
 */
#include "support/task_builder.h"

#include <stdexcept>

#include "support/config_layout.h"

namespace rezerv::testing {

static_assert(kTaskKeys.size() == kTaskColumnCount);

TaskBuilder::TaskBuilder(std::string name) : cells_(kTaskColumnCount), set_(kTaskColumnCount) {
  // An empty name leaves the cell unflagged, and Section then writes no line for it.
  if (!name.empty()) Set(kTaskName, std::move(name));
}

TaskBuilder& TaskBuilder::EditorDefaults() {
  return Daily("31")
      .Weekly("16")
      .Days("1111111")
      .Monthly("12")
      .MonthlyWeek("0")
      .Yearly("70")
      .YearlyMounth("0")
      .OnOff("1");
}

TaskBuilder& TaskBuilder::Set(TaskColumn column, std::string value) {
  cells_.at(column) = std::move(value);
  set_.at(column) = true;
  return *this;
}

TaskBuilder& TaskBuilder::AllCells(const std::string& value) {
  for (int column = 0; column < kTaskColumnCount; ++column) {
    Set(static_cast<TaskColumn>(column), value);
  }
  return *this;
}

TaskBuilder& TaskBuilder::Days(std::string_view flags) {
  if (flags.size() != 7) throw std::invalid_argument("seven weekday flags expected");
  // Weekdays count from 1, characters from 0: in "1111100", w = 6 takes flags[5], a "0".
  for (int w = 1; w <= 7; ++w) {
    Set(static_cast<TaskColumn>(WeekdayColumn(w)), std::string(1, flags[w - 1]));
  }
  return *this;
}

int TaskBuilder::AddTo(StringTable& tasks) const {
  tasks.AddRow(cells_);
  return tasks.RowCount() - 1;
}

std::string TaskBuilder::Section(int n) const {
  std::string text = "[Task" + std::to_string(n) + "]\n";
  for (int column = 0; column < kTaskColumnCount; ++column) {
    if (set_[column]) text += std::string(kTaskKeys[column]) + "=" + cells_[column] + "\n";
  }
  return text;
}

}  // namespace rezerv::testing
