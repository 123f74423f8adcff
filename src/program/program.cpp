#include "program/program.h"

#include <exception>
#include <string_view>

#include "backup/backup_run.h"
#include "backup/task_status.h"
#include "config/config_file.h"
#include "core/free_space.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "program/leftovers.h"
#include "program/window_session.h"
#include "report/mail_report.h"
#include "report/report_url.h"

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

// The message of the exception being handled; empty for a thrown object that is no exception.
std::string CurrentErrorMessage() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return {};
  }
}

// The batch run: an error that ends RunTasks is logged and put into the pager lines, and the
// closing steps still run. Returns how far the run got (RunTasks; kNotDone after such an error).
RunResult RunBatch(ProgramState& state) {
  try {
    if (!state.system.SetCurrentDirectory(state.context.ProgramDir)) {
      throw Error("Не удалось сделать рабочим каталог " + state.context.ProgramDir);
    }
    return RunTasks(state);
  } catch (const std::exception& error) {
    const std::string line = std::string("ОШИБКА! ") + error.what();
    state.WriteLog(1, line);
    state.PagerMemo.push_back(platform::EncodeKoi8rLossy(line));
    return RunResult::kNotDone;
  }
}

// The status of the tasks after a batch run, for the mail: the table ends the main report, and
// each overdue task gets a pager line. A status that cannot be made is logged; the run's
// outcome stays.
void NoteTaskStatus(ProgramState& state) {
  try {
    const StatusReport report = CollectStatus(state, state.system.Now(), true);
    state.StatusMemo = StatusLines(report);
    for (std::string& line : OverduePagerLines(report)) state.PagerMemo.push_back(std::move(line));
  } catch (const std::exception& error) {
    state.WriteLog(1, std::string("ОШИБКА! Состояние задач не определено: ") + error.what());
  }
}

// The word of the run's outcome for the report address.
std::string_view OutcomeWord(RunResult run) {
  switch (run) {
    case RunResult::kDone:
      return kOutcomeDone;
    case RunResult::kIncomplete:
      return kOutcomeIncomplete;
    case RunResult::kNotDone:
      break;
  }
  return kOutcomeFailed;
}

// Tells of an error that ended the start or a closing step: in an error box when there are
// windows, else on standard error and in the system log.
void ReportError(platform::System& system, Frontend* frontend, const std::string& message) {
  if (frontend) {
    frontend->ShowFatalError(message);
  } else {
    system.WriteStandardError("rezerv: " + message + "\n");
    system.SystemLogError(message);
  }
}

// A batch run that cannot start: the reason on standard error and in the system log, and, with
// the settings read without the lock, in a mail report. No file is written.
void RefuseBatchStart(ProgramState& state, const std::string& message) {
  ReportError(state.system, nullptr, message);
  try {
    state.log.StartBlock();
    ReadConfiguration(state);
    MailRefusedStart(state, message);
  } catch (...) {
    ReportError(state.system, nullptr,
                "отчет о несостоявшемся запуске не отправлен: " + CurrentErrorMessage());
  }
}

// The text of a lock that could not be taken.
std::string LockFailure(const ProgramState& state, const platform::LockAttempt& attempt) {
  return attempt.busy ? "Программа резервного копирования уже работает с каталогом " +
                            state.context.ProgramDir
                      : "ОШИБКА! Не удалось заблокировать каталог программы " +
                            state.context.ProgramDir + ": " + attempt.status.reason();
}

// The locks of a batch run: that of kBatchLockFileName at once, then that of kLockFileName,
// waiting for a window's work (at most kLongestWait). The second attempt, or the first one that
// failed, is returned; batch_lock holds the first lock once taken.
platform::LockAttempt LockForBatch(ProgramState& state,
                                   std::unique_ptr<platform::FileLock>& batch_lock) {
  platform::System& system = state.system;
  const std::string& dir = state.context.ProgramDir;
  platform::LockAttempt batch = system.LockFile(dir + kBatchLockFileName);
  if (!batch.lock) return batch;
  batch_lock = std::move(batch.lock);
  platform::LockAttempt attempt = system.LockFile(dir + kLockFileName);
  if (attempt.lock || !attempt.busy) return attempt;
  system.WriteStandardError("rezerv: с каталогом " + dir +
                            " работает окно программы; задания будут выполнены после него "
                            "(ожидание не дольше " +
                            std::to_string(kLongestWait.count()) + " ч)\n");
  return system.WaitForLockAtMost(dir + kLockFileName, kLongestWait);
}

// The opening of an error message, left out of a reason quoted inside another.
constexpr std::string_view kErrorMark = "ОШИБКА! ";

// The window's version written beside the files that could not be saved, and the user told.
void KeepWindowsVersion(ProgramState& state, Frontend* frontend, WindowSession& session,
                        std::string_view reason) {
  if (reason.starts_with(kErrorMark)) reason.remove_prefix(kErrorMark.size());
  std::string message =
      "ОШИБКА! Изменения окна не сохранены в файлы программы: " + std::string(reason) +
      ". Файлы оставлены как есть. ";
  try {
    const std::vector<std::string> paths = session.KeepBeside();
    message += "Данные окна сохранены рядом с ними: " + paths.at(0) + " и " + paths.at(1) +
               ". Сравните их с файлами программы и перенесите нужное.";
  } catch (...) {
    message += "Данные окна сохранить не удалось: " + CurrentErrorMessage();
  }
  ReportError(state.system, frontend, message);
}

