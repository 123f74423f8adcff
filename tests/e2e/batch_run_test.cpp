// An unattended run of the built program with the stand-in archiver: archives, rotation, planned
// operations, log and configuration as a scheduler's start leaves them.

#include <gmock/gmock.h>

#include <filesystem>

#include "e2e_fixture.h"
#include "platform/date_time.h"
#include "stand_in_rar/stand_in_archive.h"
#include "support/task_builder.h"

namespace rezerv::testing {
namespace {

using ::testing::Contains;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

// Gives each test a program folder with two small data trees, Docs and Mail, and the pieces of a
// configuration to run over them. Dates are relative to the real clock, because the built program
// runs as a process of its own and the test cannot hand it a fixed day.
class BatchRunTest : public ProgramFolder {
 protected:
  BatchRunTest() {
    today_ = RealSystem().Now();
    stamp_ = platform::FormatYmd(today_);
    yesterday_ = platform::FormatYmd(platform::AddDays(today_, -1));
    WriteFile(path("data/Docs/a.txt"), "a");
    WriteFile(path("data/Docs/old.bak"), "b");
    WriteFile(path("data/Docs/sub/c.txt"), "c");
    WriteFile(path("data/Mail/m.eml"), "m");
  }

  // Weekday flags, Monday first: "all", "today" (only today's weekday) or "not today".
  std::string Days(const std::string& which) const {
    const int today = platform::Weekday(today_);
    std::string flags;
    // On a Wednesday (3) "today" gives 0010000 and "not today" gives 1101111: the two comparisons
    // agree on exactly the days wanted.
    for (int w = 1; w <= 7; ++w) {
      flags += which == "all" || (which == "today") == (w == today) ? '1' : '0';
    }
    return flags;
  }

  // A switched-on task over data/<folder> with the editor's defaults.
  TaskBuilder Task(const std::string& name, const std::string& folder,
                   const std::string& days) const {
    return std::move(TaskBuilder(name)
                         .EditorDefaults()
                         .Directory("\"" + path("data/" + folder) + "\"")
                         .Days(Days(days)));
  }

  // Builds only the [Settings] section. The two counts must match the numbered task and schedule
  // sections that the test appends after it.
  std::string Settings(int tasks, int schedules) const {
    return "[Settings]\nBackupPath=" + path("backup/") +
           Native(
               "\nReservedPath=\nDailyPath=Daily/\nPeriodicalyPath=Periodicaly/\n"
               "WeeklyPath=Weekly/\nMonthlyPath=Monthly/\n") +
           "DiskQuota=0\nLogFileRowCount=500\nReportType=0\nNumberOfTasks=" +
           std::to_string(tasks) + "\nNumberOfSchedules=" + std::to_string(schedules) +
           "\nRAR_CompressMetod=3\nRAR_ShowMessage=0\nActivateSort=1\nSMTPPort=25\n"
           "MailReportDetails=0\n"
           // The older archives here are placeholders, no archives: not re-tested.
           "RecheckMinutes=0\n";
  }

