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
  int32_t SMTPSecurity = 0;  // 0 none, 1 STARTTLS, 2 TLS from the first byte
  std::string SMTPUser;
  // The password that the apply keeps: the one typed, or the stored one when none was typed and
  // it was not cleared. Never in a message.
  std::string SMTPPassword;
  std::string SMTPCAFile;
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
  kSMTPSecurity,
  kSMTPUser,
  kSMTPPassword,
  kSMTPCAFile,
  kMailFrom,
  kMailTo,
  kMailPager,
};

struct SettingsRefusal {
  SettingsField field;
  std::string message;  // names the field by its label; never holds what a field holds
};

// The first field that cannot be taken over, or std::nullopt when all can:
// - the main root and the five sub-paths must not be empty (blanks only count as empty);
// - a sub-path must stay below the root: not absolute, no ".." level, not the root itself (".");
//   and no two sub-paths may name the same folder (compared by platform::SameSubPath: "./Daily",
//   "Daily//" and "Daily/." are one folder);
// - the quota is a whole number from 0 to 4294967295, the log row count from 0 to 9999, the port
//   from 1 to 65535, each in plain decimal digits;
// - the security is 0, 1 or 2, and a login (a user that is not empty) needs 1 or 2: the mail
//   client never sends a password over a plain connection, so the security field is refused;
// - no text holds a control character (the reserve path only counts while reserve_on).
std::optional<SettingsRefusal> CheckSettingsInput(const SettingsInput& input);

// The message for a stored LogFileRowCount that the dialog's field (four digit positions) cannot
// hold, outside 0..9999; std::nullopt for one it can. The dialog then leaves the field empty
// rather than show the value cut to four digits, so an apply never takes a cut value over.
std::optional<std::string> StoredRowCountProblem(int32_t row_count);

// The same checks for the fields of the mail server and the addresses only (from SMTPServer to
// MailPager): what a test message needs.
std::optional<SettingsRefusal> CheckMailInput(const SettingsInput& input);

// current with the mail server and the addresses of input that CheckMailInput accepted: the
// port converted, everything else as typed.
ProgramSettings MailSettings(const ProgramSettings& current, const SettingsInput& input);

// The settings after an apply of input that CheckSettingsInput accepted: the paths with a
// trailing separator appended where they lack one, ReservedPath empty while the reserve is off
// and "./" while it is on without a path, the numbers converted, everything else as typed. The
// fields that the dialog does not show (the counts) come from current.
ProgramSettings AppliedSettings(const ProgramSettings& current, const SettingsInput& input);

// True when an apply moves the tree of copies: BackupPath or a sub-path differs. The planned
// operations name their files by copy-folder code, so they would look in the new folders.
bool MovesCopyFolders(const ProgramSettings& before, const ProgramSettings& after);

}  // namespace rezerv
