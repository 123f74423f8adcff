/*
 * Turns the text cells of one task row into flags, counts and enum values. Each call reads the
 * table again through the stored reference and keeps nothing, so a flag written by SetTaskOnOff
 * shows in the next reading of the same view. Only that setter changes the table.
 */
#include "core/task_view.h"

#include "core/conversion.h"
#include "platform/text_rules.h"

namespace rezerv {

bool TaskView::IsSwitchedOff() const { return platform::Trim(Cell(kTaskOnOFF)) == "0"; }

OnOffMark TaskView::Mark() const {
  const std::string& cell = Cell(kTaskOnOFF);
  if (cell.empty()) return OnOffMark::kNone;
  return cell == "0" ? OnOffMark::kOff : OnOffMark::kOn;
}

bool TaskView::RunsOn(int weekday) const {
  return tasks_.Cell(WeekdayColumn(weekday), row_) == "1";
}

bool TaskView::IsDaily() const {
  for (int w = 1; w <= 7; ++w) {
    // Tests for "0", not for the absence of "1": an empty flag or an "x" leaves the task daily
    // although RunsOn is false for that day.
    if (tasks_.Cell(WeekdayColumn(w), row_) == "0") return false;
  }
  return true;
}

int TaskView::FirstTickedWeekday() const {
  for (int w = 1; w <= 7; ++w) {
    if (RunsOn(w)) return w;
  }
  return 1;
}

int32_t TaskView::DailyCount() const { return StrToInt(Cell(kDaily)); }
int32_t TaskView::WeeklyCount() const { return StrToInt(Cell(kWeekly)); }
int32_t TaskView::MonthlyCount() const { return StrToInt(Cell(kMonthly)); }
int32_t TaskView::YearlyCount() const { return StrToInt(Cell(kYearly)); }
int32_t TaskView::YearlyMonth() const { return StrToInt(Cell(kYearlyMounth)); }

MonthlyWeek TaskView::MonthlyCopyWeek() const {
  const std::string& cell = Cell(kMonthlyFirstOrLastWeek);
  if (cell == "0") return MonthlyWeek::kFirst;
  if (cell == "1") return MonthlyWeek::kLast;
  return MonthlyWeek::kNeither;
}

void SetTaskOnOff(StringTable& tasks, int row, bool on) {
  tasks.SetCell(kTaskOnOFF, row, on ? "1" : "0");
}

}  // namespace rezerv