// The closing steps, each run even when an earlier one failed: the mail report, the
// configuration file, the log file; a window's session first takes the lock again and merges
// what the files gained since it read them. Returns false when any of them failed; each failure
// has been reported.
bool Close(ProgramState& state, Frontend* frontend, WindowSession* session,
           std::unique_ptr<platform::FileLock>& lock) {
  bool ok = true;
  auto step = [&](auto&& run) {
    try {
      run();
    } catch (...) {
      ok = false;
      ReportError(state.system, frontend, CurrentErrorMessage());
    }
  };
  if (session) {
    try {
      lock = session->LockForSave();
    } catch (...) {
      // The files cannot be brought together with the window's changes: they stay as they are,
      // and the window's version is kept beside them.
      KeepWindowsVersion(state, frontend, *session, CurrentErrorMessage());
      step([&] { StartMailReport(state); });
      return false;
    }
  }
  step([&] { StartMailReport(state); });
  step([&] { SaveConfiguration(state); });
  step([&] { state.log.Save(state.context.LogFilePath()); });
  return ok;
}

}  // namespace

int RunProgram(platform::System& system, const std::vector<std::string>& argv,
               const FrontendFactory& make_frontend) {
  // Archives hold copies of whatever the tasks name (a backup of /etc holds /etc/shadow): every
  // folder and file of the run, the archiver's too, is for the program's user alone.
  system.MakeNewFilesPrivate();
  ProgramState state(system);
  std::unique_ptr<Frontend> frontend;
  std::unique_ptr<platform::FileLock> batch_lock;  // a batch run's, released after lock
  std::unique_ptr<platform::FileLock> lock;        // released last, after the closing steps
  std::unique_ptr<WindowSession> session;
  RunResult run = RunResult::kDone;
  try {
    const bool has_arguments = argv.size() > 1;
    for (size_t i = 1; i < argv.size(); ++i) {
      if (i > 1) state.context.CommandLine += ' ';
      state.context.CommandLine += argv[i];
    }
    state.context.ProgramDir = platform::FolderOf(system.ExecutablePath());
    state.context.InteractiveMode =
        !system.FileExists(state.context.ConfigFilePath()) || has_arguments;
    if (state.context.InteractiveMode) {
      frontend = make_frontend(state, argv.empty() ? std::string() : argv.front());
    } else {
      // A service's stop ends the archiver and still closes the files; its journal shows the
      // run as it goes.
      system.CatchStopRequests();
      state.log.MirrorToStandardError();
    }

    // One process at a time per program folder, from before the configuration is read to the
    // end; a start that finds the folder taken touches no file.
    platform::LockAttempt attempt = state.context.InteractiveMode
                                        ? system.LockFile(state.context.ProgramDir + kLockFileName)
                                        : LockForBatch(state, batch_lock);
    if (!attempt.lock) {
      std::string message = LockFailure(state, attempt);
      if (state.context.InteractiveMode) {
        ReportError(system, frontend.get(), message);
      } else {
        if (batch_lock && attempt.busy) {  // the wait for the window was given up
          const std::optional<std::string> stop = system.StopRequest();
          message += stop ? " (ожидание прервано: получен сигнал " + *stop + ")"
                          : " (ожидание окончания его работы не дольше " +
                                std::to_string(kLongestWait.count()) + " ч истекло)";
        }
        RefuseBatchStart(state, message);
      }
      return kExitError;
    }
    lock = std::move(attempt.lock);

    LoadConfiguration(state);
    RemoveLeftovers(state, TakeProgramFolderMark(state));
    if (state.context.InteractiveMode) {
      session = std::make_unique<WindowSession>(state);
      lock.reset();  // the window takes it to run by hand and to save
      if (frontend) {
        frontend->Run(*session);
      } else if (!has_arguments) {
        // Started as a scheduler starts it before there is a configuration file, where no
        // window can open: nothing is backed up, which the journal must show.
        const std::string hint = NothingToBackUpHint(state);
        state.WriteLog(1, hint);
        system.WriteStandardError("rezerv: " + hint + "\n");
        run = RunResult::kNotDone;
      }
    } else {
      run = RunBatch(state);
      NoteTaskStatus(state);
      RequestReportUrl(state, OutcomeWord(run));
    }
  } catch (...) {
    ReportError(system, frontend.get(), CurrentErrorMessage());
    return kExitError;
  }
  if (!Close(state, frontend.get(), session.get(), lock)) return kExitError;
  // The window was asked for by an argument and could not be opened: its files are saved, the
  // start failed.
  if (state.context.InteractiveMode && !frontend && argv.size() > 1) return kExitError;
  if (run == RunResult::kNotDone) return kExitNotDone;
  return run == RunResult::kIncomplete ? kExitIncomplete : kExitDone;
}

}  // namespace rezerv
