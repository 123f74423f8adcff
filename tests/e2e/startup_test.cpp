// Starting and ending the process: the choice of mode, the log block, the rewritten files.

#include <gmock/gmock.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>

#include "e2e_fixture.h"
#include "support/config_layout.h"
#include "support/task_builder.h"

namespace rezerv::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

// What a start in window mode says on its error output when it opens no window: here without a
// display; on Windows on the desktop of a service, which no user sees.
#ifdef _WIN32
constexpr const char* kNoWindow = "вне рабочего стола пользователя";
#else
constexpr const char* kNoWindow = "DISPLAY";
#endif

class StartupTest : public ProgramFolder {
 protected:
  std::string Settings(const std::string& disk_quota = "0") {
    return "[Settings]\nBackupPath=" + path("backup/") + "\nDiskQuota=" + disk_quota +
           "\nLogFileRowCount=100\nReportType=0\nNumberOfTasks=1\nNumberOfSchedules=1\n"
           "RAR_CompressMetod=3\nShowFreeSpaceOnStartup=1\nSMTPPort=25\nMailReportDetails=0\n";
  }
  static std::string Task() {
    return TaskBuilder("Документы")
               .Directory("\"" + Native("/nowhere/Документы") + "\"")
               .Daily("31")
               .Weekly("16")
               .Monthly("12")
               .OnOff("0")
               .Password("secret word")
               .Section(1) +
           "[Schedule1]\nDirFrom=1\nDirTo=0\nFileName=20240304_Документы.rar\nDate=20991231\n";
  }
};

TEST_F(StartupTest, BatchStartFromAnotherFolderRewritesBothFiles) {
  WriteConfig(Settings() + Task());
  const ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 2) << run.standard_error;  // the run could not archive

  const std::vector<std::string> log = LogLines();
  ASSERT_GE(log.size(), 4u);
  EXPECT_THAT(log.front(), EndsWith("     --- Начало работы программы"));
  // The free space, asked for, of the drive of the backup folder ("/..." here, "C:\" there).
#ifdef _WIN32
  EXPECT_THAT(log[1], HasSubstr("     На диске " + root_.path().substr(0, 3) + " "));
#else
  EXPECT_THAT(log[1], HasSubstr("     На диске /"));
#endif
  EXPECT_THAT(log[log.size() - 2], EndsWith("     Завершение работы программы ---"));
  EXPECT_EQ(log.back().substr(19), "      ");  // the closing blank line
  // The batch run itself happened (here: no archiver in the program folder).
  EXPECT_THAT(log[log.size() - 3], HasSubstr("ОШИБКА! Не найден файл архиватора RAR.EXE!"));

  const std::string raw = RawFile("Backup.cfg");
  EXPECT_THAT(raw, HasSubstr("TaskName=\xc4\xee\xea\xf3\xec\xe5\xed\xf2\xfb\r\n"));  // Windows-1251
  EXPECT_THAT(raw, ::testing::Not(HasSubstr("secret word")));
  EXPECT_EQ(raw.find('\n'), raw.find("\r\n") + 1);
