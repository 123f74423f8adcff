#pragma once
// The columns of the task table (TaskGrid) and of the schedule table (RenameGrid), and the
// value forms shared by every reader of them.

#include <string_view>

namespace rezerv {

// Task record: 19 text cells; the names are the keys of the [Task<N>] sections.
enum TaskColumn : int {
  kTaskName = 0,
  kDirectory = 1,
  kExceptions = 2,
  kDaily = 3,
  kWeekly = 4,
  kWeeklyDayMonday = 5,  // ... kWeeklyDayMonday + 6 is Sunday
  kWeeklyDaySunday = 11,
  kMonthly = 12,
  kMonthlyFirstOrLastWeek = 13,
  kYearly = 14,
  kYearlyMounth = 15,
  kTaskOnOFF = 16,
  kTaskLastRun = 17,
  kTaskPassword = 18,
};
inline constexpr int kTaskColumnCount = 19;

// The weekday flag column of weekday w (Monday = 1 ... Sunday = 7).
constexpr int WeekdayColumn(int w) { return kWeeklyDayMonday + w - 1; }

// Schedule record: 4 text cells; the names are the keys of the [Schedule<N>] sections.
enum ScheduleColumn : int { kDirFrom = 0, kDirTo = 1, kFileName = 2, kDate = 3 };
inline constexpr int kScheduleColumnCount = 4;

// A TaskPassword cell that starts with this mark holds a stored password that could not be
// decrypted at start; it is kept as read, so the next save loses nothing, and a run refuses to
// archive the task without its password.
inline constexpr std::string_view kSealedPasswordMark = "{rezerv-v1}";

inline bool IsSealedPassword(std::string_view cell) {
  return cell.starts_with(kSealedPasswordMark);
}

}  // namespace rezerv
