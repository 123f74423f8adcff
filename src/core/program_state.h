#pragma once
// Everything one process knows: the run context, the settings, the task and schedule tables,
// the event log and the mail lists. The windows and the batch run all work on one instance.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_log.h"
#include "core/schedule_table.h"
#include "core/string_table.h"
#include "core/task_record.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/text_codec.h"

namespace rezerv {

// Values fixed for the process.
struct RunContext {
  std::string CommandLine;  // arguments joined by blanks; never interpreted
  std::string ConfigFileName = "Backup.cfg";
  std::string LogFileName = "Backup.log";
  std::string ProgramDir;  // folder of the executable, trailing separator
  bool InteractiveMode = false;
  // The encoding the configuration file was read in, and is saved in.
  platform::TextEncoding ConfigEncoding = platform::TextEncoding::kWindows1251;
  // The passwords the configuration file held in the clear (a file written before passwords
  // were sealed): when no key can be had to seal them, they are saved again as they were read.
  std::set<std::string> PasswordsReadInClear;
  // The passwords the configuration file held sealed and that were opened, each with the stored
  // form it was read in: a password that is not changed is saved again in that form.
  std::map<std::string, std::string> PasswordsReadSealed;
  // The disk of the root the last run archived to (backup/disk_identity.h): its identity, which
  // the records it plans carry, and its name for the report; 0 and empty when it has none.
  uint64_t RunDiskId = 0;
  std::string RunDiskName;

  std::string ConfigFilePath() const { return ProgramDir + ConfigFileName; }
  std::string LogFilePath() const { return ProgramDir + LogFileName; }
};

// The file types that the archiver stores without compressing them (its -ms switch), as masks
// joined by ";". Every configuration file written before the list became a setting was packed
// with the first list, and keeps it while it lacks the key; a configuration this program makes
// itself gets the second, which adds the compressed formats of today: office documents (zip
// containers), pdf, png, archives and compressed streams, video, audio and the newer pictures.
inline constexpr std::string_view kClassicStoredTypes =
    "*.rar;*.arj;*.zip;*.jpg;*.jpeg;*.mp3;*.cab";
inline constexpr std::string_view kModernStoredTypes =
    "*.rar;*.arj;*.zip;*.jpg;*.jpeg;*.mp3;*.cab;*.docx;*.xlsx;*.pptx;*.odt;*.ods;*.odp;*.pdf;"
    "*.png;*.7z;*.gz;*.xz;*.bz2;*.zst;*.mp4;*.mkv;*.mov;*.webm;*.m4a;*.ogg;*.flac;*.heic;*.webp";

// The [Settings] of the configuration file, at their built-in defaults.
struct ProgramSettings {
  std::string BackupPath = platform::WithSeparator(".");
  std::string ReservedPath = platform::WithSeparator(".");
  std::string DailyPath = platform::WithSeparator("Daily");
  std::string PeriodicalyPath = platform::WithSeparator("Periodicaly");
  std::string WeeklyPath = platform::WithSeparator("Weekly");
  std::string MonthlyPath = platform::WithSeparator("Monthly");
  std::string YearlyPath = platform::WithSeparator("Yearly");
  uint32_t DiskQuota = 2048;  // MB of 1,048,576 bytes
  int32_t NumberOfTasks = 0;
  int32_t ReportType = 0;  // 0: every message; 1: level-1 messages only
  int32_t LogFileRowCount = 20;
  int32_t NumberOfSchedules = 0;
  int32_t RAR_CompressMetod = 3;
  bool RAR_ShowMessage = true;
  bool RAR_UseNTFSstream = false;
  bool ActivateSort = false;
  bool ShowFreeSpaceOnStartup = false;
  bool ShowArchErrorOnLog = true;
  std::string SMTPServer;
  int32_t SMTPPort = 25;
  std::string MailTo;
  std::string MailFrom;
  std::string MailPager;
  int32_t MailReportDetails = 0;  // 0: whole block; 1: error lines only
  int32_t SMTPSecurity = 0;       // 0: none; 1: STARTTLS required; 2: TLS from the first byte
  std::string SMTPUser;           // empty: no login
  std::string SMTPPassword;       // in the clear in memory only; stored sealed, never logged
  std::string SMTPCAFile;         // PEM file of trusted authorities; empty: the system's store
  std::string ReportURL;       // fetched by a batch run at its end with its outcome; empty: never
  bool VerifyArchives = true;  // every new archive is tested by the archiver (rar t)
  std::string StoredTypes = std::string(kClassicStoredTypes);  // stored, not compressed
  int32_t RecheckMinutes = 10;  // a batch run re-tests older copies this long; 0: never
  int32_t RecoveryPercent = 0;  // recovery record of new archives, % of their size; 0: none
};

class ProgramState {
 public:
  explicit ProgramState(platform::System& os) : system(os), TaskGrid(kTaskColumnCount), log(os) {}

  platform::System& system;
  RunContext context;
  ProgramSettings settings;
  StringTable TaskGrid;
  ScheduleTable RenameGrid;
  EventLog log;
  std::vector<std::string> MailMemo;    // body of the main report
  std::vector<std::string> PagerMemo;   // pager lines: KOI8-R bytes
  std::vector<std::string> StatusMemo;  // the task status table that ends the main report

  void WriteLog(int level, std::string_view text) { log.Write(settings.ReportType, level, text); }
  void WriteStartupLog(std::string_view text) { log.WriteStartup(text); }

  // NumberOfTasks as the task table's size demands: 0 for the empty table, else its rows.
  int32_t CountTasks() const { return TaskGrid.IsEmpty() ? 0 : TaskGrid.RowCount(); }
};

}  // namespace rezerv
