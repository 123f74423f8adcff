#pragma once
// The start and end of the process: defaults, choice of mode, configuration and log loaded,
// then either the windows (interactive mode) or one backup run (batch mode), then the mail
// report, the configuration file and the log file written back.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "platform/system.h"

namespace rezerv {

class WindowSession;

// The windows of interactive mode, created once the mode is known and before the configuration
// is read. Nothing below the UI knows more of them than this.
class Frontend {
 public:
  virtual ~Frontend() = default;
  // Runs the message loop until the main window is closed; the windows share the program folder
  // with batch runs through session.
  virtual void Run(WindowSession& session) = 0;
  // Shows an error that ended the start (the last-resort handler) and waits for the user.
  virtual void ShowFatalError(const std::string& message) = 0;
};

// Makes the windows; it is given the program's name and never its arguments, which a toolkit
// would interpret as options of its own.
using FrontendFactory =
    std::function<std::unique_ptr<Frontend>(ProgramState&, const std::string& program_name)>;

// LoadConfiguration: opens the log block, reads the configuration file, checks the free space
// of the backup disk, loads and trims the log file.
void LoadConfiguration(ProgramState& state);

// The start-up free-space check (uses BackupPath, DiskQuota, ShowFreeSpaceOnStartup).
void CheckStartupFreeSpace(ProgramState& state);

// The file in ProgramDir whose lock a running process holds.
inline constexpr char kLockFileName[] = "Backup.lock";
// The file in ProgramDir whose lock a batch run holds from its start to its end, before it takes
// kLockFileName, and the window never takes: a batch run that finds it taken refuses at once.
inline constexpr char kBatchLockFileName[] = "Backup.batch.lock";
// The longest a batch run waits for a run by hand from the window (which holds kLockFileName).
// The service's start time limit (TimeoutStartSec of the package's unit) is as long.
inline constexpr std::chrono::hours kLongestWait{20};

// Exit codes of the process.
inline constexpr int kExitDone = 0;        // every due task archived, or interactive mode
inline constexpr int kExitError = 1;       // an error ended the start, a closing step failed, or
                                           // the window could not be opened
inline constexpr int kExitNotDone = 2;     // a batch run that did not do its job (RunTasks)
inline constexpr int kExitIncomplete = 3;  // done, some files not archived ("С ОШИБКАМИ")

// The whole process. argv is the program's name followed by its arguments. Any argument at all,
// an empty one included, gives interactive mode; the arguments are never interpreted.
// Batch mode catches the stop requests (System::CatchStopRequests: the archiver is ended, the
// run stops with an error line and the closing steps run; a second request ends the process)
// and writes every log line to standard error as well (EventLog::MirrorToStandardError).
// Before the configuration is read the process takes the lock of ProgramDir + kLockFileName,
// a batch run first that of kBatchLockFileName; when another process holds one, the start
// reports "Программа резервного копирования уже работает с каталогом " + ProgramDir and ends
// with kExitError, touching no file. A batch run that finds only kLockFileName held (a window
// that reads, saves or runs the tasks by hand) says so on standard error and waits for it, at most
// kLongestWait and not past a stop request. A refused batch run also reads the settings (without
// the lock) and mails the reason (MailRefusedStart). Under the
// lock, after the configuration and the log are loaded, the temporary files of an interrupted
// run are removed (RemoveLeftovers). A batch run holds the lock to the end. Interactive mode
// releases it once the files are read, so that batch runs go on while the window is open
// (WindowSession), and takes it again for the closing steps, waiting while a run holds it and
// merging what the files gained meanwhile; when that fails (the lock, or a changed file that
// cannot be read or merged), the files are left as they are, the window's version is written
// beside them (WindowSession::KeepBeside), the frontend's error box names it, and the process
// ends with kExitError.
// An error that ends the start skips everything after it (then the mail, the configuration file
// and the log file are skipped and the files keep their previous contents). The closing steps
// (mail report, configuration file, log file) each run even when an earlier one failed.
// Errors go to the frontend's error box when there are windows, else to standard error and the
// system log. Returns kExitError after any such error or when the window was asked for by an
// argument and the frontend could make none (no display), else kExitNotDone when the batch run
// did not do its job or when a start without arguments found no configuration file and no window
// could open (a scheduled run before any task was made: the hint of NothingToBackUpHint goes to
// the log and standard error), else kExitIncomplete when a task was archived "С ОШИБКАМИ", else
// kExitDone. After a batch run the status of the tasks (CollectStatus, today counted) goes into
// StatusMemo for the main report, and a pager line for each overdue task into PagerMemo; then
// ReportURL is requested with the run's outcome (RequestReportUrl: "ok" for kExitDone,
// "incomplete" for kExitIncomplete, "failed" otherwise), which changes no exit code.
int RunProgram(platform::System& system, const std::vector<std::string>& argv,
               const FrontendFactory& make_frontend);

}  // namespace rezerv
