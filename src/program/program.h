#pragma once
// The start and end of the process: defaults, choice of mode, configuration and log loaded,
// then either the windows (interactive mode) or one backup run (batch mode), then the mail
// report, the configuration file and the log file written back.

#include <functional>
#include <memory>
#include <string>

#include "core/program_state.h"
#include "platform/system.h"

namespace rezerv {

// The windows of interactive mode, created once the mode is known and before the configuration
// is read. Nothing below the UI knows more of them than this.
class Frontend {
 public:
  virtual ~Frontend() = default;
  // Runs the message loop until the main window is closed.
  virtual void Run() = 0;
  // Shows an error that ended the start (the last-resort handler) and waits for the user.
  virtual void ShowFatalError(const std::string& message) = 0;
};

using FrontendFactory = std::function<std::unique_ptr<Frontend>(ProgramState&)>;

// LoadConfiguration: opens the log block, reads the configuration file, checks the free space
// of the backup disk, loads and trims the log file.
void LoadConfiguration(ProgramState& state);

// The start-up free-space check (uses BackupPath, DiskQuota, ShowFreeSpaceOnStartup).
void CheckStartupFreeSpace(ProgramState& state);

// The whole process. command_line is empty for a start without arguments. Returns the exit
// code: 0, or 1 when an error ended the start (then the mail, the configuration file and the
// log file are skipped and the files keep their previous contents; in batch mode the message
// goes to standard error and the system log, in interactive mode to the frontend's error box).
int RunProgram(platform::System& system, const std::string& command_line,
               const FrontendFactory& make_frontend);

}  // namespace rezerv
