// The settings dialog of the window mode, end to end: settings changed in the dialog (in this
// process, through the program's start and end sequence) are saved at exit, and the next start
// of the built program without arguments runs with them.

#include <gmock/gmock.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include "e2e_fixture.h"
#include "platform/date_time.h"
#include "program/program.h"
#include "scripted_frontend.h"
#include "stand_in_rar/stand_in_archive.h"
#include "support/native_path.h"
#include "support/ui/scripted_dialogs.h"
#include "support/ui/scripted_modal_runner.h"
#include "support/wide_path.h"
#include "ui/forms.h"

namespace rezerv::testing {
namespace {

using ::testing::HasSubstr;

class SettingsE2eTest : public ProgramFolder {};

TEST_F(SettingsE2eTest, SettingsChangedInTheDialogAreSavedAtExitAndUsedByTheNextBatchRun) {
  InstallArchiver();
  WriteFile(path("data/Docs/a.txt"), "a");
  WriteConfig("[Settings]\nBackupPath=" + path("old/") +
              "\nReservedPath=\nDailyPath=Daily/\nPeriodicalyPath=Periodicaly/\nWeeklyPath=Weekly/"
              "\nMonthlyPath=Monthly/\nDiskQuota=0\nLogFileRowCount=500\nReportType=0\n"
              "NumberOfTasks=1\nNumberOfSchedules=0\nRAR_CompressMetod=3\nRAR_ShowMessage=0\n"
              "ActivateSort=0\nSMTPPort=25\nMailReportDetails=0\n"
              "[Task1]\nTaskName=Docs\nDirectory=\"" +
              path("data/Docs") +
              "\"\nDaily=31\nWeekly=16\nWeeklyDay_Monday=1\nWeeklyDay_Tuesday=1\n"
              "WeeklyDay_Wednesday=1\nWeeklyDay_Thursday=1\nWeeklyDay_Friday=1\n"
              "WeeklyDay_Saturday=1\nWeeklyDay_Sunday=1\nMonthly=12\nMonthlyFirstOrLastWeek=0\n"
              "Yearly=70\nYearlyMounth=0\nTaskOnOff=1\n");
  const std::string before_exit = RawFile("Backup.cfg");

  // The window mode: " Настройка", a new root and daily folder, rotation on, "Далее", "Закрыть".
  TestSystem system;
  system.SetProgramDir(program_dir());
  system.SetVariable("XDG_CONFIG_HOME", path("config"));
  const auto session = [&](ScriptedWindows& windows) {
    Forms& forms = windows.forms;
    ScriptedModalRunner& modal = windows.modal;
    modal.SetActionFor("TSetupForm", [&](QDialog& form) {
      Control<QLineEdit>(form, "Edit1").setText(QString::fromStdString(path("copies")));
      Control<QLineEdit>(form, "Edit2").setText(QStringLiteral("Days"));
      Control<QCheckBox>(form, "ActivateSort").setChecked(true);
      Control<QPushButton>(form, "BitBtn2").click();
      EXPECT_FALSE(form.isVisible());
      EXPECT_EQ(RawFile("Backup.cfg"), before_exit);  // the dialog does not write the file
    });
    Control<QPushButton>(forms.main, "Settings").click();
    EXPECT_EQ(modal.shown(), std::vector<std::string>{"TSetupForm"});
  };
  ASSERT_EQ(RunProgram(system, {"rezerv", "settings"},
                       [&](ProgramState& state, const std::string&) {
                         return std::make_unique<ScriptedFrontend>(state, session);
                       }),
            0);
  const std::vector<std::string> saved = ConfigLines();
  EXPECT_EQ(IniValue(saved, "Settings", "BackupPath"), path("copies/"));
  EXPECT_EQ(IniValue(saved, "Settings", "DailyPath"), Native("Days/"));
  EXPECT_EQ(IniValue(saved, "Settings", "ActivateSort"), "1");
  EXPECT_TRUE(std::filesystem::is_directory(PathOf(path("copies"))));  // made by the apply

  // The scheduler's start.
  const ProgramRun run = Run();
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const std::string stamp = platform::FormatYmd(RealSystem().Now());
  EXPECT_TRUE(ReadStandInArchive(path("copies/Days/Docs/" + stamp + "_Docs.rar")).has_value());
  EXPECT_FALSE(std::filesystem::exists(path("old")));
  const std::vector<std::string> after_run = ConfigLines();
  EXPECT_EQ(IniValue(after_run, "Schedule1", "DirFrom"), "1");  // rotation planned the copy
  EXPECT_THAT(IniValue(after_run, "Schedule1", "FileName"), HasSubstr(stamp + "_Docs.rar"));
}

}  // namespace
}  // namespace rezerv::testing
