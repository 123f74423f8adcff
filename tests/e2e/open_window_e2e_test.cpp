// A window left open while the scheduler starts batch runs: the runs are not refused, the window
// tells of them and reads them, and what the window saves at exit holds both the runs' results
// and the window's own changes. The window runs in this process through the start and end
// sequence; the batch runs are the built program started as the scheduler would.

#include <gmock/gmock.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include "backup/backup_run.h"
#include "e2e_fixture.h"
#include "platform/date_time.h"
#include "platform/text_codec.h"
#include "program/program.h"
#include "program/window_session.h"
#include "scripted_frontend.h"
#include "stand_in_rar/stand_in_archive.h"
#include "support/task_builder.h"
#include "ui/forms.h"
#include "ui/scripted_modal_runner.h"

namespace rezerv::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class OpenWindowE2eTest : public ProgramFolder {
 protected:
  OpenWindowE2eTest() {
    today_ = RealSystem().Now();
    shown_today_ = platform::FormatDmy(today_);
    stamp_ = platform::FormatYmd(today_);
    system_.SetProgramDir(program_dir());
    system_.SetNow(today_);
    system_.SetVariable("XDG_CONFIG_HOME", path("config"));
    WriteFile(path("data/Docs/a.txt"), "a");
    WriteFile(path("data/Mail/m.eml"), "m");
  }

  // Two tasks due every day, rotation on; extra sections after them.
  void WriteProgramConfig(const std::string& extra = "") {
    WriteConfig(
        "[Settings]\nBackupPath=" + path("backup/") +
        "\nReservedPath=\nDailyPath=Daily/\nPeriodicalyPath=Periodicaly/\nWeeklyPath=Weekly/\n"
        "MonthlyPath=Monthly/\nDiskQuota=0\nLogFileRowCount=500\nReportType=0\nNumberOfTasks=2\n"
        "NumberOfSchedules=0\nRAR_CompressMetod=3\nRAR_ShowMessage=0\nActivateSort=1\n"
        "SMTPPort=25\nMailReportDetails=0\n" +
        Task("Docs", "Docs").Section(1) + Task("Mail", "Mail").Section(2) + extra);
  }

  TaskBuilder Task(const std::string& name, const std::string& folder) const {
    return std::move(TaskBuilder(name)
                         .EditorDefaults()
                         .Directory("\"" + path("data/" + folder) + "\"")
                         .Days("1111111"));
  }

  // The interactive start with the script, as the program makes it.
  void OpenWindow(ScriptedFrontend::Script script) {
    ASSERT_EQ(RunProgram(system_, {"rezerv", "window"},
                         [&](ProgramState& state, const std::string&) {
                           return std::make_unique<ScriptedFrontend>(state, std::move(script));
                         }),
              0);
  }

  // A batch run of the built program while the window is open: never refused.
  void ScheduledRun() {
    const ProgramRun run = Run();
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  }

  static std::string StatusText(Forms& forms) {
    QLabel& status = Control<QLabel>(forms.main, "StatusLine");
    return status.isVisibleTo(&forms.main) ? status.text().toStdString() : std::string();
  }
  static std::string ListCell(Forms& forms, int row, int column) {
    const QTableWidgetItem* cell =
        Control<QTableWidget>(forms.main, "StringGrid1").item(row, column);
    return cell ? cell->text().toStdString() : std::string();
  }

  // The saved schedule records as "DirFrom DirTo FileName Date".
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

  // The texts of the log lines (without their time stamps).
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> texts;
    for (const auto& line : LogLines()) texts.push_back(line.size() > 24 ? line.substr(24) : "");
    return texts;
  }

  static size_t IndexOf(const std::vector<std::string>& texts, const std::string& text) {
    return static_cast<size_t>(std::find(texts.begin(), texts.end(), text) - texts.begin());
  }

  TestSystem system_;
  platform::DateTime today_;
  std::string shown_today_, stamp_;
};

