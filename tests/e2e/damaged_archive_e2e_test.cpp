// A damaged archive, made by the built program as a scheduler starts it, never counts as a copy:
// it is set aside under its damaged name, the planned deletion of the last good copy waits, at
// most one damaged file is kept and the next good archive removes it. The archiver is wrapped in
// a script that damages each archive on disk before the run's test reads it, as a failing disk
// would. And a task whose keep count is no number is refused alone.

#include <gmock/gmock.h>

#include <filesystem>

#include "e2e_fixture.h"
#include "platform/date_time.h"
#include "support/task_builder.h"

namespace rezerv::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

class DamagedArchiveE2eTest : public ProgramFolder {
 protected:
  DamagedArchiveE2eTest() {
    today_ = RealSystem().Now();
    stamp_ = platform::FormatYmd(today_);
    yesterday_ = platform::FormatYmd(platform::AddDays(today_, -1));
    tomorrow_ = platform::FormatYmd(platform::AddDays(today_, 1));
    // Enough data that the middle of an archive lies in the packed files.
    std::string data;
    uint32_t x = 12345;
    for (int i = 0; i < 64 * 1024; ++i) {
      x = x * 1103515245 + 12345;
      data += static_cast<char>('a' + (x >> 16) % 26);
    }
    WriteFile(path("data/Docs/a.txt"), data);
  }

  // Installs as the program folder's archiver a script that starts `archiver` and, while
  // DamageOn() holds, first damages the archive that a test ("t") is about to read with
  // `damage`, a shell command on "$archive" (its last argument).
  void InstallDamagingArchiver(const std::string& archiver, const std::string& damage) {
    const std::string script = program_dir() + "rar";
    WriteFile(script,
              "#!/bin/sh\nif [ \"$1\" = t ] && [ -e \"$0.damage\" ]; then\n"
              "  for archive; do :; done\n  " +
                  damage + "\nfi\nexec " + archiver + " \"$@\"\n");
    fs::permissions(script, fs::perms::owner_all);
  }
  void DamageOn(bool on) {
    if (on) {
      WriteFile(program_dir() + "rar.damage", "");
    } else {
      fs::remove(program_dir() + "rar.damage");
    }
  }

  std::string Settings(int tasks, int schedules) const {
    return "[Settings]\nBackupPath=" + path("backup/") +
           "\nReservedPath=\nDailyPath=Daily/\nPeriodicalyPath=Periodicaly/\nWeeklyPath=Weekly/\n"
           "MonthlyPath=Monthly/\nDiskQuota=0\nLogFileRowCount=500\nReportType=0\nNumberOfTasks=" +
           std::to_string(tasks) + "\nNumberOfSchedules=" + std::to_string(schedules) +
           "\nRAR_CompressMetod=3\nRAR_ShowMessage=0\nActivateSort=1\nShowArchErrorOnLog=1\n"
           "SMTPPort=25\nMailReportDetails=0\n"
           // The good copies here are placeholders, no archives: not re-tested.
           "RecheckMinutes=0\n";
  }
  TaskBuilder Task(const std::string& name) const {
    return std::move(TaskBuilder(name)
                         .EditorDefaults()
                         .Directory("\"" + path("data/Docs") + "\"")
                         .Days("1111111"));
  }
  // The deletion of yesterday's copy of Docs, due today.
  std::string YesterdaysDeletion() const {
    return "[Schedule1]\nDirFrom=1\nDirTo=0\nFileName=" + yesterday_ + "_Docs.rar\nDate=" + stamp_ +
           "\n";
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    for (const std::string& line : LogLines()) {
      messages.push_back(line.size() > 24 ? line.substr(24) : line);
    }
    return messages;
  }
  // The saved schedule records, as "DirFrom DirTo FileName Date".
  std::vector<std::string> Records() const {
    const std::vector<std::string> config = ConfigLines();
    std::vector<std::string> records;
    const int count = std::stoi(IniValue(config, "Settings", "NumberOfSchedules"));
    for (int n = 1; n <= count; ++n) {
      const std::string section = "Schedule" + std::to_string(n);
      records.push_back(
          IniValue(config, section, "DirFrom") + " " + IniValue(config, section, "DirTo") + " " +
          IniValue(config, section, "FileName") + " " + IniValue(config, section, "Date"));
    }
    return records;
  }
  // The names in the task's daily folder, sorted.
  std::vector<std::string> DocsFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path("backup/Daily/Docs"))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  platform::DateTime today_;
  std::string stamp_, yesterday_, tomorrow_;
};