#ifndef _WIN32  // modes are POSIX's
  struct stat st;
  ASSERT_EQ(stat((program_dir() + "Backup.cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif

  const std::vector<std::string> config = ConfigLines();
  EXPECT_EQ(IniKeys(config, "Settings"), KeyTexts(kSettingsKeys));
  EXPECT_EQ(IniKeys(config, "Task1"), KeyTexts(kTaskKeys));
  EXPECT_THAT(IniKeys(config, "Schedule1"), ElementsAre("DirFrom", "DirTo", "FileName", "Date"));
  EXPECT_EQ(IniValue(config, "Task1", "Directory"), "\"" + Native("/nowhere/Документы") + "\"");
  EXPECT_EQ(IniValue(config, "Schedule1", "Date"), "20991231");
}

// A scheduled run that finds nothing to back up fails (exit 2) and says on standard error, which
// a systemd service's journal keeps, what to do.
TEST_F(StartupTest, ARunWithNothingToBackUpFailsAndSaysWhatToDo) {
  InstallArchiver();
  const std::string settings = Settings();
  const std::string no_task = settings.substr(0, settings.find("NumberOfTasks=1")) +
                              "NumberOfTasks=0" +
                              settings.substr(settings.find("NumberOfTasks=1") + 15);
  for (const std::string& config : {no_task, settings + Task()}) {
    WriteConfig(config);
    const ProgramRun run = Run();
    EXPECT_EQ(run.exit_code, 2) << run.standard_error;
    EXPECT_THAT(run.standard_error, HasSubstr("ОШИБКА! Резервные копии не созданы. Создайте или "
                                              "включите задачи в окне программы (" +
                                              program_dir() + kProgramFileName + " window)"));
    EXPECT_THAT(LogLines()[LogLines().size() - 3], HasSubstr(program_dir() + "Backup.cfg"));
  }
}

TEST_F(StartupTest, WithoutAConfigurationFileTheWindowModeLeavesAComplete) {
  // No window can open, the closing steps run; started as a scheduler starts it, the run backed
  // nothing up and says what to do.
  const ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_THAT(run.standard_error, HasSubstr(kNoWindow));
  EXPECT_THAT(run.standard_error, HasSubstr("ОШИБКА! Резервные копии не созданы."));
  const std::vector<std::string> config = ConfigLines();
  EXPECT_EQ(IniKeys(config, "Settings"), KeyTexts(kSettingsKeys));
  EXPECT_EQ(IniValue(config, "Settings", "DailyPath"), Native("Daily/"));
  EXPECT_EQ(IniValue(config, "Settings", "DiskQuota"), "2048");
  const std::vector<std::string> log = LogLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_THAT(log[1], EndsWith("     Ошибка! Конфигурационный файл отсутствует!"));
}

TEST_F(StartupTest, AnyArgumentChoosesTheWindowMode) {
  WriteConfig(Settings() + Task());
  // An empty argument is an argument too, and none of them is a Qt option.
  const std::vector<std::vector<std::string>> cases = {
      {"whatever"}, {""}, {"", ""}, {"-platform", "offscreen"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ProgramRun run = Run(args);
    EXPECT_EQ(run.exit_code, 1);  // the window was asked for and could not open
    EXPECT_THAT(run.standard_error, HasSubstr(kNoWindow));
    for (const auto& line : LogLines()) EXPECT_THAT(line, ::testing::Not(HasSubstr("RAR.EXE")));
  }
}

#ifndef _WIN32
// A display that is named but cannot be opened gets the program's message and exit code 1, not
// the toolkit's abort; the files are saved as after any window.
TEST_F(StartupTest, ADisplayThatCannotBeOpenedIsSaidSoWithoutTheToolkitsAbort) {
  WriteConfig(Settings() + Task());
  for (const char* display : {"", ":987", "unix:986.0", "nohost.invalid:0"}) {
    SCOPED_TRACE(display);
    SetEnvironment("DISPLAY", display);
    const ProgramRun run = Run({"x"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.standard_error, HasSubstr("rezerv: нет дисплея для окна программы"));
    EXPECT_THAT(run.standard_error, ::testing::Not(HasSubstr("qt.qpa")));
    EXPECT_EQ(LogLines().back().substr(19), "      ");  // the block was closed and saved
  }
}
#endif

TEST_F(StartupTest, ABadNumberEndsTheStartAndLeavesBothFilesAlone) {
  WriteConfig(Settings("много") + Task());
  WriteFile(program_dir() + "Backup.log", "old log\r\n");
  const std::string config_before = RawFile("Backup.cfg");
  const ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.standard_error, HasSubstr("много"));
  EXPECT_EQ(RawFile("Backup.cfg"), config_before);
  EXPECT_EQ(RawFile("Backup.log"), "old log\r\n");
}

// One of the two files cannot be written: too large for a file size limit on POSIX; on Windows,
// which has no such limit, held open by another process that shares it for reading only, so it
// cannot be replaced. That is a write error on standard error and exit code 1, not the end of the
// process, and the other file is still saved.
TEST_F(StartupTest, AFileThatCannotBeWrittenStillLetsTheOtherBeSaved) {
  struct Case {
    const char* name;
    std::string long_value;  // two keys with it make the configuration file too large
    std::string old_log;     // a long log makes the log file too large
    std::string failed_file;
  };
  const Case cases[] = {
      {"log too large", "", std::string(6000, 'x') + "\r\n", "Backup.log"},
      {"configuration too large", std::string(2040, 'e'), "", "Backup.cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string task = Task();
    task.insert(task.find("TaskOnOff="),
                "Exceptions=" + c.long_value + "\nTaskLastRun=" + c.long_value + "\n");
    WriteConfig(Settings() + task);
    WriteFile(program_dir() + "Backup.log", c.old_log);
    const std::string config_before = RawFile("Backup.cfg");
    ProgramRun run;
#ifdef _WIN32
    {
      const OpenForReadingOnly held(program_dir() + c.failed_file);
      run = Run();
    }
#else
    file_size_limit_ = 4096;
    run = Run();
#endif
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.standard_error, HasSubstr(program_dir() + c.failed_file));
    if (c.failed_file == "Backup.log") {
      EXPECT_EQ(RawFile("Backup.log"), c.old_log);
      // The configuration was rewritten.
      EXPECT_EQ(IniValue(ConfigLines(), "Settings", "YearlyPath"), Native("Yearly/"));
    } else {
      EXPECT_EQ(RawFile("Backup.cfg"), config_before);
      const std::vector<std::string> log = LogLines();
      ASSERT_GE(log.size(), 2u);
      EXPECT_THAT(log[log.size() - 2], EndsWith("Завершение работы программы ---"));
    }
  }
}

// A start while another process works with the folder (here the test holds its lock) changes
// nothing and says why; once the lock is free the next start runs.
TEST_F(StartupTest, ASecondStartWhileOneIsRunningTouchesNoFile) {
  WriteConfig(Settings() + Task());
  WriteFile(program_dir() + "Backup.log", "old log\r\n");
  WriteFile(program_dir() + "Backup.cfg.tmp-0123456789abcdef", "being written by the first");
  const std::string config_before = RawFile("Backup.cfg");
  std::unique_ptr<platform::FileLock> lock = LockWaiting(program_dir() + "Backup.batch.lock");
  const ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(
      run.standard_error,
      HasSubstr("Программа резервного копирования уже работает с каталогом " + program_dir()));
  EXPECT_EQ(RawFile("Backup.cfg"), config_before);
  EXPECT_EQ(RawFile("Backup.log"), "old log\r\n");
  EXPECT_EQ(RawFile("Backup.cfg.tmp-0123456789abcdef"), "being written by the first");
  lock.reset();
  EXPECT_EQ(Run().exit_code, 2);  // it ran: without an archiver in the folder
  EXPECT_THAT(RawFile("Backup.log"), HasSubstr("Backup.cfg.tmp-0123456789abcdef"));
  EXPECT_FALSE(Exists("program/Backup.cfg.tmp-0123456789abcdef"));
}

}  // namespace
}  // namespace rezerv::testing
