#include "program/program.h"

#include <exception>

#include "backup/backup_run.h"
#include "config/config_file.h"
#include "core/free_space.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "report/mail_report.h"

namespace rezerv {

void CheckStartupFreeSpace(ProgramState& state) {
  const ProgramSettings& s = state.settings;
  const DiskSpace disk = MeasureDisk(state, s.BackupPath);
  if (!disk.free_bytes) {
    // Unknown free space counts as enough; say so once at start.
    state.WriteStartupLog("ВНИМАНИЕ! Не удалось определить свободное место на диске " + disk.drive);
    return;
  }
  const uint32_t free_mb = Megabytes(*disk.free_bytes);
  const std::string amounts = disk.drive + " свободно: " + std::to_string(*disk.free_bytes) +
                              " байт (" + std::to_string(free_mb) + " Мбайт)";
  if (free_mb < s.DiskQuota) {
    state.WriteStartupLog("ВНИМАНИЕ! На диске " + amounts + ". Это меньше установленной квоты " +
                          std::to_string(s.DiskQuota) + " Мбайт!");
  } else if (s.ShowFreeSpaceOnStartup) {
    state.WriteStartupLog("На диске " + amounts);
  }
}

void LoadConfiguration(ProgramState& state) {
  state.log.StartBlock();
  ReadConfiguration(state);
  CheckStartupFreeSpace(state);
  state.log.Load(state.context.LogFilePath(), state.settings.LogFileRowCount);
}

namespace {

// The batch run: an error that ends RunTasks is logged, and the closing steps still run.
void RunBatch(ProgramState& state) {
  try {
    if (!state.system.SetCurrentDirectory(state.context.ProgramDir)) {
      throw Error("Не удалось сделать рабочим каталог " + state.context.ProgramDir);
    }
    RunTasks(state);
  } catch (const Error& error) {
    state.WriteLog(1, std::string("ОШИБКА! ") + error.what());
  }
}

}  // namespace

int RunProgram(platform::System& system, const std::string& command_line,
               const FrontendFactory& make_frontend) {
  // Archives hold copies of whatever the tasks name (a backup of /etc holds /etc/shadow): every
  // folder and file of the run, the archiver's too, is for the program's user alone.
  system.MakeNewFilesPrivate();
  ProgramState state(system);
  std::unique_ptr<Frontend> frontend;
  try {
    state.context.CommandLine = command_line;
    state.context.ProgramDir = platform::FolderOf(system.ExecutablePath());
    state.context.InteractiveMode =
        !system.FileExists(state.context.ConfigFilePath()) || !command_line.empty();
    if (state.context.InteractiveMode) frontend = make_frontend(state);

    LoadConfiguration(state);
    if (state.context.InteractiveMode) {
      if (frontend) frontend->Run();
    } else {
      RunBatch(state);
    }
    StartMailReport(state);
    SaveConfiguration(state);
    state.log.Save(state.context.LogFilePath());
    return 0;
  } catch (...) {
    std::string message;
    try {
      throw;
    } catch (const std::exception& error) {
      message = error.what();
    } catch (...) {
    }
    if (frontend) {
      frontend->ShowFatalError(message);
    } else {
      system.WriteStandardError("rezerv: " + message + "\n");
      system.SystemLogError(message);
    }
    return 1;
  }
}

}  // namespace rezerv
