#pragma once
// The copy rotation planner: right after a task's archive has been made it plans that copy's
// later life as Schedule records in RenameGrid: its deletion from the folder it was stored in,
// its promotion to the weekly, monthly and yearly copy folders, and its deletion from each.
// It touches no file; the schedule executor carries the records out on their due dates.
//
// Folders are named by their CopyFolder codes. Due dates are "yyyymmdd". A due day 29, 30 or 31
// that the due month lacks (29 February of a common year included) becomes that month's last day,
// so that every planned date is a real calendar day and falls due.

#include <cstdint>
#include <string>

#include "core/copy_folder.h"
#include "core/program_state.h"
#include "platform/date_time.h"

namespace rezerv {

// PlanRotation: plans every record of the archive file_name that the task in row task_row of
// TaskGrid has just made, stored in stored_in (the daily or the periodic folder); t is the task
// start time from which the archive's date stamp was formatted.
//   1. deletion from folder_code after Daily days (always);
//   2. when Daily >= 7 and t falls on the task's first ticked weekday (Monday when none is
//      ticked): move to the weekly folder after 7 days, deletion there after 7 * Weekly days;
//   3. after such a weekly copy, in the first week of the month (day <= 7, setting "0") or the
//      last week (day >= 23, setting "1"): the monthly copy (PlanMonthlyCopy);
//   4. after such a monthly copy in the month YearlyMounth + 1: move to the yearly folder on the
//      same day next year, deletion there Yearly years after that.
// Day counts run from the clock's current date (DaysFromNow); weekday, day, month and year come
// from t. Each count is converted (TaskView) where it is needed: a text that is no whole
// number throws Error, and the records planned before it stay.
void PlanRotation(ProgramState& state, int task_row, const std::string& file_name,
                  CopyFolder stored_in, const platform::DateTime& t);

// PlanMonthlyCopy: reads the clock once and plans, for file_name, the move from the weekly to
// the monthly folder one month later and the deletion there months + 1 months later, both on
// today's day of the month.
void PlanMonthlyCopy(ProgramState& state, int months, const std::string& file_name);

// AddScheduleRecord: appends the record (from, to, file_name, date, the run's disk RunDiskId)
// through ScheduleTable::Add
// unless an equal one is planned (constant time), and then logs at level 0
//   "Создано задание. dd.mm.yyyy перемещение файла F из каталога A в каталог B" (a move), or
//   "Создано задание. dd.mm.yyyy удаление файла F из каталога A" (to = 0),
// with the folders as their sub-path settings (empty text for a value outside the codes
// 1 .. 5). A duplicate adds nothing and logs nothing.
void AddScheduleRecord(ProgramState& state, CopyFolder from, CopyFolder to,
                       const std::string& file_name, const std::string& date);

// AddScheduleRecordAt: AddScheduleRecord with the date formatted "yyyymmdd".
void AddScheduleRecordAt(ProgramState& state, CopyFolder from, CopyFolder to,
                         const platform::DateTime& date, const std::string& file_name);

// DaysFromNow: the clock's current date and time n days later (n may be negative). Offsets
// beyond kMaxDayOffset either way are cut to it: such a date lies past the year 9999 (or
// before year 1) from any present day, so it never falls due, and the calendar stays in range.
inline constexpr int64_t kMaxDayOffset = 4'000'000;
platform::DateTime DaysFromNow(ProgramState& state, int64_t n);

// MonthsAhead: year and month (1..12) k months later (k may be negative) as the year in decimal
// followed by the month in two digits: (2024, 11, 1) -> "202412", (2024, 12, 1) -> "202501".
std::string MonthsAhead(int year, int month, int k);

}  // namespace rezerv
