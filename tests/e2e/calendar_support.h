#pragma once
// What the end-to-end tests that run the program day after day under faketime share: their
// tasks, the dates of their planned operations and the configuration file they start from.

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/date_time.h"

namespace rezerv::testing {

// One task of such a run, every key of its section.
struct CalendarTask {
  std::string name;
  std::array<bool, 7> days;  // Monday first
  int daily, weekly, monthly;
  std::string week;  // MonthlyFirstOrLastWeek: "0" first week, "1" last week
  int yearly, yearly_month;
};

// The copy folders by their codes ("1" daily ... "5" yearly; "0", a deletion, has none).
inline const char* const kCopyFolders[] = {"",        "Daily/",   "Periodicaly/",
                                           "Weekly/", "Monthly/", "Yearly/"};

inline std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// "yyyymmdd" of a year, month (may run past 12) and day; a day the month lacks becomes its last.
inline std::string DueDate(int year, int month, int day) {
  year += (month - 1) / 12;
  month = (month - 1) % 12 + 1;
  return std::to_string(year) + TwoDigits(month) +
         TwoDigits(std::min(day, platform::DaysInMonth(year, month)));
}

// A Backup.cfg that copies into backup_root (no reserve root, no quota) with the default copy
// folders, keeps log_rows lines of log, reports as report_type says, and holds the tasks, each
// switched on over data_folder.
inline std::string CalendarConfig(const std::string& backup_root, const std::string& data_folder,
                                  const std::vector<CalendarTask>& tasks, int log_rows,
                                  int report_type) {
  std::string config = "[Settings]\nBackupPath=" + backup_root +
                       "\nReservedPath=\nDailyPath=Daily/\nPeriodicalyPath=Periodicaly/\n"
                       "WeeklyPath=Weekly/\nMonthlyPath=Monthly/\nDiskQuota=0\n"
                       "LogFileRowCount=" +
                       std::to_string(log_rows) + "\nReportType=" + std::to_string(report_type) +
                       "\nNumberOfTasks=" + std::to_string(tasks.size()) +
                       "\nNumberOfSchedules=0\nRAR_CompressMetod=0\nRAR_ShowMessage=0\n"
                       "ActivateSort=1\nSMTPPort=25\nMailReportDetails=0\n";
  static const char* const kDayNames[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                          "Friday", "Saturday", "Sunday"};
  for (size_t n = 0; n < tasks.size(); ++n) {
    const CalendarTask& t = tasks[n];
    config += "[Task" + std::to_string(n + 1) + "]\nTaskName=" + t.name + "\nDirectory=\"" +
              data_folder + "\"\nDaily=" + std::to_string(t.daily) +
              "\nWeekly=" + std::to_string(t.weekly) + "\n";
    for (int w = 0; w < 7; ++w) {
      config += std::string("WeeklyDay_") + kDayNames[w] + "=" + (t.days[w] ? "1" : "0") + "\n";
    }
    config += "Monthly=" + std::to_string(t.monthly) + "\nMonthlyFirstOrLastWeek=" + t.week +
              "\nYearly=" + std::to_string(t.yearly) +
              "\nYearlyMounth=" + std::to_string(t.yearly_month) + "\nTaskOnOff=1\n";
  }
  return config;
}

}  // namespace rezerv::testing
