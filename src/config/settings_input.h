#pragma once
// The settings as the settings dialog's fields hold them, the checks an apply makes before it
// takes anything over, and the settings that an accepted apply leaves.
//
// An apply is all or nothing: CheckSettingsInput refuses the first field that cannot be taken
// over, and only input that it accepts goes into AppliedSettings.

#include <cstdint>
#include <optional>
#include <string>

#include "core/program_state.h"

namespace rezerv {

// The fields of the dialog, as typed (texts are UTF-8).
struct SettingsInput {
  std::string BackupPath;  // the main root
  bool reserve_on = false;
  std::string ReservedPath;  // trimmed of blanks at both ends
  std::string DailyPath;
  std::string WeeklyPath;
  std::string MonthlyPath;
  std::string YearlyPath;
  std::string PeriodicalyPath;
  std::string DiskQuota;        // MB
  std::string LogFileRowCount;  // trimmed of blanks
  int32_t ReportType = 0;
  int32_t RAR_CompressMetod = 3;
  bool RAR_ShowMessage = true;
  bool RAR_UseNTFSstream = false;
  bool ActivateSort = false;
  bool ShowFreeSpaceOnStartup = false;
  bool ShowArchErrorOnLog = true;
  std::string SMTPServer;
  std::string SMTPPort;
  std::string MailTo;
  std::string MailFrom;
  std::string MailPager;
  int32_t MailReportDetails = 0;
};

// The fields a check can refuse, in the order they are checked.
enum class SettingsField {
  kBackupPath,
  kReservedPath,
  kDailyPath,
  kWeeklyPath,
  kMonthlyPath,
  kYearlyPath,
  kPeriodicalyPath,
  kDiskQuota,
  kLogFileRowCount,
  kSMTPServer,
  kSMTPPort,
  kMailFrom,
  kMailTo,
  kMailPager,
};

struct SettingsRefusal {
  SettingsField field;
  std::string message;  // names the field by its label
};

// The first field that cannot be taken over, or std::nullopt when all can:
// - the main root and the five sub-paths must not be empty (blanks only count as empty);
// - a sub-path must stay below the root: not absolute, no ".." level; and no two sub-paths may
//   name the same folder (with a separator appended as the apply appends it);
// - the quota is a whole number from 0 to 4294967295, the log row count from 0 to 9999, the port
//   from 1 to 65535, each in plain decimal digits;
// - no text holds a control character (the reserve path only counts while reserve_on).
std::optional<SettingsRefusal> CheckSettingsInput(const SettingsInput& input);

// The settings after an apply of input that CheckSettingsInput accepted: the paths with a
// trailing separator appended where they lack one, ReservedPath empty while the reserve is off
// and "./" while it is on without a path, the numbers converted, everything else as typed. The
// fields that the dialog does not show (the counts) come from current.
ProgramSettings AppliedSettings(const ProgramSettings& current, const SettingsInput& input);

// True when an apply moves the tree of copies: BackupPath or a sub-path differs. The planned
// operations name their files by copy-folder code, so they would look in the new folders.
bool MovesCopyFolders(const ProgramSettings& before, const ProgramSettings& after);

}  // namespace rezerv
