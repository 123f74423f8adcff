// The run by hand in the background: the window stays responsive while the archiver works, the
// progress panel shows the run as it goes, "Прервать" ends a hanging archiver and the run saves
// its files, "Выполнить сейчас" runs one task, the controls are off while the run works, and
// closing the window then asks. The archiver is the stand-in, held at its start; one run has the
// real one.

#include <gmock/gmock.h>

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "platform/text_codec.h"
#include "platform/text_rules.h"
#include "program/window_session.h"
#include "stand_in_rar/hold.h"
#include "support/native_path.h"
#include "support/ui/ui_test_fixture.h"
#include "support/wide_path.h"

namespace rezerv::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kStopped = "нажата кнопка «Прервать»";

// The program folder holds the archiver; the tasks back up data/ into backup/ on Monday
// 4 March 2024 (the test system's clock), their rotation planned.
class MainFormRunTest : public UiTest {
 protected:
  MainFormRunTest() {
    MakeDirs(dir / "data");
    WriteFile(dir / "data/a.txt", "a");
    state.settings.BackupPath = dir / Native("backup/");
    state.settings.ActivateSort = true;
  }
  ~MainFormRunTest() override {
    qunsetenv(kStartHoldVariable);
    forms.main.SetSession(nullptr);
  }

  void InstallArchiver(const std::string& archiver = STAND_IN_RAR) {
    std::filesystem::copy_file(PathOf(archiver),
                               PathOf(dir / std::string(platform::kArchiverName)));
  }

  // A task over data/; days: the seven weekday flags, Monday first.
  void AddDataTask(const std::string& name, const std::string& days = "1111111",
                   const std::string& on = "1") {
    TaskBuilder(name)
        .EditorDefaults()
        .Directory("\"" + dir / "data" + "\"")
        .Days(days)
        .OnOff(on)
        .AddTo(state.TaskGrid);
  }

  // Every archiver started from now on waits at hold until the test lets it go.
  static void HoldArchivers(const ArchiverHold& hold) {
    qputenv(kStartHoldVariable, QByteArray::fromStdString(hold.name()));
  }
  static void StopHoldingArchivers() { qunsetenv(kStartHoldVariable); }

  // The archive a run of today makes for the task in copy_folder ("Daily/").
  std::string Archive(const std::string& copy_folder, const std::string& name) {
    return dir / Native("backup/" + copy_folder + name + "/20240304_" + name + ".rar");
  }