TEST_F(OpenWindowE2eTest, AWindowWithoutChangesReadsTheRunsResultsAndSavesThem) {
  InstallArchiver();
  WriteProgramConfig();
  std::vector<std::string> planned_by_the_run;
  OpenWindow([&](ScriptedWindows& windows) {
    Forms& forms = windows.forms;
    forms.main.CheckFiles();
    EXPECT_EQ(StatusText(forms), "");
    ScheduledRun();
    planned_by_the_run = Records();
    forms.main.CheckFiles();
    EXPECT_EQ(StatusText(forms),
              "Пока окно было открыто, выполнялось резервное копирование: список задач и "
              "плановые задачи перечитаны.");
    EXPECT_EQ(ListCell(forms, 0, 4), shown_today_);
    EXPECT_EQ(ListCell(forms, 1, 4), shown_today_);
  });
  EXPECT_FALSE(planned_by_the_run.empty());
  EXPECT_EQ(Records(), planned_by_the_run);
  const std::vector<std::string> config = ConfigLines();
  EXPECT_EQ(IniValue(config, "Task1", "TaskLastRun"), shown_today_);
  EXPECT_EQ(IniValue(config, "Task2", "TaskLastRun"), shown_today_);
  // The run's block, then the window's (which opened before the run and closes after it).
  const std::vector<std::string> log = LogTexts();
  const size_t run_result = IndexOf(log, "Задача: Docs завершена успешно!");
  ASSERT_LT(run_result, log.size());
  EXPECT_LT(run_result, log.size() - 2);
  EXPECT_EQ(log[log.size() - 2], "Завершение работы программы ---");
  EXPECT_EQ(std::count(log.begin(), log.end(), "--- Начало работы программы"), 2);
  EXPECT_EQ(std::count(log.begin() + static_cast<std::ptrdiff_t>(run_result), log.end(),
                       "--- Начало работы программы"),
            1);  // the window's block follows the run's
}

TEST_F(OpenWindowE2eTest, TheWindowsChangesAndTheRunsResultsAreBothSaved) {
  InstallArchiver();
  // A planned deletion that the window will remove; the run keeps it in its file.
  WriteProgramConfig(
      "[Schedule1]\nDirFrom=1\nDirTo=0\nFileName=20000101_Docs.rar\nDate=20991231\n");
  std::vector<std::string> planned_by_the_run;
  OpenWindow([&](ScriptedWindows& windows) {
    Forms& forms = windows.forms;
    ProgramState& state = windows.state;
    ASSERT_EQ(state.RenameGrid.RowCount(), 1);
    // The window's changes, as its dialogs and buttons make them.
    state.TaskGrid.SetCell(kTaskName, 0, "Документы");
    state.settings.MailTo = "admin@example.org";
    state.RenameGrid.RemoveKeepingOrder(0);
    Control<QTableWidget>(forms.main, "StringGrid1").setCurrentCell(1, 1);
    Control<QPushButton>(forms.main, "OnOffTask").click();
    ASSERT_EQ(state.TaskGrid.Cell(kTaskOnOFF, 1), "0");

    ScheduledRun();  // archives both tasks of its file
    planned_by_the_run = Records();
    forms.main.CheckFiles();
    EXPECT_EQ(StatusText(forms),
              "Пока окно было открыто, выполнялось резервное копирование: ваши изменения будут "
              "объединены с его результатами при сохранении.");
    EXPECT_EQ(ListCell(forms, 1, 2), "Выкл.");  // not read anew: the window's own list
    EXPECT_EQ(ListCell(forms, 0, 4), "");
  });

  const std::vector<std::string> saved = ConfigLines();
  EXPECT_EQ(IniValue(saved, "Settings", "MailTo"), "admin@example.org");
  EXPECT_EQ(IniValue(saved, "Task1", "TaskName"), "Документы");
  EXPECT_EQ(IniValue(saved, "Task1", "TaskLastRun"), shown_today_);
  EXPECT_EQ(IniValue(saved, "Task2", "TaskName"), "Mail");
  EXPECT_EQ(IniValue(saved, "Task2", "TaskOnOff"), "0");
  EXPECT_EQ(IniValue(saved, "Task2", "TaskLastRun"), shown_today_);
  // The run's records without the one the window removed.
  const std::string removed = "1 0 20000101_Docs.rar 20991231";
  ASSERT_THAT(planned_by_the_run, Contains(removed));
  std::vector<std::string> expected = planned_by_the_run;
  expected.erase(std::find(expected.begin(), expected.end(), removed));
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(Records(), expected);
  EXPECT_TRUE(ReadStandInArchive(path("backup/Daily/Docs/" + stamp_ + "_Docs.rar")).has_value());
  const std::vector<std::string> log = LogTexts();
  const size_t run_result = IndexOf(log, "Задача: Mail завершена успешно!");
  const size_t switched = IndexOf(log, "Задача: Mail выключена!");
  ASSERT_LT(switched, log.size());
  EXPECT_LT(run_result, switched);
  EXPECT_EQ(log[log.size() - 2], "Завершение работы программы ---");
}

