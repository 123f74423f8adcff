/*
 * Maps the copy-folder codes "1" to "5" to their path settings.
 */
#include "core/program_state.h"

namespace rezerv {

const std::string& CopyFolderText(const ProgramSettings& settings, std::string_view code) {
  // Static, because the function returns a reference that must stay valid after the call.
  static const std::string kNone;
  if (code.size() != 1) return kNone;
  switch (code[0]) {
    case '1': return settings.DailyPath;
    case '2': return settings.PeriodicalyPath;
    case '3': return settings.WeeklyPath;
    case '4': return settings.MonthlyPath;
    case '5': return settings.YearlyPath;
    default: return kNone;
  }
}

}  // namespace rezerv
