/*
 * Translates between copy folders, their code digits, their settings fields and their settings
 * keys. SubPathOfCode chains the parser to SubPath, which returns a reference into the settings it
 * was given, so the result lives no longer than that object.
 */
#include "core/copy_folder.h"

#include "core/program_state.h"

namespace rezerv {

std::string CodeText(CopyFolder folder) { return std::to_string(static_cast<int>(folder)); }

std::optional<CopyFolder> ParseCopyFolder(std::string_view code) {
  // The length test comes first, so code[0] is never read from an empty text.
  if (code.size() != 1 || code[0] < '0' || code[0] > '5') return std::nullopt;
  return static_cast<CopyFolder>(code[0] - '0');
}

const std::string& SubPath(const ProgramSettings& settings, CopyFolder folder) {
  // Static, because the function returns a reference that must stay valid after it ends.
  static const std::string kNone;
  switch (folder) {
    case CopyFolder::kDaily:
      return settings.DailyPath;
    case CopyFolder::kPeriodicaly:
      return settings.PeriodicalyPath;
    case CopyFolder::kWeekly:
      return settings.WeeklyPath;
    case CopyFolder::kMonthly:
      return settings.MonthlyPath;
    case CopyFolder::kYearly:
      return settings.YearlyPath;
    case CopyFolder::kDelete:
      break;
  }
  return kNone;
}

std::string_view SubPathKey(CopyFolder folder) {
  switch (folder) {
    case CopyFolder::kDaily:
      return "DailyPath";
    case CopyFolder::kPeriodicaly:
      return "PeriodicalyPath";
    case CopyFolder::kWeekly:
      return "WeeklyPath";
    case CopyFolder::kMonthly:
      return "MonthlyPath";
    case CopyFolder::kYearly:
      return "YearlyPath";
    case CopyFolder::kDelete:
      break;
  }
  return {};
}

const std::string& SubPathOfCode(const ProgramSettings& settings, std::string_view code) {
  // A text that is no code is treated as kDelete, so the caller gets the same empty text for "9"
  // as for "0".
  return SubPath(settings, ParseCopyFolder(code).value_or(CopyFolder::kDelete));
}

}  // namespace rezerv
