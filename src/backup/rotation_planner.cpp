#include "backup/rotation_planner.h"

#include <algorithm>
#include <cstdio>

#include "core/task_view.h"

namespace rezerv {

namespace {

struct YearMonth {
  int64_t year;
  int month;  // 1..12
};

// k months after (year, month); months run 1..12 and whole years carry, backwards too.
YearMonth AddMonths(int64_t year, int month, int64_t k) {
  int64_t n = month - 1 + k;
  int64_t years = n >= 0 ? n / 12 : -((-n + 11) / 12);  // floor(n / 12)
  return {year + years, static_cast<int>(n - years * 12) + 1};
}

std::string TwoDigits(int value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

// "yyyymmdd" with the year in decimal; a day the month lacks becomes its last day. The
// Gregorian leap years repeat every 400 years, so the month length is looked up in the year of
// 2000..2399 that matches, which keeps the calendar in range for any year.
std::string DueDate(int64_t year, int month, int day) {
  int equivalent_year = static_cast<int>(2000 + ((year % 400) + 400) % 400);
  int last_day = platform::DaysInMonth(equivalent_year, month);
  return std::to_string(year) + TwoDigits(month) + TwoDigits(std::min(day, last_day));
}

}  // namespace

void PlanRotation(ProgramState& state, int task_row, const std::string& file_name,
                  CopyFolder stored_in, const platform::DateTime& t) {
  const TaskView task(state.TaskGrid, task_row);

  int32_t daily = task.DailyCount();
  AddScheduleRecordAt(state, stored_in, CopyFolder::kDelete, DaysFromNow(state, daily), file_name);

  bool weekly_planned = false;
  if (daily >= 7 && task.FirstTickedWeekday() == platform::Weekday(t)) {
    AddScheduleRecordAt(state, stored_in, CopyFolder::kWeekly, DaysFromNow(state, 7), file_name);
    int64_t weekly_days = int64_t{7} * task.WeeklyCount();
    AddScheduleRecordAt(state, CopyFolder::kWeekly, CopyFolder::kDelete,
                        DaysFromNow(state, weekly_days), file_name);
    weekly_planned = true;
  }

  // A monthly copy is taken from a weekly copy in the first or in the last week of the month;
  // either leads on to the yearly copy in the chosen month.
  bool monthly_planned = false;
  if (weekly_planned) {
    const MonthlyWeek week = task.MonthlyCopyWeek();
    if ((week == MonthlyWeek::kFirst && t.day <= 7) ||
        (week == MonthlyWeek::kLast && 31 - t.day <= 8)) {
      PlanMonthlyCopy(state, task.MonthlyCount(), file_name);
      monthly_planned = true;
    }
  }

  if (monthly_planned && t.month == int64_t{task.YearlyMonth()} + 1) {
    int64_t next_year = int64_t{t.year} + 1;
    AddScheduleRecord(state, CopyFolder::kMonthly, CopyFolder::kYearly, file_name,
                      DueDate(next_year, t.month, t.day));
    AddScheduleRecord(state, CopyFolder::kYearly, CopyFolder::kDelete, file_name,
                      DueDate(next_year + task.YearlyCount(), t.month, t.day));
  }
}

void PlanMonthlyCopy(ProgramState& state, int months, const std::string& file_name) {
  platform::DateTime now = state.system.Now();
  YearMonth move = AddMonths(now.year, now.month, 1);
  YearMonth deletion = AddMonths(now.year, now.month, int64_t{months} + 1);
  AddScheduleRecord(state, CopyFolder::kWeekly, CopyFolder::kMonthly, file_name,
                    DueDate(move.year, move.month, now.day));
  AddScheduleRecord(state, CopyFolder::kMonthly, CopyFolder::kDelete, file_name,
                    DueDate(deletion.year, deletion.month, now.day));
}

void AddScheduleRecord(ProgramState& state, CopyFolder from, CopyFolder to,
                       const std::string& file_name, const std::string& date) {
  ScheduleRecord record{CodeText(from), CodeText(to), file_name, date, state.context.RunDiskId};
  const std::string& from_text = SubPathOfCode(state.settings, record.DirFrom);
  const std::string& to_text = SubPathOfCode(state.settings, record.DirTo);
  if (!state.RenameGrid.Add(record)) return;

  std::string text = "Создано задание. " + platform::ShownDate(date);
  if (to != CopyFolder::kDelete) {
    text +=
        " перемещение файла " + file_name + " из каталога " + from_text + " в каталог " + to_text;
  } else {
    text += " удаление файла " + file_name + " из каталога " + from_text;
  }
  state.WriteLog(0, text);
}

void AddScheduleRecordAt(ProgramState& state, CopyFolder from, CopyFolder to,
                         const platform::DateTime& date, const std::string& file_name) {
  AddScheduleRecord(state, from, to, file_name, platform::FormatYmd(date));
}

platform::DateTime DaysFromNow(ProgramState& state, int64_t n) {
  return platform::AddDays(state.system.Now(), std::clamp(n, -kMaxDayOffset, kMaxDayOffset));
}

std::string MonthsAhead(int year, int month, int k) {
  YearMonth result = AddMonths(year, month, k);
  return std::to_string(result.year) + TwoDigits(result.month);
}

}  // namespace rezerv
