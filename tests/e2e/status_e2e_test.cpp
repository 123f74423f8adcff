// The status command of the built program under faketime, started as a monitoring system starts
// it (no LANG, no LC_*, no HOME): the table and the JSON of the tasks' newest copies and their
// disks, the exit code by the due days missed, and nothing written, also while another process
// holds the program folder's lock.

#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "platform/text_rules.h"
#include "support/task_builder.h"

namespace rezerv::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

constexpr const char* kHere = "1234000000000abc";  // the disk in place
constexpr const char* kAway = "feed000000000001";  // the disk that holds Mail's newest copy

class StatusE2eTest : public ProgramFolder {
 protected:
  void SetUp() override {
    if (std::system("command -v faketime >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "faketime is not installed (scripts/bootstrap installs it)";
    }
    // Docs is due every day, its newest copy of Monday 4 March 2024 on the disk in place. Mail
    // is due on Mondays; its copy of that Monday lies on a disk that is away (TaskLastRun and the
    // planned move of that copy say so), an older one on the disk in place. Off is switched off.
    WriteFile(path("backup/.rezerv-disk"), std::string("Id=") + kHere + "\nName=Синий\n");
    WriteFile(path("backup/Daily/Docs/20240304_Docs.rar"), std::string(3000, 'd'));
    WriteFile(path("backup/Daily/Docs/20240303_Docs.rar"), "older");
    WriteFile(path("backup/Weekly/Mail/20240226_Mail.rar"), std::string(2000, 'm'));
    config_ = "[Settings]\nBackupPath=" + path("backup/") +
              "\nReservedPath=\nDiskQuota=0\nLogFileRowCount=500\nReportType=0\nNumberOfTasks=3\n"
              "NumberOfSchedules=1\nRAR_CompressMetod=3\nRAR_ShowMessage=0\nActivateSort=1\n"
              "SMTPPort=25\nMailReportDetails=0\n" +
              Native(
                  "DailyPath=Daily/\nPeriodicalyPath=Periodicaly/\nWeeklyPath=Weekly/\n"
                  "MonthlyPath=Monthly/\n") +
              TaskBuilder("Docs").EditorDefaults().Directory(path("data")).Section(1) +
              TaskBuilder("Mail")
                  .EditorDefaults()
                  .Directory(path("data"))
                  .Days("1000000")
                  .LastRun("04.03.2024")
                  .Section(2) +
              TaskBuilder("Off").EditorDefaults().Directory(path("data")).OnOff("0").Section(3) +
              "[Schedule1]\nDirFrom=1\nDirTo=3\nFileName=20240304_Mail.rar\nDate=20240311\nDisk=" +
              kAway + "\n";
    WriteConfig(config_);
    StartLikeAScheduler(false);
  }

  std::string config_;
};

TEST_F(StatusE2eTest, TheTableTheJsonAndTheExitCodeFollowTheDueDaysMissed) {
  const std::string saved = RawFile("Backup.cfg");
  const struct {
    const char* now;
    int exit_code;
    int docs_age, docs_missed;
    int mail_age, mail_missed;
  } cases[] = {
      {"2024-03-05 08:00:00", 0, 1, 0, 1, 0},  // today's runs are still to come
      {"2024-03-06 08:00:00", 1, 2, 1, 2, 0},  // Docs missed Tuesday
      {"2024-03-12 08:00:00", 2, 8, 7, 8, 1},  // Docs missed a week, Mail one Monday
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    const ProgramRun table = RunUnder({"faketime", c.now}, {"status"});
    EXPECT_EQ(table.exit_code, c.exit_code) << table.standard_error;
    EXPECT_EQ(table.standard_error, "");
    const std::vector<std::string> lines = platform::SplitLines(table.standard_output);
    ASSERT_EQ(lines.size(), 5u) << table.standard_output;
    EXPECT_EQ(lines[0], "Состояние задач на " + std::string(c.now).substr(8, 2) + ".03.2024:");
    const std::string missed = c.docs_missed == 0   ? "нет"
                               : c.docs_missed == 2 ? "2 раза"
                                                    : std::to_string(c.docs_missed) + " раз",
                      mail_missed = c.mail_missed == 0 ? "нет" : "1 раз";
    // Docs keeps 31 daily, 16 weekly, 12 monthly and a yearly copy of its 3000-byte archive (in
    // whole kilobytes, rounded down).
    EXPECT_THAT(lines[2],
                MatchesRegex("Docs +04\\.03\\.2024 +Синий +" + std::to_string(c.docs_age) +
                             " дн\\. +" + missed + " +60 x 2 кбайт = 175 кбайт"));
    EXPECT_THAT(lines[3],
                MatchesRegex("Mail +04\\.03\\.2024 +" + std::string(kAway) + " +" +
                             std::to_string(c.mail_age) + " дн\\. +" + mail_missed + " +.*"));
    EXPECT_THAT(lines[4], HasSubstr("Свободно на диске " + path("backup/") + ": "));

    const ProgramRun json = RunUnder({"faketime", c.now}, {"status", "--json"});
    EXPECT_EQ(json.exit_code, c.exit_code) << json.standard_error;
    const std::string& out = json.standard_output;
    EXPECT_THAT(out, MatchesRegex("\\{\"date\":\"2024-03-[0-9]{2}\",\"root\":\"" + path("backup/") +
                                  "\",.*\\]\\}\n"));
    EXPECT_THAT(out,
                HasSubstr("{\"name\":\"Docs\",\"newest_copy\":\"2024-03-04\",\"disk\":"
                          "\"Синий\",\"disk_id\":\"" +
                          std::string(kHere) + "\",\"age_days\":" + std::to_string(c.docs_age) +
                          ",\"overdue\":" + (c.docs_missed > 0 ? "true" : "false") +
                          ",\"missed_days\":" + std::to_string(c.docs_missed) +
                          ",\"newest_size\":3000,\"kept_copies\":60,\"space_need\":180000,"));
    EXPECT_THAT(out, HasSubstr("{\"name\":\"Mail\",\"newest_copy\":\"2024-03-04\",\"disk\":\"" +
                               std::string(kAway) + "\",\"disk_id\":\"" + kAway +
                               "\",\"age_days\":" + std::to_string(c.mail_age) +
                               ",\"overdue\":" + (c.mail_missed > 0 ? "true" : "false") +
                               ",\"missed_days\":" + std::to_string(c.mail_missed) + ","));
    EXPECT_THAT(out, ::testing::Not(HasSubstr("\"Off\"")));
  }

  // Another process holds the program folder (a batch run at work): the status is read all the
  // same, at once.
  {
    const std::unique_ptr<platform::FileLock> held = LockWaiting(program_dir() + "Backup.lock");
    const ProgramRun run = RunUnder({"faketime", "2024-03-06 08:00:00"}, {"status"});
    EXPECT_EQ(run.exit_code, 1) << run.standard_error;
    EXPECT_THAT(run.standard_output, HasSubstr("Docs "));
  }
  // Nothing was written: the configuration as it was, no log.
  EXPECT_EQ(RawFile("Backup.cfg"), saved);
  EXPECT_FALSE(Exists("program/Backup.log"));
}

TEST_F(StatusE2eTest, AStateThatCannotBeReadAndAWrongCallHaveTheirOwnCodes) {
  const ProgramRun wrong = RunUnder({"faketime", "2024-03-05 08:00:00"}, {"status", "--jsn"});
  EXPECT_EQ(wrong.exit_code, 64);
  EXPECT_THAT(wrong.standard_error, HasSubstr("--json"));
  EXPECT_EQ(wrong.standard_output, "");
  EXPECT_EQ(RunUnder({"faketime", "2024-03-05 08:00:00"}, {"status", "Docs"}).exit_code, 64);

  // A damaged setting, then no configuration at all: the state is unknown (3), with the reason.
  std::string damaged = config_;
  damaged.replace(damaged.find("ReportType=0"), 12, "ReportType=x");
  WriteConfig(damaged);
  ProgramRun unread = Run({"status"});
  EXPECT_EQ(unread.exit_code, 3);
  EXPECT_THAT(unread.standard_error, HasSubstr("ReportType"));
  EXPECT_EQ(unread.standard_output, "");
  ASSERT_TRUE(std::filesystem::remove(program_dir() + "Backup.cfg"));
  unread = Run({"status", "--json"});
  EXPECT_EQ(unread.exit_code, 3);
  EXPECT_THAT(unread.standard_error, HasSubstr("нет файла конфигурации"));
}

}  // namespace
}  // namespace rezerv::testing
