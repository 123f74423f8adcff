/*
 * Holds one fixed list of key names for each kind of section and a helper that turns a list into
 * the form a test gets from a saved file. The lists are constants with no state behind them, and
 * inline lets several test sources include them without clashing definitions. The order of the
 * elements is part of the data: once KeyTexts has made a vector of texts, a plain comparison with
 * the keys read back fails on a missing, extra, renamed or swapped key alike. A change to the
 * written layout therefore has to be entered here by hand as well.
 */
#pragma once
// The layout of the configuration file as the tests expect it: the keys of each section in the
// order the program writes them. Written out here independently of the program's own tables, so
// a test that compares a saved file with it checks the program rather than restating it.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace rezerv::testing {

// The spellings, "PeriodicalyPath" and "RAR_CompressMetod" among them, are the ones found in the
// file itself, so tidying one here would make a comparison with a saved file fail. The size is
// written out and has to change together with the list: a 34th name under the size 33 does not
// compile, but with only 32 names left the last element would silently become an empty text, which
// then shows up as a key that no file holds.
inline constexpr std::array<std::string_view, 33> kSettingsKeys = {"BackupPath",
                                                                   "ReservedPath",
                                                                   "DailyPath",
                                                                   "PeriodicalyPath",
                                                                   "WeeklyPath",
                                                                   "MonthlyPath",
                                                                   "YearlyPath",
                                                                   "DiskQuota",
                                                                   "LogFileRowCount",
                                                                   "ReportType",
                                                                   "NumberOfTasks",
                                                                   "NumberOfSchedules",
                                                                   "RAR_CompressMetod",
                                                                   "RAR_ShowMessage",
                                                                   "RAR_UseNTFSstream",
                                                                   "ActivateSort",
                                                                   "ShowFreeSpaceOnStartup",
                                                                   "ShowArchErrorOnLog",
                                                                   "SMTPServer",
                                                                   "SMTPPort",
                                                                   "MailTo",
                                                                   "MailFrom",
                                                                   "MailPager",
                                                                   "MailReportDetails",
                                                                   "SMTPSecurity",
                                                                   "SMTPUser",
                                                                   "SMTPPassword",
                                                                   "SMTPCAFile",
                                                                   "ReportURL",
                                                                   "VerifyArchives",
                                                                   "StoredTypes",
                                                                   "RecheckMinutes",
                                                                   "RecoveryPercent"};

// In column order of the task record; column 16 as it is written.
inline constexpr std::array<std::string_view, 19> kTaskKeys = {"TaskName",
                                                               "Directory",
                                                               "Exceptions",
                                                               "Daily",
                                                               "Weekly",
                                                               "WeeklyDay_Monday",
                                                               "WeeklyDay_Tuesday",
                                                               "WeeklyDay_Wednesday",
                                                               "WeeklyDay_Thursday",
                                                               "WeeklyDay_Friday",
                                                               "WeeklyDay_Saturday",
                                                               "WeeklyDay_Sunday",
                                                               "Monthly",
                                                               "MonthlyFirstOrLastWeek",
                                                               "Yearly",
                                                               "YearlyMounth",
                                                               "TaskOnOff",
                                                               "TaskLastRun",
                                                               "TaskPassword"};

// These belong to the numbered sections [Schedule1], [Schedule2] and so on, one section for a
// pending operation. DirFrom and DirTo hold short codes rather than paths: the tests with
// hand-made files write "1" and "0" there and expect "9" to be refused.
inline constexpr std::array<std::string_view, 4> kScheduleKeys = {"DirFrom", "DirTo", "FileName",
                                                                  "Date"};

// A key list as texts, for comparing with the keys read back from a file.
template <size_t N>
std::vector<std::string> KeyTexts(const std::array<std::string_view, N>& keys) {
  // The range constructor builds a std::string from each view in turn, which it may do although
  // that conversion is explicit. The result keeps the order and owns its characters, so a test can
  // compare it, or change it, without touching the constant list. N is deduced from the argument,
  // so one template serves the lists of 33, 19 and 4 keys.
  return std::vector<std::string>(keys.begin(), keys.end());
}

}  // namespace rezerv::testing
