// A copy brought back with the real archiver: the built program archives a tree on a Monday and
// moves that copy to the weekly folder a week later (both started as a scheduler would, under
// faketime), then the restore window (in this process) extracts the weekly copy with the real
// rar, and the restored tree equals the source byte for byte.

#include <gmock/gmock.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include "e2e_fixture.h"
#include "program/program.h"
#include "scripted_frontend.h"
#include "support/ui/scripted_dialogs.h"
#include "support/ui/scripted_modal_runner.h"
#include "ui/forms.h"

namespace rezerv::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr int kWaitMs = 120000;  // only an upper bound for a hung run; nothing is timed

class RestoreE2eTest : public ProgramFolder {};

TEST_F(RestoreE2eTest, AWeeklyCopyIsRestoredByTheRealArchiverByteForByte) {
  if (!fs::exists(kRealRar)) GTEST_SKIP() << "rar is not installed (scripts/bootstrap installs it)";
  if (system("command -v faketime >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "faketime is not installed (scripts/bootstrap installs it)";
  }
  fs::create_symlink(kRealRar, program_dir() + "rar");
  const std::string source = path("data/Документы");
  WriteFile(source + "/a.txt", "first\n");
  WriteFile(source + "/Отчёт за год.txt", "итоги года\n");
  WriteFile(source + "/пусто.dat", "");
  std::string binary;
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 131) % 256);
  WriteFile(source + "/вложения/глубже/data.bin", binary);
  WriteConfig("[Settings]\nBackupPath=" + path("backup/") +
              "\nReservedPath=\nDailyPath=Daily/\nPeriodicalyPath=Periodicaly/\nWeeklyPath=Weekly/"
              "\nMonthlyPath=Monthly/\nDiskQuota=0\nLogFileRowCount=500\nReportType=0\n"
              "NumberOfTasks=1\nNumberOfSchedules=0\nRAR_CompressMetod=3\nRAR_ShowMessage=0\n"
              "ActivateSort=1\nSMTPPort=25\nMailReportDetails=0\n"
              "[Task1]\nTaskName=Docs\nDirectory=\"" +
              source +
              "\"\nDaily=31\nWeekly=16\nWeeklyDay_Monday=1\nWeeklyDay_Tuesday=1\n"
              "WeeklyDay_Wednesday=1\nWeeklyDay_Thursday=1\nWeeklyDay_Friday=1\n"
              "WeeklyDay_Saturday=1\nWeeklyDay_Sunday=1\nMonthly=12\nMonthlyFirstOrLastWeek=0\n"
              "Yearly=70\nYearlyMounth=0\nTaskOnOff=1\nTaskPassword=пароль с пробелом\n");

  // Monday: the copy; a week later it moves to the weekly folder.
  for (const char* day : {"2024-03-04 10:00:00", "2024-03-11 10:00:00"}) {
    const ProgramRun run = RunUnder({"faketime", day});
    ASSERT_EQ(run.exit_code, 0) << day << ": " << run.standard_error;
  }
  const std::string weekly = path("backup/Weekly/Docs/20240304_Docs.rar");
  ASSERT_TRUE(fs::exists(weekly));

  const std::string to = path("restored");
  fs::create_directory(to);
  TestSystem system;
  system.SetProgramDir(program_dir());
  system.SetVariable("XDG_CONFIG_HOME", path("config"));
  std::string outcome;
  const auto session = [&](ScriptedWindows& windows) {
    Forms& forms = windows.forms;
    ScriptedModalRunner& modal = windows.modal;
    modal.SetActionFor("TSelDir", [&](QDialog& form) {
      static_cast<TSelDir&>(form).SetDirectory(to);
      Control<QPushButton>(form, "BitBtn2").click();
    });
    modal.SetActionFor("TRestoreForm", [&](QDialog& form) {
      auto& restore = static_cast<TRestoreForm&>(form);
      QSignalSpy listed(&restore, &TRestoreForm::CopiesListed);
      ASSERT_TRUE(listed.wait(kWaitMs));
      auto& grid = Control<QTableWidget>(form, "CopyGrid");
      ASSERT_EQ(grid.rowCount(), 2);  // today's daily copy, then the weekly one
      EXPECT_EQ(grid.item(1, 1)->text().toStdString(), "Weekly/");
      grid.setCurrentCell(1, 0);
      QSignalSpy ended(&restore, &TRestoreForm::JobEnded);
      Control<QPushButton>(form, "TestButton").click();
      ASSERT_TRUE(ended.wait(kWaitMs));
      EXPECT_THAT(Control<QPlainTextEdit>(form, "OutcomeMemo").toPlainText().toStdString(),
                  HasSubstr("ошибок нет!"));
      Control<QPushButton>(form, "RestoreButton").click();
      ASSERT_TRUE(ended.wait(kWaitMs));
      outcome = Control<QPlainTextEdit>(form, "OutcomeMemo").toPlainText().toStdString();
    });
    Control<QPushButton>(forms.main, "RestoreCopies").click();
  };
  ASSERT_EQ(RunProgram(system, {"rezerv", "restore"},
                       [&](ProgramState& state, const std::string&) {
                         return std::make_unique<ScriptedFrontend>(state, session);
                       }),
            0);
  EXPECT_EQ(outcome, "Восстановление копии " + weekly + " завершено успешно!\n  Каталог: " + to +
                         "/\n  Восстановлено файлов: 4\n  Код завершения архиватора: 0");
  // rar keeps the source's path below the root.
  EXPECT_EQ(FileTree(to + "/" + source.substr(1)), FileTree(source));
  EXPECT_THAT(LogLines(), ::testing::Contains(
                              HasSubstr("Восстановление копии " + weekly + " завершено успешно!")));
}

}  // namespace
}  // namespace rezerv::testing
