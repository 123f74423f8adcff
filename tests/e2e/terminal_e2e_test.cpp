// The terminal face of the built program with the real archiver, started as a scheduler starts
// it (no LANG, no LC_*, no HOME, no display): two copies made by batch runs on two days, then
// listed, searched, restored from the older one and tested from the terminal.

#include <gmock/gmock.h>

#include <filesystem>

#include "e2e_fixture.h"
#include "platform/text_rules.h"

namespace rezerv::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

class TerminalE2eTest : public ProgramFolder {
 protected:
  void SetUp() override {
    if (!fs::exists(kRealRar)) GTEST_SKIP() << "the real archiver is not installed here";
    if (std::system("command -v faketime >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "faketime is not installed (scripts/bootstrap installs it)";
    }
    fs::create_symlink(kRealRar, program_dir() + "rar");
    source_ = path("data/Документы");
    WriteFile(source_ + "/отчёт за год.txt", "первая версия\n");
    WriteFile(source_ + "/-x*?.txt", "маска\n");
    WriteFile(source_ + "/-xAB.txt", "не выбран\n");
    WriteConfig("[Settings]\nBackupPath=" + path("backup/") +
                "\nReservedPath=\nDailyPath=Daily/\nPeriodicalyPath=Periodicaly/\n"
                "WeeklyPath=Weekly/\nMonthlyPath=Monthly/\nDiskQuota=0\nLogFileRowCount=500\n"
                "ReportType=0\nNumberOfTasks=1\nNumberOfSchedules=0\nRAR_CompressMetod=3\n"
                "RAR_ShowMessage=0\nActivateSort=1\nSMTPPort=25\nMailReportDetails=0\n"
                "[Task1]\nTaskName=Docs\nDirectory=\"" +
                source_ +
                "\"\nDaily=31\nWeekly=0\nWeeklyDay_Monday=1\nWeeklyDay_Tuesday=1\nMonthly=0\n"
                "Yearly=0\nYearlyMounth=0\nTaskOnOff=1\n"
                "TaskPassword=пароль с пробелом\n");
    // Monday the first version, Tuesday the second. The files keep their own times.
    SetEnvironment("NO_FAKE_STAT", "1");
    ASSERT_EQ(RunUnder({"faketime", "2024-03-04 10:00:00"}).exit_code, 0);
    WriteFile(source_ + "/отчёт за год.txt", "вторая версия, длиннее\n");
    ASSERT_EQ(RunUnder({"faketime", "2024-03-05 10:00:00"}).exit_code, 0);
    StartLikeAScheduler(false);
  }

  // The stored path of a source file: its absolute path without the leading separator.
  std::string Stored(const std::string& name) const { return (source_ + "/" + name).substr(1); }

  std::string source_;
};

TEST_F(TerminalE2eTest, CopiesFilesAndAVersionAcrossCopies) {
  ProgramRun run = Run({"copies"});
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const size_t newer = run.standard_output.find("05.03.2024  Daily/");
  const size_t older = run.standard_output.find("04.03.2024  Daily/");
  EXPECT_THAT(run.standard_output, HasSubstr("Задача Docs:"));
  ASSERT_NE(newer, std::string::npos) << run.standard_output;
  ASSERT_NE(older, std::string::npos) << run.standard_output;
  EXPECT_LT(newer, older);  // newest first

  run = Run({"files", "Docs", "--date", "04.03.2024"});
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_THAT(run.standard_output,
              AllOf(HasSubstr("Копия 04.03.2024"), HasSubstr(Stored("отчёт за год.txt")),
                    HasSubstr(Stored("-x*?.txt"))));

  // Two versions of the report, each with the copy that holds it; the unchanged mask file is
  // one version held by both copies.
  run = Run({"files", "Docs", "ОТЧЁТ"});
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const std::vector<std::string> lines = platform::SplitLines(run.standard_output);
  ASSERT_EQ(lines.size(), 4u) << run.standard_output;
  EXPECT_THAT(lines[0], HasSubstr(Stored("отчёт за год.txt") + "  42 байт"));
  EXPECT_THAT(lines[1], HasSubstr("05.03.2024"));
  EXPECT_THAT(lines[2], HasSubstr(Stored("отчёт за год.txt") + "  26 байт"));
  EXPECT_THAT(lines[3], HasSubstr("04.03.2024"));
  // The two files named like masks: each one version, in both copies.
  run = Run({"files", "Docs", "--", "-x*"});
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const std::vector<std::string> masks = platform::SplitLines(run.standard_output);
  ASSERT_EQ(masks.size(), 6u) << run.standard_output;
  EXPECT_THAT(masks[0], HasSubstr(Stored("-x*?.txt")));
  EXPECT_THAT(masks[3], HasSubstr(Stored("-xAB.txt")));
  for (size_t i : {1, 4}) EXPECT_THAT(masks[i], HasSubstr("05.03.2024"));
  for (size_t i : {2, 5}) EXPECT_THAT(masks[i], HasSubstr("04.03.2024"));
}

TEST_F(TerminalE2eTest, OneFileFromTheOlderCopyIsRestoredAndLogged) {
  MakeDirs(path("restored"));
  const ProgramRun run =
      Run({"restore", "Docs", "--date", "04.03.2024", "--", "/" + Stored("отчёт за год.txt"),
           Stored("-x*?.txt"), "--to", path("restored")});
  // "--" ends the options: "--to" after it would be a name, so it comes first.
  EXPECT_EQ(run.exit_code, 64) << run.standard_output;
  const ProgramRun done = Run({"restore", "Docs", "--date", "04.03.2024", "--to", path("restored"),
                               "--", "/" + Stored("отчёт за год.txt"), Stored("-x*?.txt")});
  ASSERT_EQ(done.exit_code, 0) << done.standard_error << done.standard_output;
  EXPECT_EQ(ReadFile(path("restored/") + Stored("отчёт за год.txt")), "первая версия\n");
  EXPECT_EQ(ReadFile(path("restored/") + Stored("-x*?.txt")), "маска\n");
  EXPECT_FALSE(fs::exists(path("restored/") + Stored("-xAB.txt")));
  EXPECT_THAT(done.standard_output, HasSubstr("завершено успешно!"));
  EXPECT_THAT(done.standard_output, HasSubstr("Восстановлено файлов: 2"));
  const std::vector<std::string> log = LogLines();
  EXPECT_THAT(log, Contains(HasSubstr("Восстановление копии " + path("backup/Daily/Docs/") +
                                      "20240304_Docs.rar в каталог " + path("restored"))));
  EXPECT_THAT(log, Contains(HasSubstr("завершено успешно!")));

  // Again: both are there now and kept.
  const ProgramRun again = Run({"restore", "Docs", "--date", "04.03.2024", "--to", path("restored"),
                                Stored("отчёт за год.txt")});
  ASSERT_EQ(again.exit_code, 0) << again.standard_error;
  EXPECT_THAT(again.standard_output,
              HasSubstr("Оставлены как были (1): " + Stored("отчёт за год.txt")));
  for (const auto& entry : fs::directory_iterator(path("restored"))) {
    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr(".rezerv-staging-")));
  }
}