  QAbstractButton& Button(const char* name) { return Control<QAbstractButton>(forms.main, name); }
  QString PanelText(const char* name) { return Control<QLabel>(forms.main, name).text(); }
  std::string PanelLog() {
    return Control<QPlainTextEdit>(forms.main, "RunLog").toPlainText().toStdString();
  }
  // Lets the window's events run until the panel's label shows text.
  bool PanelShows(const char* name, const std::string& text) {
    return QTest::qWaitFor([&] { return PanelText(name).toStdString() == text; }, 30'000);
  }

  void StartRunJob() {
    forms.main.show();
    TestDialogs().Answer(true);
    QTest::mouseClick(&Button("RunJob"), Qt::LeftButton);
  }

  std::vector<std::string> LogMessages() const {
    std::vector<std::string> texts;
    for (const std::string& line : state.log.MemoLog) texts.push_back(line.substr(24));
    return texts;
  }
  // The log file as saved, its lines without their times.
  std::vector<std::string> SavedLog() const {
    std::vector<std::string> texts;
    for (const std::string& line :
         platform::SplitLines(platform::DecodeTextFile(ReadFile(state.context.LogFilePath())))) {
      if (line.size() > 24) texts.push_back(line.substr(24));
    }
    return texts;
  }
};

// While the archiver waits, the window's events run (a timer fires), and the panel shows task
// 1 of 2 with its folders, the archive's size as it grows and the log lines; after the run, the
// second task, and the list shows the new dates.
TEST_F(MainFormRunTest, TheWindowStaysResponsiveAndThePanelShowsTheRunAsItGoes) {
  InstallArchiver();
  AddDataTask("Почта");
  AddDataTask("Отчеты");
  ArchiverHold hold(dir.path());
  HoldArchivers(hold);
  StartRunJob();
  hold.WaitUntilStarted();
  StopHoldingArchivers();  // the later archivers run at once

  bool fired = false;
  QTimer::singleShot(10, &forms.main, [&fired] { fired = true; });
  ASSERT_TRUE(QTest::qWaitFor([&fired] { return fired; }, 10'000));
  EXPECT_TRUE(forms.main.RunWorking());

  const std::string archive = Archive("Daily/", "Почта");
  EXPECT_TRUE(PanelShows("TaskCounter", "Задача 1 из 2: Почта"));
  EXPECT_EQ(PanelText("SourceFolders").toStdString(), "Каталоги: " + dir / "data");
  EXPECT_TRUE(PanelShows("ArchiveSize", "Архив: " + archive + ", еще не создан"));
  // The archive grows: the panel looks at it every second.
  WriteFile(archive, std::string(300 * 1024, 'x'));
  EXPECT_TRUE(PanelShows("ArchiveSize", "Архив: " + archive + ", 300 кбайт"));
  std::filesystem::remove(PathOf(archive));  // the archiver writes its own
  EXPECT_THAT(PanelLog(), HasSubstr("Запуск резервного копирования в каталог: " +
                                    dir / Native("backup/Daily/Почта/")));

  hold.Release();
  ASSERT_TRUE(WaitForRunEnd(forms.main));
  EXPECT_EQ(PanelText("TaskCounter").toStdString(), "Задача 2 из 2: Отчеты");
  EXPECT_EQ(PanelText("RunState").toStdString(), "Выполнение задач завершено.");
  EXPECT_THAT(
      PanelText("ArchiveSize").toStdString(),
      ::testing::AllOf(HasSubstr(Archive("Daily/", "Отчеты")), Not(EndsWith("еще не создан"))));
  EXPECT_THAT(PanelLog(), HasSubstr("Задача: Отчеты завершена успешно!"));
  EXPECT_TRUE(std::filesystem::exists(PathOf(archive)));
  EXPECT_EQ(CellText(Control<QTableWidget>(forms.main, "StringGrid1"), 1, 4), "04.03.2024");
}

// "Прервать" ends the held archiver: the task fails with the stop's lines, the next task is not
// begun, and the run saves the log and the configuration; the controls, off while it worked,
// come back, and the next run may start archivers again.
TEST_F(MainFormRunTest, StopEndsAHangingArchiverAndTheRunSavesItsFiles) {
  InstallArchiver();
  AddDataTask("Почта");
  AddDataTask("Отчеты");
  WindowSession session(state);
  forms.main.SetSession(&session);
  ArchiverHold hold(dir.path());
  HoldArchivers(hold);
  forms.main.show();
  QTest::mouseClick(&Button("ViewLog"), Qt::LeftButton);  // the log viewer, open beside
  StartRunJob();
  hold.WaitUntilStarted();

  EXPECT_FALSE(forms.log_view.isEnabled());
  const char* const kStateControls[] = {
      "AddTask",     "EditTask", "DelTask",  "OnOffTask", "UpSpeedButton1", "DownSpeedButton2",
      "PlanedWorks", "RunJob",   "Settings", "ViewLog",   "RestoreCopies",  "StringGrid1"};
  for (const char* name : kStateControls) {
    EXPECT_FALSE(Control(forms.main, name).isEnabled()) << name;
  }
  EXPECT_TRUE(Button("Exit").isEnabled());

  QTest::mouseClick(&Button("StopRun"), Qt::LeftButton);
  ASSERT_TRUE(WaitForRunEnd(forms.main));

  const std::vector<std::string> saved = SavedLog();
  EXPECT_THAT(saved,
              Contains("ОШИБКА! Задача: Почта прервана: " + kStopped + ", архиватор остановлен!"));
  EXPECT_THAT(saved, Contains("ОШИБКА! Выполнение задач прервано: " + kStopped));
  EXPECT_THAT(saved, Not(Contains(HasSubstr(Native("backup/Daily/Отчеты")))));
  EXPECT_FALSE(std::filesystem::exists(PathOf(Archive("Daily/", "Почта"))));
  const std::string config = platform::DecodeTextFile(ReadFile(state.context.ConfigFilePath()));
  EXPECT_THAT(config, HasSubstr("TaskName=Отчеты"));
  EXPECT_EQ(state.TaskGrid.Cell(kTaskLastRun, 0), "");
  EXPECT_EQ(system.StopRequest(), std::nullopt);
  for (const char* name : kStateControls) {
    EXPECT_TRUE(Control(forms.main, name).isEnabled()) << name;
  }
  EXPECT_TRUE(forms.log_view.isEnabled());
  forms.log_view.close();

  StopHoldingArchivers();
  StartRunJob();
  ASSERT_TRUE(WaitForRunEnd(forms.main));
  EXPECT_TRUE(std::filesystem::exists(PathOf(Archive("Daily/", "Почта"))));
}

// Closing the window while a run works asks: No keeps the window and the run; Yes stops the run
// as "Прервать" does and closes the window once the run has ended.
TEST_F(MainFormRunTest, ClosingTheWindowDuringARunAsksWhetherToStopIt) {
  InstallArchiver();
  AddDataTask("Почта");
  ArchiverHold hold(dir.path());
  HoldArchivers(hold);
  StartRunJob();
  hold.WaitUntilStarted();
  const Call question{Kind::kQuestion, "Внимание!",
                      "Выполняется резервное копирование. Прервать его и закрыть окно?"};

  TestDialogs().Answer(false);
  forms.main.close();
  EXPECT_EQ(DialogCalls().back(), question);
  EXPECT_TRUE(forms.main.isVisible());
  EXPECT_TRUE(forms.main.RunWorking());

  TestDialogs().Answer(true);
  forms.main.close();
  EXPECT_EQ(DialogCalls().back(), question);
  ASSERT_TRUE(WaitForRunEnd(forms.main));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !forms.main.isVisible(); }, 10'000));
  EXPECT_THAT(LogMessages(), Contains("ОШИБКА! Выполнение задач прервано: " + kStopped));
}

// "Выполнить сейчас" runs the selected task alone on a day it is not due, logged as a run by
// hand, its rotation planned; the task due today is not archived. A switched-off task is not
// offered.
TEST_F(MainFormRunTest, RunNowInTheContextMenuRunsTheSelectedTaskAlone) {
  InstallArchiver();
  AddDataTask("Почта");
  AddDataTask("Отчеты", "0111111");
  AddDataTask("Выкл", "1111111", "0");
  forms.main.show();
  QTableWidget& list = Control<QTableWidget>(forms.main, "StringGrid1");
  QAction& run_now = *list.findChild<QAction*>(QStringLiteral("RunTaskNowItem"));
  EXPECT_EQ(run_now.text().toStdString(), "Выполнить сейчас");
  EXPECT_TRUE(list.actions().contains(&run_now));
  ClickRow(list, 2);
  EXPECT_FALSE(run_now.isEnabled());
  ClickRow(list, 1);
  ASSERT_TRUE(run_now.isEnabled());

  TestDialogs().Answer(true);
  run_now.trigger();
  ASSERT_TRUE(WaitForRunEnd(forms.main));

  EXPECT_THAT(DialogCalls(), ElementsAre(Call{Kind::kQuestion, "Внимание!",
                                              "Вы уверены, что хотите выполнить задачу Отчеты "
                                              "сейчас?"}));
  EXPECT_TRUE(std::filesystem::exists(PathOf(Archive("Periodicaly/", "Отчеты"))));
  EXPECT_FALSE(std::filesystem::exists(PathOf(dir / Native("backup/Daily/Почта"))));
  EXPECT_THAT(LogMessages(), Contains("Задача: Отчеты запущена вручную, вне расписания."));
  EXPECT_TRUE(state.RenameGrid.Contains(
      {"2", "0", "20240304_Отчеты.rar", "20240404", state.context.RunDiskId}));
  EXPECT_EQ(PanelText("TaskCounter").toStdString(), "Задача 1 из 1: Отчеты");
  EXPECT_EQ(CellText(list, 1, 4), "04.03.2024");
  EXPECT_EQ(CellText(list, 0, 4), "");
}

#ifndef _WIN32  // the real archiver is the Linux console rar
constexpr char kRealRar[] = "/usr/bin/rar";

// The real archiver, started from the window's thread of the run: the archive is made and
// tested, and the panel shows its size.
TEST_F(MainFormRunTest, TheRealArchiverRunsInTheBackground) {
  if (!std::filesystem::exists(kRealRar)) GTEST_SKIP() << "no " << kRealRar;
  InstallArchiver(kRealRar);
  AddDataTask("Почта");
  StartRunJob();
  ASSERT_TRUE(WaitForRunEnd(forms.main));
  const std::string archive = Archive("Daily/", "Почта");
  EXPECT_THAT(LogMessages(), Contains("Задача: Почта завершена успешно!"));
  EXPECT_THAT(LogMessages(), Contains("  Архив проверен: ошибок нет."));
  EXPECT_EQ(PanelText("ArchiveSize").toStdString(), "Архив: " + archive + ", 0 кбайт");
}
#endif

}  // namespace
}  // namespace rezerv::testing