// With the stand-in archiver, its archive cut short: twice damaged in a day, then good.
TEST_F(DamagedArchiveE2eTest, ADamagedArchiveIsSetAsideAndTheLastGoodCopyStays) {
#ifndef STAND_IN_RAR
  GTEST_SKIP() << "the stand-in archiver is not built";
#else
  InstallDamagingArchiver(STAND_IN_RAR, "truncate -s 20 \"$archive\"");
  DamageOn(true);
  const std::string good = yesterday_ + "_Docs.rar";
  const std::string damaged = stamp_ + "_Docs.damaged.rar";
  WriteFile(path("backup/Daily/Docs/" + good), "yesterday's good copy");
  WriteConfig(Settings(1, 1) + Task("Docs").Section(1) + YesterdaysDeletion());

  for (int run_of_the_day = 1; run_of_the_day <= 2; ++run_of_the_day) {
    SCOPED_TRACE(run_of_the_day);
    const ProgramRun run = Run();
    EXPECT_EQ(run.exit_code, 2) << run.standard_error;
    const std::vector<std::string> messages = Messages();
    EXPECT_THAT(messages,
                Contains("ОШИБКА! При выполнении задачи: Docs проверка архива "
                         "завершилась с кодом 3! Поврежденный архив переименован в " +
                         path("backup/Daily/Docs/" + damaged) + " и копией не считается!"));
    // The one good copy stays, and its deletion waits for a newer one.
    EXPECT_THAT(DocsFolder(), ElementsAre(good, damaged));
    EXPECT_EQ(ReadFile(path("backup/Daily/Docs/" + good)), "yesterday's good copy");
    EXPECT_THAT(Records(), ElementsAre("1 0 " + good + " " + tomorrow_));
  }

  DamageOn(false);
  const ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_THAT(Messages(), Contains("Удален прежний поврежденный архив задачи Docs: " +
                                   path("backup/Daily/Docs/" + damaged)));
  EXPECT_THAT(DocsFolder(), ElementsAre(good, stamp_ + "_Docs.rar"));
  EXPECT_THAT(Records(), Contains("1 0 " + stamp_ + "_Docs.rar " +
                                  platform::FormatYmd(platform::AddDays(today_, 31))));
#endif
}

// With the real archiver, started as a scheduler starts the program (no locale, no HOME), an
// archive whose middle is overwritten fails the run's test and is set aside; the real archiver
// finds the file set aside damaged too.
TEST_F(DamagedArchiveE2eTest, ARealArchiveDamagedOnDiskIsSetAside) {
  if (!fs::exists(kRealRar)) {
    GTEST_SKIP() << "the real archiver " << kRealRar << " is not installed here";
  }
  InstallDamagingArchiver(kRealRar,
                          "size=$(stat -c %s \"$archive\")\n"
                          "  printf '%064d' 0 | dd of=\"$archive\" bs=1 seek=$((size / 2)) "
                          "conv=notrunc 2>/dev/null");
  DamageOn(true);
  StartLikeAScheduler(false);
  WriteConfig(Settings(1, 0) + Task("Docs").Section(1));
  const ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 2) << run.standard_error;
  const std::string damaged = path("backup/Daily/Docs/" + stamp_ + "_Docs.damaged.rar");
  EXPECT_THAT(Messages(), Contains(HasSubstr("ОШИБКА! При выполнении задачи: Docs проверка "
                                             "архива завершилась с кодом ")));
  EXPECT_THAT(Messages(), Contains(HasSubstr("! Поврежденный архив переименован в " + damaged +
                                             " и копией не считается!")));
  EXPECT_THAT(DocsFolder(), ElementsAre(stamp_ + "_Docs.damaged.rar"));
  EXPECT_THAT(Records(), Not(Contains(HasSubstr("_Docs"))));
  const platform::ProcessRun test =
      RealSystem().RunProcess(kRealRar, {"t", "-y", "-p-", "-inul", damaged}, {});
  ASSERT_TRUE(test.end.has_value());
  EXPECT_NE(test.end->code, 0) << "the file set aside is damaged";

  DamageOn(false);
  const ProgramRun next = Run();
  EXPECT_EQ(next.exit_code, 0) << next.standard_error;
  EXPECT_THAT(DocsFolder(), ElementsAre(stamp_ + "_Docs.rar"));
}

// A task whose keep count is no number, before a good task, is refused alone: the good task is
// archived, the planned operation due today is carried out, the count is saved as it was
// written, and the run says it did not do its job.
TEST_F(DamagedArchiveE2eTest, AKeepCountThatIsNoNumberRefusesOnlyItsTask) {
  InstallArchiver();
  WriteFile(path("backup/Daily/Docs/" + yesterday_ + "_Docs.rar"), "yesterday's copy");
  WriteFile(path("backup/Daily/Docs/20000101_Docs.rar"), "an old copy");
  WriteConfig(Settings(2, 1) + Task("Broken").Daily("abc").Section(1) + Task("Docs").Section(2) +
              "[Schedule1]\nDirFrom=1\nDirTo=0\nFileName=20000101_Docs.rar\nDate=" + stamp_ + "\n");
  const ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 2) << run.standard_error;
  const std::vector<std::string> messages = Messages();
  EXPECT_THAT(messages, Contains("ОШИБКА! [Task1] Daily: 'abc' не является целым числом, задача "
                                 "не выполнена!"));
  EXPECT_THAT(messages, Contains("Задача: Docs завершена успешно!"));
  EXPECT_FALSE(Exists("backup/Daily/Docs/20000101_Docs.rar"));
  EXPECT_TRUE(Exists("backup/Daily/Docs/" + stamp_ + "_Docs.rar"));
  EXPECT_FALSE(Exists("backup/Daily/Broken"));
  const std::vector<std::string> config = ConfigLines();
  EXPECT_EQ(IniValue(config, "Task1", "Daily"), "abc");
  EXPECT_EQ(IniValue(config, "Task2", "TaskLastRun"), platform::FormatDmy(today_));
}

}  // namespace
}  // namespace rezerv::testing
