// Starting and ending the process: the choice of mode, the log block, the rewritten files.

#include <gmock/gmock.h>
#include <sys/stat.h>

#include "e2e_fixture.h"
#include "support/task_builder.h"

namespace rezerv::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

const std::vector<std::string> kSettingsKeys = {"BackupPath",
                                                "ReservedPath",
                                                "DailyPath",
                                                "PeriodicalyPath",
                                                "WeeklyPath",
                                                "MonthlyPath",
                                                "YearlyPath",
                                                "DiskQuota",
                                                "LogFileRowCount",
                                                "ReportType",
                                                "NumberOfTasks",
                                                "NumberOfSchedules",
                                                "RAR_CompressMetod",
                                                "RAR_ShowMessage",
                                                "RAR_UseNTFSstream",
                                                "ActivateSort",
                                                "ShowFreeSpaceOnStartup",
                                                "ShowArchErrorOnLog",
                                                "SMTPServer",
                                                "SMTPPort",
                                                "MailTo",
                                                "MailFrom",
                                                "MailPager",
                                                "MailReportDetails",
                                                "SMTPSecurity",
                                                "SMTPUser",
                                                "SMTPPassword",
                                                "SMTPCAFile"};

const std::vector<std::string> kTaskKeys = {"TaskName",
                                            "Directory",
                                            "Exceptions",
                                            "Daily",
                                            "Weekly",
                                            "WeeklyDay_Monday",
                                            "WeeklyDay_Tuesday",
                                            "WeeklyDay_Wednesday",
                                            "WeeklyDay_Thursday",
                                            "WeeklyDay_Friday",
                                            "WeeklyDay_Saturday",
                                            "WeeklyDay_Sunday",
                                            "Monthly",
                                            "MonthlyFirstOrLastWeek",
                                            "Yearly",
                                            "YearlyMounth",
                                            "TaskOnOff",
                                            "TaskLastRun",
                                            "TaskPassword"};

class StartupTest : public ProgramFolder {
 protected:
  std::string Settings(const std::string& disk_quota = "0") {
    return "[Settings]\nBackupPath=" + path("backup/") + "\nDiskQuota=" + disk_quota +
           "\nLogFileRowCount=100\nReportType=0\nNumberOfTasks=1\nNumberOfSchedules=1\n"
           "RAR_CompressMetod=3\nShowFreeSpaceOnStartup=1\nSMTPPort=25\nMailReportDetails=0\n";
  }
  static std::string Task() {
    return TaskBuilder("Документы")
               .Directory("\"/nowhere/Документы\"")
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
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;

  const std::vector<std::string> log = LogLines();
  ASSERT_GE(log.size(), 4u);
  EXPECT_THAT(log.front(), EndsWith("     --- Начало работы программы"));
  EXPECT_THAT(log[1], HasSubstr("     На диске /"));  // the free space, asked for
  EXPECT_THAT(log[log.size() - 2], EndsWith("     Завершение работы программы ---"));
  EXPECT_EQ(log.back().substr(19), "      ");  // the closing blank line
  // The batch run itself happened (here: no archiver in the program folder).
  EXPECT_THAT(log[log.size() - 3], HasSubstr("ОШИБКА! Не найден файл архиватора RAR.EXE!"));

  const std::string raw = RawFile("Backup.cfg");
  EXPECT_THAT(raw, HasSubstr("TaskName=\xc4\xee\xea\xf3\xec\xe5\xed\xf2\xfb\r\n"));  // Windows-1251
  EXPECT_THAT(raw, ::testing::Not(HasSubstr("secret word")));
  EXPECT_EQ(raw.find('\n'), raw.find("\r\n") + 1);
  struct stat st;
  ASSERT_EQ(stat((program_dir() + "Backup.cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::vector<std::string> config = ConfigLines();
  EXPECT_EQ(IniKeys(config, "Settings"), kSettingsKeys);
  EXPECT_EQ(IniKeys(config, "Task1"), kTaskKeys);
  EXPECT_THAT(IniKeys(config, "Schedule1"), ElementsAre("DirFrom", "DirTo", "FileName", "Date"));
  EXPECT_EQ(IniValue(config, "Task1", "Directory"), "\"/nowhere/Документы\"");
  EXPECT_EQ(IniValue(config, "Schedule1", "Date"), "20991231");
}

TEST_F(StartupTest, WithoutAConfigurationFileTheWindowModeLeavesAComplete) {
  const ProgramRun run = Run();  // no display: the window cannot open, the closing steps run
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_THAT(run.standard_error, HasSubstr("DISPLAY"));
  const std::vector<std::string> config = ConfigLines();
  EXPECT_EQ(IniKeys(config, "Settings"), kSettingsKeys);
  EXPECT_EQ(IniValue(config, "Settings", "DailyPath"), "Daily/");
  EXPECT_EQ(IniValue(config, "Settings", "DiskQuota"), "2048");
  const std::vector<std::string> log = LogLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_THAT(log[1], EndsWith("     Ошибка! Конфигурационный файл отсутствует!"));
}

TEST_F(StartupTest, AnyArgumentChoosesTheWindowMode) {
  WriteConfig(Settings() + Task());
  const ProgramRun run = Run({"whatever"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_THAT(run.standard_error, HasSubstr("DISPLAY"));
  for (const auto& line : LogLines()) EXPECT_THAT(line, ::testing::Not(HasSubstr("RAR.EXE")));
}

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

}  // namespace
}  // namespace rezerv::testing