  // stamp_ and yesterday_ are written as yyyymmdd, the form used both in archive names and in the
  // Date of a schedule record.
  platform::DateTime today_;
  std::string stamp_, yesterday_;
};

// One run covers the ways a task can be treated: Docs and Secret are due every day, Почта today,
// NotToday on the other days only, and Off is due but switched off. The three schedule records do
// the same for planned operations.
TEST_F(BatchRunTest, ArchivesDueTasksRotatesAndCarriesOutDueOperations) {
  InstallArchiver();
  // Older archives with operations due today, overdue, and in the future.
  WriteFile(path("backup/Daily/Docs/" + yesterday_ + "_Docs.rar"), "moved");
  // The contents name the fate expected of each file; for the moved one, the text is also how it
  // is recognised in its new folder.
  WriteFile(path("backup/Daily/Docs/20000101_Docs.rar"), "deleted");
  WriteFile(path("backup/Daily/Docs/20000102_Docs.rar"), "kept");
  // As the checks below bear out, DirFrom 1 is Daily, DirTo 3 is Weekly and DirTo 0 means
  // deletion. Schedule1 is dated today and moves its file, Schedule2 was due yesterday and is
  // caught up with, and Schedule3 lies in 2099 and must survive.
  WriteConfig(
      Settings(5, 3) + Task("Docs", "Docs", "all").Exceptions("bak; ").Section(1) +
      Task("Почта", "Mail", "today").Section(2) + Task("NotToday", "Mail", "not today").Section(3) +
      Task("Off", "Mail", "all").OnOff("0").Section(4) +
      Task("Secret", "Mail", "all").Password("p a s").Section(5) +
      "[Schedule1]\nDirFrom=1\nDirTo=3\nFileName=" + yesterday_ + "_Docs.rar\nDate=" + stamp_ +
      "\n[Schedule2]\nDirFrom=1\nDirTo=0\nFileName=20000101_Docs.rar\nDate=" + yesterday_ +
      "\n[Schedule3]\nDirFrom=1\nDirTo=0\nFileName=20000102_Docs.rar\nDate=20991231\n");

  const ProgramRun run = Run();
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
#ifndef _WIN32  // modes are POSIX's
  // Copy folders, archives and state files are this user's alone.
  for (const auto& [relative, mode] : std::vector<std::pair<std::string, fs::perms>>{
           {"backup/Weekly", fs::perms::owner_all},
           {"backup/Weekly/Docs", fs::perms::owner_all},
           {"backup/Daily/Docs/" + stamp_ + "_Docs.rar",
            fs::perms::owner_read | fs::perms::owner_write},
           {"program/Backup.log", fs::perms::owner_read | fs::perms::owner_write}}) {
    EXPECT_EQ(fs::status(path(relative)).permissions(), mode) << relative;
  }
#endif

  // The archive tree.
  auto docs = ReadStandInArchive(path("backup/Daily/Docs/" + stamp_ + "_Docs.rar"));
  // Stops the test here if the archive cannot be read, since the lines below dereference it.
  ASSERT_TRUE(docs.has_value());
  EXPECT_NE(docs->Find(StandInStoredPath(path("data/Docs/a.txt"))), nullptr);
  EXPECT_NE(docs->Find(StandInStoredPath(path("data/Docs/sub/c.txt"))), nullptr);
  EXPECT_EQ(docs->Find(StandInStoredPath(path("data/Docs/old.bak"))), nullptr);  // excluded
  EXPECT_FALSE(docs->runs[0].password_hash.has_value());
  // Docs, with all seven weekdays set, went to Daily; Почта, with today's alone, goes to
  // Periodicaly. A task that is not run leaves no folder behind either.
  EXPECT_TRUE(Exists("backup/Periodicaly/Почта/" + stamp_ + "_Почта.rar"));
  EXPECT_FALSE(Exists("backup/Periodicaly/NotToday"));
  EXPECT_FALSE(Exists("backup/Daily/Off"));
  auto secret = ReadStandInArchive(path("backup/Daily/Secret/" + stamp_ + "_Secret.rar"));
  ASSERT_TRUE(secret.has_value());
  // The spaces in the password show that it reaches the archiver whole, not split into several
  // arguments.
  EXPECT_EQ(secret->runs[0].password_hash, StandInPasswordHash("p a s"));
  // Monthly and Yearly receive no archive in this run and must exist all the same. Settings()
  // names no yearly folder, so that one does not come from the configuration.
  for (const char* folder : {"Weekly", "Monthly", "Yearly"})
    EXPECT_TRUE(Exists(std::string("backup/") + folder));
  // The due move, the overdue deletion, the future record untouched.
  EXPECT_EQ(ReadFile(path("backup/Weekly/Docs/" + yesterday_ + "_Docs.rar")), "moved");
  EXPECT_FALSE(Exists("backup/Daily/Docs/" + yesterday_ + "_Docs.rar"));
  EXPECT_FALSE(Exists("backup/Daily/Docs/20000101_Docs.rar"));
  EXPECT_TRUE(Exists("backup/Daily/Docs/20000102_Docs.rar"));
  EXPECT_FALSE(Exists("program/Docs.tmp"));

  // The log.
  std::vector<std::string> messages;
  // Drops the first 24 characters of each line, so that messages can be compared whole. A line no
  // longer than that becomes empty, which also keeps substr() from throwing on a shorter one.
  for (const auto& line : LogLines()) messages.push_back(line.size() > 24 ? line.substr(24) : "");
  EXPECT_THAT(messages, Contains("Задача: Docs завершена успешно!"));
  EXPECT_THAT(messages, Contains("Задача: Почта завершена успешно!"));
  EXPECT_THAT(messages, Contains("Задача: Secret завершена успешно!"));
  EXPECT_THAT(messages, Contains("  Файл: " + path("backup/Daily/Docs/" + stamp_ + "_Docs.rar")));
  EXPECT_THAT(messages,
              Contains("Файл " + path("backup/Daily/Docs/20000101_Docs.rar") + " успешно удален!"));
  EXPECT_THAT(messages, Not(Contains(HasSubstr("NotToday"))));
  // The password must appear neither here nor, further down, in the saved configuration.
  EXPECT_THAT(messages, Not(Contains(HasSubstr("p a s"))));

  // The saved configuration.
  const std::vector<std::string> config = ConfigLines();
  const std::string shown_today = platform::FormatDmy(today_);
  // A last-run date is written for the tasks that were archived; the one not due and the one
  // switched off keep theirs empty.
  EXPECT_EQ(IniValue(config, "Task1", "TaskLastRun"), shown_today);
  EXPECT_EQ(IniValue(config, "Task2", "TaskLastRun"), shown_today);
  EXPECT_EQ(IniValue(config, "Task3", "TaskLastRun"), "");
  EXPECT_EQ(IniValue(config, "Task4", "TaskLastRun"), "");
  EXPECT_THAT(RawFile("Backup.cfg"), Not(HasSubstr("p a s")));
  std::vector<std::string> records;
  // Records are gathered by the saved count and compared without their section numbers, because
  // carried-out records drop out and new ones join, so a record's number is not fixed.
  const int count = std::stoi(IniValue(config, "Settings", "NumberOfSchedules"));
  for (int n = 1; n <= count; ++n) {
    const std::string section = "Schedule" + std::to_string(n);
    records.push_back(
        IniValue(config, section, "DirFrom") + " " + IniValue(config, section, "DirTo") + " " +
        IniValue(config, section, "FileName") + " " + IniValue(config, section, "Date"));
  }
  EXPECT_THAT(records, Contains("1 0 20000102_Docs.rar 20991231"));
  // Each new archive gets a deletion planned 31 days ahead: one made on 4 March 2024 would carry
  // 20240404. The leading 1 or 2 is the folder it was put in, Daily for Docs and Periodicaly for
  // Почта.
  EXPECT_THAT(records, Contains("1 0 " + stamp_ + "_Docs.rar " +
                                platform::FormatYmd(platform::AddDays(today_, 31))));
  EXPECT_THAT(records, Contains("2 0 " + stamp_ + "_Почта.rar " +
                                platform::FormatYmd(platform::AddDays(today_, 31))));
  // The moved archive leaves no record under its old name, and the deleted one below none either,
  // so neither operation is repeated by the next run.
  EXPECT_THAT(records, Not(Contains(HasSubstr(yesterday_ + "_Docs.rar"))));
  EXPECT_THAT(records, Not(Contains(HasSubstr("20000101"))));
}

TEST_F(BatchRunTest, ARunThatCannotArchiveStillEndsWithItsFilesWritten) {
  // No archiver in the program folder.
  WriteConfig(Settings(1, 0) + Task("Docs", "Docs", "all").Section(1));
  const ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 2);  // the run did not do its job
  const std::vector<std::string> log = LogLines();
  // Must come before the indexing from the end: with fewer than three lines the unsigned
  // subtraction would wrap round.
  ASSERT_GE(log.size(), 3u);
  EXPECT_THAT(log[log.size() - 3], HasSubstr("ОШИБКА! Не найден файл архиватора RAR.EXE!"));
  EXPECT_THAT(log[log.size() - 2], EndsWith("Завершение работы программы ---"));
}

TEST_F(BatchRunTest, ACountThatIsNotANumberIsLoggedAndTheFilesAreStillWritten) {
  InstallArchiver();
  // The order matters: Docs comes first and is archived before the run reaches the Daily value
  // that is not a number, so the test can see that the earlier result is kept.
  WriteConfig(Settings(2, 0) + Task("Docs", "Docs", "all").Section(1) +
              Task("Broken", "Mail", "all").Daily("много").Section(2));
  const ProgramRun run = Run();
  // One refused task is enough for exit code 2, even though the other was archived.
  EXPECT_EQ(run.exit_code, 2);  // a task was refused
  std::vector<std::string> messages;
  for (const auto& line : LogLines()) messages.push_back(line.size() > 24 ? line.substr(24) : "");
  EXPECT_THAT(messages, Contains("ОШИБКА! [Task2] Daily: 'много' не является целым числом, "
                                 "задача не выполнена!"));
  // The task archived before the error keeps its last-run date.
  EXPECT_EQ(IniValue(ConfigLines(), "Task1", "TaskLastRun"), platform::FormatDmy(today_));
}

}  // namespace
}  // namespace rezerv::testing