// A run by hand after a batch run: the window reads the batch run's results first, runs under
// the lock, and its results reach the files at once.
TEST_F(OpenWindowE2eTest, ARunByHandReadsTheBatchRunsResultsFirstAndWorksUnderTheLock) {
  InstallArchiver();
  WriteProgramConfig();
  std::vector<std::string> planned_by_the_run;
  bool locked_during_the_run = false;
  OpenWindow([&](ScriptedWindows& windows) {
    Forms& forms = windows.forms;
    ScriptedDialogs& dialogs = windows.dialogs;
    ProgramState& state = windows.state;
    ScheduledRun();
    planned_by_the_run = Records();
    forms.main.SetRunHook([&](ProgramState& run_state, const RunRequest& request) {
      locked_during_the_run = RealSystem().LockFile(program_dir() + "Backup.lock").busy;
      EXPECT_EQ(run_state.TaskGrid.Cell(kTaskLastRun, 0), shown_today_);  // read anew first
      RunTasks(run_state, request);
    });
    dialogs.Answer(true);
    Control<QPushButton>(forms.main, "RunJob").click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !forms.main.RunWorking(); }, 60'000));
    EXPECT_EQ(StatusText(forms),
              "Пока окно было открыто, выполнялось резервное копирование: список задач и "
              "плановые задачи перечитаны.");
    // Saved by the run by hand, before the window is closed; the lock is free again.
    const std::vector<std::string> log = LogTexts();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Задача: Docs завершена успешно!"), 2);
    EXPECT_FALSE(RealSystem().LockFile(program_dir() + "Backup.lock").busy);
    EXPECT_EQ(state.TaskGrid.Cell(kTaskLastRun, 1), shown_today_);
  });
  EXPECT_TRUE(locked_during_the_run);
  for (const std::string& record : planned_by_the_run) EXPECT_THAT(Records(), Contains(record));
  const std::vector<std::string> log = LogTexts();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Задача: Docs завершена успешно!"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Завершение работы программы ---"), 2);
}

// A hand edit leaves the file damaged while the window holds a change: the save at exit cannot
// merge with it, so it writes nothing over the files (the batch run's log and the edited file
// stay), keeps the window's version beside them, private to the program's user, names it in an
// error box and ends with 1.
TEST_F(OpenWindowE2eTest, ASaveThatCannotMergeLeavesTheFilesAndKeepsTheWindowsVersionBeside) {
  InstallArchiver();
  WriteProgramConfig();
  std::string edited, log_after_run;
  std::vector<std::string> shown;
  const int exit_code =
      RunProgram(system_, {"rezerv", "window"}, [&](ProgramState& state, const std::string&) {
        return std::make_unique<ScriptedFrontend>(
            state,
            [&](ScriptedWindows& windows) {
              windows.state.settings.MailTo = "admin@example.org";
              ScheduledRun();
              edited = RawFile("Backup.cfg");
              const size_t at = edited.find("RAR_CompressMetod=3");
              ASSERT_NE(at, std::string::npos);
              edited.replace(at, 19, "RAR_CompressMetod=9");
              WriteFile(program_dir() + "Backup.cfg", edited);
              log_after_run = RawFile("Backup.log");
            },
            &shown);
      });
  EXPECT_EQ(exit_code, 1);
  EXPECT_EQ(RawFile("Backup.cfg"), edited);
  EXPECT_EQ(RawFile("Backup.log"), log_after_run);
  const std::string kept = platform::DecodeTextFile(RawFile("Backup.cfg.window"));
  EXPECT_THAT(kept, HasSubstr("MailTo=admin@example.org"));
  EXPECT_THAT(kept, HasSubstr("RAR_CompressMetod=3"));
  EXPECT_THAT(platform::DecodeTextFile(RawFile("Backup.log.window")),
              HasSubstr("Завершение работы программы ---"));
#ifndef _WIN32
  for (const char* name : {"Backup.cfg.window", "Backup.log.window"}) {
    EXPECT_EQ(std::filesystem::status(program_dir() + name).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << name;
  }
#endif
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_THAT(shown[0], HasSubstr("RAR_CompressMetod"));
  EXPECT_THAT(shown[0], HasSubstr(program_dir() + "Backup.cfg.window"));
}

}  // namespace
}  // namespace rezerv::testing
