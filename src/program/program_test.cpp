#include "program/program.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/error.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "program/window_session.h"
#include "support/faulty_system.h"
#include "support/mem_system.h"
#include "support/native_path.h"
#include "support/task_builder.h"

namespace rezerv {
namespace {

using testing::FaultySystem;
using testing::MemSystem;
using testing::Native;

// "yyyy-mm-dd hh:mm:ss     " of the in-memory clock.
const std::string kStamp = "2024-03-04 10:00:00     ";

// Settings that a batch run reads without a complaint, for the given task count.
std::string Settings(int tasks) {
  return "[Settings]\nBackupPath=" + Native("/backup/") +
         "\nReservedPath=\nDiskQuota=0\nNumberOfTasks=" + std::to_string(tasks) +
         "\nReportType=0\nLogFileRowCount=500\nNumberOfSchedules=0\nRAR_CompressMetod=3\n"
         "RAR_ShowMessage=0\nSMTPPort=25\nMailReportDetails=0\n";
}
const std::string kNoTasks = Settings(0);

// The drives the start-up check measures: on POSIX mount points, on Windows lettered drives (the
// program folder on D:, the working directory on C:).
#ifdef _WIN32
constexpr const char* kProgramDir = "D:\\rezerv\\";
constexpr const char* kProgramDrive = "D:\\";
constexpr const char* kBackupDrive = "E:\\";
#else
constexpr const char* kProgramDir = "/opt/rezerv/";
constexpr const char* kProgramDrive = "/opt/";
constexpr const char* kBackupDrive = "/mnt/backup/";
#endif

class StartupFreeSpaceTest : public ::testing::Test {
 protected:
  StartupFreeSpaceTest() {
    state_.context.ProgramDir = kProgramDir;
    system_.SetDrive(kProgramDrive, uint64_t{3} * 1048576 + 5);  // 3 MB and 5 bytes
    system_.SetDrive(kBackupDrive, std::nullopt);
  }
  // The message texts recorded, without their time stamps.
  std::vector<std::string> Check() {
    state_.log.MemoTmp.clear();
    CheckStartupFreeSpace(state_);
    std::vector<std::string> texts;
    for (const auto& line : state_.log.MemoTmp) texts.push_back(line.substr(24));
    return texts;
  }
  MemSystem system_;
  ProgramState state_{system_};
};

TEST_F(StartupFreeSpaceTest, ComparesTheFreeMegabytesWithTheQuota) {
  struct Case {
    uint32_t quota;
    bool show;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {4,
       false,
       {"ВНИМАНИЕ! На диске " + std::string(kProgramDrive) +
        " свободно: 3145733 байт (3 Мбайт). Это меньше установленной квоты 4 Мбайт!"}},
      {3, false, {}},  // equal is enough
      {0, false, {}},
      {3, true, {"На диске " + std::string(kProgramDrive) + " свободно: 3145733 байт (3 Мбайт)"}},
      {4,
       true,
       {"ВНИМАНИЕ! На диске " + std::string(kProgramDrive) +
        " свободно: 3145733 байт (3 Мбайт). Это меньше установленной квоты 4 Мбайт!"}},
  };
  for (const Case& c : cases) {
    state_.settings.DiskQuota = c.quota;
    state_.settings.ShowFreeSpaceOnStartup = c.show;
    EXPECT_EQ(Check(), c.expected) << c.quota << " " << c.show;
  }
}

TEST_F(StartupFreeSpaceTest, DotMeansTheProgramFolderAndAnUnknownSpaceIsSaidOnce) {
  state_.settings.BackupPath = Native("./");
  state_.settings.DiskQuota = 0;
  state_.settings.ShowFreeSpaceOnStartup = true;
  EXPECT_EQ(Check(), std::vector<std::string>{"На диске " + std::string(kProgramDrive) +
                                              " свободно: 3145733 байт (3 Мбайт)"});
  state_.settings.BackupPath = kBackupDrive;
  EXPECT_EQ(Check(),
            std::vector<std::string>{"ВНИМАНИЕ! Не удалось определить свободное место на диске " +
                                     std::string(kBackupDrive)});
}

// A relative root lies below ProgramDir during a run, and is measured there, not below the
// folder the program was started from.
TEST_F(StartupFreeSpaceTest, ARelativeRootIsMeasuredBelowTheProgramFolder) {
#ifdef _WIN32
  // The working directory is on C:, the program folder on D:.
  const std::string drive = kProgramDrive, space = "3145733 байт (3 Мбайт)";
#else
  system_.SetDrive("/opt/rezerv/Копии/", uint64_t{7} * 1048576);
  const std::string drive = "/opt/rezerv/Копии/", space = "7340032 байт (7 Мбайт)";
#endif
  state_.settings.DiskQuota = 0;
  state_.settings.ShowFreeSpaceOnStartup = true;
  state_.settings.BackupPath = Native("Копии/");
  EXPECT_EQ(Check(), std::vector<std::string>{"На диске " + drive + " свободно: " + space});
  state_.settings.BackupPath = Native("Копии/Ежедневные/");
  EXPECT_EQ(Check(), std::vector<std::string>{"На диске " + drive + " свободно: " + space});
}

// The executable the tests start: argv[0] and ExecutablePath() (MemSystem's program folder).
const std::string kExecutable = Native("/opt/rezerv/rezerv");

// The windows are made for any argument, an empty one included, and are given the program's name
// and nothing of the arguments.
TEST(ModeChoiceTest, AnyArgumentMakesTheWindowsWhichNeverSeeTheArguments) {
  MemSystem system;
  system.SetProgramDir(Native("/opt/rezerv/"));
  system.AddFile(Native("/opt/rezerv/Backup.cfg"));
  struct Case {
    std::vector<std::string> argv;
    bool interactive;
  };
  const Case cases[] = {
      {{kExecutable}, false},
      {{kExecutable, ""}, true},
      {{kExecutable, "-platform", "offscreen", "-style", "x"}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    RunProgram(system, c.argv, [&](ProgramState&, const std::string& program_name) {
      names.push_back(program_name);
      return std::unique_ptr<Frontend>();
    });
    if (c.interactive) {
      EXPECT_EQ(names, std::vector<std::string>{kExecutable}) << c.argv.size();
    } else {
      EXPECT_TRUE(names.empty());
    }
  }
}

// A start in batch mode that a bad number in the configuration ends: the message goes to standard
// error and the system log through the system, and no window is made.
TEST(RunProgramTest, AnErrorThatEndsABatchStartGoesToStandardErrorAndTheSystemLog) {
  MemSystem system;
  system.SetProgramDir(Native("/opt/rezerv/"));
  system.AddFile(Native("/opt/rezerv/Backup.cfg"), "[Settings]\nDiskQuota=lots\n");
  bool window_made = false;
  int exit_code =
      RunProgram(system, {kExecutable}, [&window_made](ProgramState&, const std::string&) {
        window_made = true;
        return std::unique_ptr<Frontend>();
      });
  EXPECT_EQ(exit_code, 1);
  EXPECT_FALSE(window_made);
  EXPECT_TRUE(system.new_files_private()) << "the umask is set before anything is read";
  ASSERT_EQ(system.system_log().size(), 1u);
  EXPECT_NE(system.system_log()[0].find("lots"), std::string::npos) << system.system_log()[0];
  // After the log lines written before it, which a batch run also writes there.
  EXPECT_TRUE(system.standard_error().ends_with("\nrezerv: " + system.system_log()[0] + "\n"))
      << system.standard_error();
  EXPECT_EQ(system.Contents(Native("/opt/rezerv/Backup.cfg")), "[Settings]\nDiskQuota=lots\n");
  EXPECT_FALSE(system.HasFile(Native("/opt/rezerv/Backup.log")));
}

// A configuration file that is there but cannot be read ends the start like a damaged one: the
// reason goes to standard error and the system log, and neither it nor the log is written, so
// no default replaces the settings and tasks it holds. A lock file that cannot be opened ends
// the start the same way, before anything is read.
TEST(RunProgramTest, AnUnreadableConfigurationOrLockEndsTheStartAndReplacesNothing) {
  struct Case {
    FaultySystem::Call call;
    std::string path;
    std::string message;
  };
  for (const Case& c : {Case{FaultySystem::Call::kReadFile, Native("/opt/rezerv/Backup.cfg"),
                             "Не удалось прочитать файл " + Native("/opt/rezerv/Backup.cfg") +
                                 ": Input/output error"},
                        Case{FaultySystem::Call::kLockFile, Native("/opt/rezerv/Backup.lock"),
                             "ОШИБКА! Не удалось заблокировать каталог программы " +
                                 Native("/opt/rezerv/") + ": Input/output error"}}) {
    SCOPED_TRACE(c.path);
    MemSystem mem;
    mem.SetProgramDir(Native("/opt/rezerv/"));
    mem.AddFile(Native("/opt/rezerv/Backup.cfg"), "[Settings]\nNumberOfTasks=0\n");
    mem.AddFile(Native("/opt/rezerv/Backup.log"), "old\r\n");
    FaultySystem system(mem);
    system.Fail(c.call, c.path, "Input/output error");
    const int exit_code = RunProgram(system, {kExecutable},
                                     [](ProgramState&, const std::string&) { return nullptr; });
    EXPECT_EQ(exit_code, 1);
    EXPECT_NE(mem.standard_error().find("rezerv: " + c.message + "\n"), std::string::npos)
        << mem.standard_error();
    // A refused batch start also tries to mail its reason, which this configuration's empty
    // DiskQuota keeps from being read: that is said too.
    ASSERT_FALSE(mem.system_log().empty());
    EXPECT_EQ(mem.system_log()[0], c.message);
    EXPECT_EQ(mem.Contents(Native("/opt/rezerv/Backup.cfg")), "[Settings]\nNumberOfTasks=0\n");
    EXPECT_EQ(mem.Contents(Native("/opt/rezerv/Backup.log")), "old\r\n");
  }
}

// Records what it is asked to show, and calls on_run when its windows would run.
class RecordingFrontend final : public Frontend {
 public:
  explicit RecordingFrontend(std::vector<std::string>& shown,
                             std::function<void(WindowSession&)> on_run = {})
      : shown_(shown), on_run_(std::move(on_run)) {}
  void Run(WindowSession& session) override {
    if (on_run_) on_run_(session);
  }
  void ShowFatalError(const std::string& message) override { shown_.push_back(message); }

 private:
  std::vector<std::string>& shown_;
  std::function<void(WindowSession&)> on_run_;
};

// A second start while the program folder is locked touches no file: batch mode says so on
// standard error (with the log line of its report) and in the system log, interactive mode in an
// error box; both end with 1. A batch run is kept out by another batch run's lock, a window by
// the program folder's.
TEST(RunProgramTest, AStartThatFindsTheFolderLockedTouchesNothing) {
  const std::string kBusy =
      "Программа резервного копирования уже работает с каталогом " + Native("/opt/rezerv/");
  for (bool interactive : {false, true}) {
    SCOPED_TRACE(interactive);
    MemSystem system;
    system.SetProgramDir(Native("/opt/rezerv/"));
    system.AddFile(Native("/opt/rezerv/Backup.cfg"), "[Settings]\n");
    system.AddFile(Native("/opt/rezerv/Backup.log"), "old\r\n");
    system.AddFile(Native("/opt/rezerv/Backup.cfg.tmp-0123456789abcdef"), "of the running process");
    system.AddFile(Native("/opt/rezerv/Backup.lock"));
    system.AddFile(Native("/opt/rezerv/Backup.batch.lock"));
    system.SetLockedElsewhere(
        Native(interactive ? "/opt/rezerv/Backup.lock" : "/opt/rezerv/Backup.batch.lock"), true);
    const std::vector<std::string> before = system.Files();
    std::vector<std::string> shown;
    std::vector<std::string> argv = {kExecutable};
    if (interactive) argv.push_back("x");
    const int exit_code = RunProgram(system, argv, [&](ProgramState&, const std::string&) {
      return std::make_unique<RecordingFrontend>(shown);
    });
    EXPECT_EQ(exit_code, 1);
    EXPECT_EQ(system.Files(), before);
    EXPECT_EQ(system.Contents(Native("/opt/rezerv/Backup.cfg")), "[Settings]\n");
    EXPECT_EQ(system.Contents(Native("/opt/rezerv/Backup.log")), "old\r\n");
    if (interactive) {
      EXPECT_EQ(shown, std::vector<std::string>{kBusy});
      EXPECT_TRUE(system.standard_error().empty());
    } else {
      EXPECT_TRUE(system.standard_error().starts_with("rezerv: " + kBusy + "\n"));
      EXPECT_TRUE(system.standard_error().ends_with(kStamp + "ОШИБКА! " + kBusy + "\n"))
          << system.standard_error();
      EXPECT_EQ(system.system_log(), std::vector<std::string>{kBusy});
      EXPECT_EQ(system.lock_wait_limits(), std::vector<std::chrono::seconds>{});
    }
  }
}

// A batch run that finds the program folder taken by a window (reading, saving or running the
// tasks by hand) waits for it, at most kLongestWait, and says so on standard error; then it runs.
// A wait that ends without the lock refuses the start as another batch run's lock does, and
// touches no file.
TEST(RunProgramTest, ABatchRunWaitsForTheWindowAtMostTheLongestWait) {
  for (bool window_ends : {true, false}) {
    SCOPED_TRACE(window_ends);
    MemSystem system;
    system.SetProgramDir(Native("/opt/rezerv/"));
    system.AddFile(Native("/opt/rezerv/Backup.cfg"), kNoTasks);
    system.AddFile(Native("/opt/rezerv/") + std::string(platform::kArchiverName));
    system.AddFile(Native("/opt/rezerv/Backup.lock"));
    const std::string lock = Native("/opt/rezerv/Backup.lock");
    system.SetLockedElsewhere(lock, true);
    system.SetLockWait([&](const std::string&) {
      if (window_ends) system.SetLockedElsewhere(lock, false);
    });
    const int exit_code = RunProgram(system, {kExecutable},
                                     [](ProgramState&, const std::string&) { return nullptr; });
    EXPECT_EQ(system.lock_wait_limits(), std::vector<std::chrono::seconds>{kLongestWait});
    const std::string& said = system.standard_error();
    EXPECT_TRUE(said.starts_with("rezerv: с каталогом " + Native("/opt/rezerv/") +
                                 " работает окно программы; задания будут выполнены после него "
                                 "(ожидание не дольше 20 ч)\n"))
        << said;
    if (window_ends) {
      EXPECT_EQ(exit_code, 2) << said;  // it ran: with nothing to back up
      EXPECT_NE(said.find("ОШИБКА! Список задач пуст!"), std::string::npos) << said;
      EXPECT_TRUE(system.HasFile(Native("/opt/rezerv/Backup.log")));
    } else {
      EXPECT_EQ(exit_code, 1);
      const std::string refused = "Программа резервного копирования уже работает с каталогом " +
                                  Native("/opt/rezerv/") +
                                  " (ожидание окончания его работы не дольше 20 ч истекло)";
      EXPECT_EQ(system.system_log(), std::vector<std::string>{refused});
      EXPECT_NE(said.find("ОШИБКА! " + refused), std::string::npos) << said;
      EXPECT_FALSE(system.HasFile(Native("/opt/rezerv/Backup.log")));
      EXPECT_EQ(system.Contents(Native("/opt/rezerv/Backup.cfg")), kNoTasks);
    }
    EXPECT_FALSE(system.IsLocked(Native("/opt/rezerv/Backup.batch.lock")));
  }
}

// A stop request while the archiver runs: the task fails with a line that names the signal, the
// next task is not started, and the closing steps write the log and the configuration; the run
// ends with 2. Every log line went to standard error as it was written.
TEST(RunProgramTest, AStopRequestEndsTheRunThroughItsClosingSteps) {
  MemSystem system;
  system.SetProgramDir(Native("/opt/rezerv/"));
  system.AddFile(Native("/opt/rezerv/") + std::string(platform::kArchiverName));
  system.AddFolder(Native("/data"));
  system.AddFile(Native("/opt/rezerv/Backup.cfg"), Settings(2) +
                                                       testing::TaskBuilder("Docs")
                                                           .EditorDefaults()
                                                           .Directory("\"" + Native("/data") + "\"")
                                                           .Days("1111111")
                                                           .Section(1) +
                                                       testing::TaskBuilder("Mail")
                                                           .EditorDefaults()
                                                           .Directory("\"" + Native("/data") + "\"")
                                                           .Days("1111111")
                                                           .Section(2));
  system.SetProcessHandler([&](const MemSystem::ProcessCall&) {
    system.RequestStop("SIGTERM");
    return std::optional(platform::ProcessEnd::Signaled(15));
  });
  const int exit_code =
      RunProgram(system, {kExecutable}, [](ProgramState&, const std::string&) { return nullptr; });
  EXPECT_EQ(exit_code, 2);
  EXPECT_TRUE(system.stop_requests_caught());
  ASSERT_EQ(system.processes().size(), 1u);  // Mail was not started
  const std::string log =
      platform::DecodeTextFile(system.Contents(Native("/opt/rezerv/Backup.log")).value_or(""));
  for (const char* line :
       {"ОШИБКА! Задача: Docs прервана: программа получила сигнал SIGTERM, архиватор остановлен!",
        "ОШИБКА! Выполнение задач прервано: программа получила сигнал SIGTERM",
        "Завершение работы программы ---"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_NE(system.standard_error().find(line), std::string::npos) << line;
  }
  EXPECT_EQ(log.find("Mail"), std::string::npos) << log;
  const std::string config =
      platform::DecodeTextFile(system.Contents(Native("/opt/rezerv/Backup.cfg")).value_or(""));
  EXPECT_NE(config.find("TaskName=Mail"), std::string::npos) << config;
}

// A window holds the lock while it reads the files and while it saves them, not while it is
// open; the next start gets it again.
TEST(RunProgramTest, TheWindowLetsTheLockGoWhileItIsOpen) {
  MemSystem system;
  system.SetProgramDir(Native("/opt/rezerv/"));
  system.AddFile(Native("/opt/rezerv/Backup.cfg"), "");
  std::vector<std::string> shown;
  std::vector<bool> locked_while_running;
  for (int start = 0; start < 2; ++start) {
    EXPECT_EQ(RunProgram(system, {kExecutable, ""},
                         [&](ProgramState&, const std::string&) {
                           return std::make_unique<RecordingFrontend>(shown, [&](WindowSession&) {
                             locked_while_running.push_back(
                                 system.IsLocked(Native("/opt/rezerv/Backup.lock")));
                           });
                         }),
              0);
    EXPECT_FALSE(system.IsLocked(Native("/opt/rezerv/Backup.lock")));
  }
  EXPECT_EQ(locked_while_running, (std::vector<bool>{false, false}));
  EXPECT_TRUE(shown.empty());
}

// The configuration text of one task "Docs" with the given last run and schedule records.
std::string DocsConfiguration(const std::string& last_run, const std::string& schedules = "") {
  return "[Settings]\nDiskQuota=0\nNumberOfTasks=1\nReportType=0\nLogFileRowCount=500\n"
         "NumberOfSchedules=0\nRAR_CompressMetod=3\nSMTPPort=25\nMailReportDetails=0\n"
         "[Task1]\nTaskName=Docs\nDirectory=\"/data\"\nDaily=31\nTaskOnOff=1\nTaskLastRun=" +
         last_run + "\n" + schedules;
}

// The save at exit waits while a batch run holds the lock, then merges what the run wrote with
// the window's changes: nothing of either is lost.
TEST(RunProgramTest, TheSaveAtExitWaitsForARunningBatchRunAndMergesWithIt) {
  MemSystem system;
  system.SetProgramDir(Native("/opt/rezerv/"));
  system.AddFile(Native("/opt/rezerv/Backup.cfg"), DocsConfiguration(""));
  system.AddFile(Native("/opt/rezerv/Backup.log"), "2024-03-03 10:00:00     older\r\n");
  const std::string lock = Native("/opt/rezerv/Backup.lock");
  ProgramState* window = nullptr;
  std::vector<std::string> shown;
  std::vector<WindowSession::Sync> checks;
  const auto on_run = [&](WindowSession& session) {
    EXPECT_FALSE(system.IsLocked(lock));
    window->settings.MailTo = "admin@example.org";
    window->TaskGrid.SetCell(kTaskName, 0, "Документы");  // renamed: still the same task
    EXPECT_TRUE(session.HoldsOwnChanges());
    // A batch run starts and is still working when the window closes.
    system.SetLockedElsewhere(lock, true);
    checks.push_back(session.CheckFiles());
    system.SetLockWait([&](const std::string&) {
      system.AddFile(Native("/opt/rezerv/Backup.cfg"),
                     DocsConfiguration("04.03.2024",
                                       "[Schedule1]\nDirFrom=1\nDirTo=3\nFileName=20240304_"
                                       "Docs.rar\nDate=20240311\n"));
      system.AddFile(Native("/opt/rezerv/Backup.log"),
                     "2024-03-03 10:00:00     older\r\n2024-03-04 10:00:00     batch\r\n");
      system.SetLockedElsewhere(lock, false);
    });
  };
  EXPECT_EQ(RunProgram(system, {kExecutable, "x"},
                       [&](ProgramState& state, const std::string&) {
                         window = &state;
                         return std::make_unique<RecordingFrontend>(shown, on_run);
                       }),
            0);
  EXPECT_EQ(checks, std::vector<WindowSession::Sync>{WindowSession::Sync::kUnchanged});
  EXPECT_EQ(system.lock_waits(), 1);
  EXPECT_FALSE(system.IsLocked(lock));
  const std::string config =
      platform::DecodeTextFile(system.Contents(Native("/opt/rezerv/Backup.cfg")).value_or(""));
  for (const char* line : {"MailTo=admin@example.org", "TaskName=Документы",
                           "TaskLastRun=04.03.2024", "FileName=20240304_Docs.rar"}) {
    EXPECT_NE(config.find(line), std::string::npos) << line << "\n" << config;
  }
  const std::string log =
      platform::DecodeTextFile(system.Contents(Native("/opt/rezerv/Backup.log")).value_or(""));
  EXPECT_EQ(log.find("older\r\n2024-03-04 10:00:00     batch\r\n"), log.find("older"));
  EXPECT_LT(log.find("batch"), log.find("--- Начало работы программы"));
  EXPECT_NE(log.find("Завершение работы программы ---"), std::string::npos);
  EXPECT_TRUE(shown.empty());
}

// The texts of a file of the program folder, decoded.
std::string Text(MemSystem& system, const std::string& name) {
  return platform::DecodeTextFile(system.Contents(Native("/opt/rezerv/") + name).value_or(""));
}

// A file that a batch run changed while the window was open cannot be read at the save: the
// files keep the batch run's results, the window's version goes beside them, an error box
// names it, and the process ends with 1. Once for each file.
TEST(RunProgramTest, ASaveThatCannotReadTheChangedFilesKeepsThemAndWritesTheWindowsBeside) {
  for (const char* unreadable : {"Backup.cfg", "Backup.log"}) {
    SCOPED_TRACE(unreadable);
    MemSystem mem;
    mem.SetProgramDir(Native("/opt/rezerv/"));
    mem.AddFile(Native("/opt/rezerv/Backup.cfg"), DocsConfiguration(""));
    mem.AddFile(Native("/opt/rezerv/Backup.log"), "2024-03-03 10:00:00     older\r\n");
    mem.AddFile(Native("/opt/rezerv/Backup.cfg.window"), "an earlier copy");
    FaultySystem system(mem);
    const std::string batch_config = DocsConfiguration(
        "04.03.2024",
        "[Schedule1]\nDirFrom=1\nDirTo=3\nFileName=20240304_Docs.rar\nDate=20240311\n");
    const std::string batch_log =
        "2024-03-03 10:00:00     older\r\n2024-03-04 10:00:00     batch\r\n";
    ProgramState* window = nullptr;
    std::vector<std::string> shown;
    const auto on_run = [&](WindowSession&) {
      window->settings.MailTo = "admin@example.org";
      // A batch run while the window is open; then the file cannot be read.
      mem.AddFile(Native("/opt/rezerv/Backup.cfg"), batch_config);
      mem.AddFile(Native("/opt/rezerv/Backup.log"), batch_log);
      system.Fail(FaultySystem::Call::kReadFile, Native("/opt/rezerv/") + unreadable,
                  "Input/output error");
    };
    EXPECT_EQ(RunProgram(system, {kExecutable, "x"},
                         [&](ProgramState& state, const std::string&) {
                           window = &state;
                           return std::make_unique<RecordingFrontend>(shown, on_run);
                         }),
              1);
    EXPECT_EQ(mem.Contents(Native("/opt/rezerv/Backup.cfg")), batch_config);
    EXPECT_EQ(mem.Contents(Native("/opt/rezerv/Backup.log")), batch_log);
    EXPECT_EQ(mem.Contents(Native("/opt/rezerv/Backup.cfg.window")), "an earlier copy");
    const std::string kept = Text(mem, "Backup.cfg.window-2");
    EXPECT_NE(kept.find("MailTo=admin@example.org"), std::string::npos) << kept;
    EXPECT_NE(kept.find("TaskName=Docs"), std::string::npos) << kept;
    EXPECT_NE(Text(mem, "Backup.log.window-2").find("Завершение работы программы ---"),
              std::string::npos);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Input/output error"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find(Native("/opt/rezerv/Backup.cfg.window-2")), std::string::npos)
        << shown[0];
    EXPECT_NE(shown[0].find(Native("/opt/rezerv/Backup.log.window-2")), std::string::npos);
  }
}

// A run by hand that finds a changed file it cannot read runs nothing and saves nothing: the
// batch run's files stay; once the file can be read again, the save at exit merges with it.
TEST(RunProgramTest, ARunByHandThatCannotReadTheChangedFilesRunsAndSavesNothing) {
  MemSystem mem;
  mem.SetProgramDir(Native("/opt/rezerv/"));
  mem.AddFile(Native("/opt/rezerv/Backup.cfg"), DocsConfiguration(""));
  mem.AddFile(Native("/opt/rezerv/Backup.log"), "2024-03-03 10:00:00     older\r\n");
  FaultySystem system(mem);
  const std::string batch_log =
      "2024-03-03 10:00:00     older\r\n2024-03-04 10:00:00     batch\r\n";
  std::vector<std::string> shown;
  bool ran = false;
  const auto on_run = [&](WindowSession& session) {
    mem.AddFile(Native("/opt/rezerv/Backup.log"), batch_log);
    system.Fail(FaultySystem::Call::kReadFile, Native("/opt/rezerv/Backup.log"),
                "Input/output error");
    EXPECT_THROW(session.RunByHand([&](ProgramState&) { ran = true; }), Error);
    EXPECT_EQ(mem.Contents(Native("/opt/rezerv/Backup.log")), batch_log);
    EXPECT_FALSE(mem.IsLocked(Native("/opt/rezerv/Backup.lock")));
    system.Heal();
  };
  EXPECT_EQ(RunProgram(system, {kExecutable, "x"},
                       [&](ProgramState&, const std::string&) {
                         return std::make_unique<RecordingFrontend>(shown, on_run);
                       }),
            0);
  EXPECT_FALSE(ran);
  const std::string log = Text(mem, "Backup.log");
  EXPECT_LT(log.find("batch"), log.find("--- Начало работы программы")) << log;
  EXPECT_TRUE(shown.empty());
}

// Two windows open on one program folder: the one closed first renamed a task, the other changed
// the same task's count; the second save keeps one task with both changes. Then a run that
// renamed it while the window renamed it too: the window's name wins.
TEST(RunProgramTest, TwoWindowsChangingOneTaskSaveOneTask) {
  for (const char* second_name : {"", "Папка"}) {
    SCOPED_TRACE(second_name);
    MemSystem system;
    system.SetProgramDir(Native("/opt/rezerv/"));
    system.AddFile(Native("/opt/rezerv/Backup.cfg"), DocsConfiguration(""));
    std::vector<std::string> shown;
    auto start = [&](const std::function<void(ProgramState&)>& work) {
      ProgramState* window = nullptr;
      return RunProgram(system, {kExecutable, "x"}, [&](ProgramState& state, const std::string&) {
        window = &state;
        return std::make_unique<RecordingFrontend>(shown, [&](WindowSession&) { work(*window); });
      });
    };
    EXPECT_EQ(start([&](ProgramState& first) {
                first.TaskGrid.SetCell(kDaily, 0, "7");
                if (*second_name) first.TaskGrid.SetCell(kTaskName, 0, second_name);
                EXPECT_EQ(start([](ProgramState& second) {
                            second.TaskGrid.SetCell(kTaskName, 0, "Документы");
                          }),
                          0);
              }),
              0);
    const std::string config = Text(system, "Backup.cfg");
    EXPECT_NE(config.find("NumberOfTasks=1"), std::string::npos) << config;
    EXPECT_EQ(config.find("[Task2]"), std::string::npos) << config;
    EXPECT_NE(config.find(std::string("TaskName=") + (*second_name ? second_name : "Документы")),
              std::string::npos)
        << config;
    EXPECT_NE(config.find("Daily=7"), std::string::npos) << config;
    EXPECT_TRUE(shown.empty());
  }
}

// The window emptied its log; two batch runs came while it was open, and it looked at the files
// after each: the saved log holds the first run's block, the second's, then the window's.
TEST(RunProgramTest, TheLogKeepsTheBlocksInOrderAfterTheWindowEmptiedIt) {
  MemSystem system;
  system.SetProgramDir(Native("/opt/rezerv/"));
  system.AddFile(Native("/opt/rezerv/Backup.cfg"), DocsConfiguration(""));
  const std::string older = "2024-03-03 10:00:00     older\r\n";
  system.AddFile(Native("/opt/rezerv/Backup.log"), older);
  ProgramState* window = nullptr;
  std::vector<std::string> shown;
  const auto on_run = [&](WindowSession& session) {
    window->log.MemoLog.clear();
    std::string log = older;
    for (const char* run : {"first", "second"}) {
      log += std::string("2024-03-04 10:00:00     ") + run + " run\r\n";
      system.AddFile(Native("/opt/rezerv/Backup.log"), log);
      EXPECT_EQ(session.CheckFiles(), WindowSession::Sync::kReloaded);
    }
  };
  EXPECT_EQ(RunProgram(system, {kExecutable, "x"},
                       [&](ProgramState& state, const std::string&) {
                         window = &state;
                         return std::make_unique<RecordingFrontend>(shown, on_run);
                       }),
            0);
  const std::string log = Text(system, "Backup.log");
  EXPECT_EQ(log.find("older"), std::string::npos) << log;
  EXPECT_LT(log.find("first run"), log.find("second run")) << log;
  EXPECT_NE(log.find("second run"), std::string::npos) << log;
  EXPECT_EQ(log.find("first run"), log.rfind("first run")) << log;
  EXPECT_NE(log.find("Завершение работы программы ---"), std::string::npos) << log;
  EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace rezerv