TEST_F(TerminalE2eTest, TheExitCodesTellWhatHappened) {
  MakeDirs(path("restored"));
  const struct {
    std::vector<std::string> args;
    int code;
    const char* error;
  } cases[] = {
      {{"--version"}, 0, ""},
      {{"copies", "Nope"}, 64, "нет задачи Nope; задачи: Docs"},
      {{"files"}, 64, "вызов: rezerv files"},
      {{"files", "Docs", "--dat", "04.03.2024"}, 64, "(может быть, --date?)"},
      {{"files", "Docs", "--date", "31.02.2024"}, 64, "дата 31.02.2024 не в виде ДД.ММ.ГГГГ"},
      {{"files", "Docs", "--date", "01.01.2024"}, 1, "нет копий задачи Docs не новее 01.01.2024"},
      {{"restore", "Docs"}, 64, "вызов: rezerv restore"},
      {{"restore", "Docs", "--to", path("nowhere")}, 1, "не найден"},
      {{"restore", "Docs", "--to", path("restored"), "отчёт за год.txt"},
       1,
       "нет отчёт за год.txt (имена даются полными путями"},
      {{"test", "--all"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ProgramRun run = Run(c.args);
    EXPECT_EQ(run.exit_code, c.code) << run.standard_error << run.standard_output;
    EXPECT_THAT(run.standard_error, HasSubstr(c.error));
  }
  // A damaged copy fails its test; the other passes.
  const std::string older = path("backup/Daily/Docs/20240304_Docs.rar");
  std::string bytes = ReadFile(older);
  for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i) bytes[i] ^= 0x5A;
  WriteFile(older, bytes);
  const ProgramRun test = Run({"test", "Docs"});
  EXPECT_EQ(test.exit_code, 2);
  EXPECT_THAT(test.standard_output, HasSubstr("20240305_Docs.rar: ошибок нет!"));
  EXPECT_THAT(test.standard_output, HasSubstr("ОШИБКА! Проверка копии " + older));
  // While another process holds the program folder, a command cannot start.
  const auto lock = LockWaiting(program_dir() + "Backup.lock");
  const ProgramRun busy = Run({"copies"});
  EXPECT_EQ(busy.exit_code, 1);
  EXPECT_THAT(busy.standard_error, HasSubstr("уже работает с каталогом"));
}

}  // namespace
}  // namespace rezerv::testing
