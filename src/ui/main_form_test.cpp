// The task list window: the list as a projection of the task table, the buttons and the three
// occasions that switch them, switching, deleting, moving and running tasks, resizing, Esc, and
// the windows it opens.

#include <gmock/gmock.h>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QToolTip>

#include "backup/backup_run.h"
#include "platform/error.h"
#include "support/ui/ui_test_fixture.h"

namespace rezerv::testing {
namespace {

using ::testing::ElementsAre;

// The count must not be negative: the cast to size_t would turn -1 into a huge length and the
// string constructor would throw.
std::string Blanks(int count) { return std::string(static_cast<size_t>(count), ' '); }

// The trailing blanks belong to the caption, and the tests compare the whole text. This caption
// goes with a task whose TaskOnOFF is "1", since the button names what a click will do, not the
// present state.
const std::string kSwitchOff = "Выключить" + Blanks(10);
// The counterpart for a task that is off: a cell of "0" gives this caption.
const std::string kSwitchOn = "Включить" + Blanks(13);

class MainFormTest : public UiTest {
 protected:
  QTableWidget& List() { return UiTest::Control<QTableWidget>(forms.main, "StringGrid1"); }
  QAbstractButton& Button(const char* name) {
    return UiTest::Control<QAbstractButton>(forms.main, name);
  }
  void Click(const char* name) { QTest::mouseClick(&Button(name), Qt::LeftButton); }
  void WaitForTheRun() { ASSERT_TRUE(WaitForRunEnd(forms.main)); }

  // Enabled states of RunJob, EditTask, DelTask and OnOffTask.
  std::vector<bool> TaskButtons() {
    // The order of these four fixes the meaning of every expected list: the third value, for
    // example, is DelTask.
    return {Button("RunJob").isEnabled(), Button("EditTask").isEnabled(),
            Button("DelTask").isEnabled(), Button("OnOffTask").isEnabled()};
  }
  // Forces the four buttons into a known state, so that a later check can tell a button that was
  // switched from one that was left alone.
  void SetTaskButtons(bool enabled) {
    for (const char* name : {"RunJob", "EditTask", "DelTask", "OnOffTask"}) {
      Button(name).setEnabled(enabled);
    }
  }
  // Reads the cells as displayed, including rows the table no longer has if the list was not
  // rebuilt.
  std::vector<std::string> ListColumn(int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < List().rowCount(); ++row)
      texts.push_back(CellText(List(), row, column));
    return texts;
  }
  std::vector<std::string> TaskNames() {
    std::vector<std::string> names;
    for (int row = 0; row < state.TaskGrid.RowCount(); ++row) {
      names.push_back(state.TaskGrid.Cell(kTaskName, row));
    }
    return names;
  }
};

TEST_F(MainFormTest, WithoutTasksShowsTheHeaderAndOneEmptyRowAndTheButtonsOff) {
  forms.main.show();
  EXPECT_EQ(List().rowCount(), 1);
  EXPECT_THAT(RowTexts(List(), 0), ElementsAre("", "", "", "", ""));
  EXPECT_THAT(HeaderTexts(List()), ElementsAre("N", "Наименование", "Состояние",
                                               "Каталог архивации", "Последний архив"));
  EXPECT_EQ(state.settings.NumberOfTasks, 0);
  EXPECT_THAT(TaskButtons(), ElementsAre(false, false, false, false));
  EXPECT_FALSE(Button("RestoreCopies").isEnabled());
  EXPECT_EQ(Button("OnOffTask").text().toStdString(), "Отключить" + Blanks(12));
  EXPECT_TRUE(DialogCalls().empty());
}

TEST_F(MainFormTest, MissingConfigurationFileIsNoticedAndTheWindowOpensAllTheSame) {
  // The file has to go before show(), which is what brings up the notice. The assertion also
  // proves that there was a file to delete.
  ASSERT_TRUE(system.DeleteFile(state.context.ConfigFilePath()));
  AddTask("Почта");
  forms.main.show();
  EXPECT_THAT(DialogCalls(), ElementsAre(Call{Kind::kNotice, "",
                                              "Файл конфигурации программы " + dir.path() +
                                                  "Backup.cfg отсутствует!"}));
  EXPECT_TRUE(forms.main.isVisible());
  EXPECT_THAT(ListColumn(1), ElementsAre("Почта"));
}

// The first record has no name but its other cells are filled, and the count is 3, not 0 or 2. The
// three tasks also cover the state column: "1" reads "Вкл.", "0" reads "Выкл." and an empty cell
// stays empty.
TEST_F(MainFormTest, ListShowsEveryTaskAndAnEmptyFirstNameStillCounts) {
  AddTask("", "1", "\"/a\"", "01.03.2024");
  AddTask("Почта", "0", "\"/var/mail\" \"/srv/mail archive\"", "04.03.2024");
  AddTask("Отчёты", "", "\"/srv/reports\"");
  forms.main.show();

  EXPECT_EQ(state.settings.NumberOfTasks, 3);
  ASSERT_EQ(List().rowCount(), 3);
  EXPECT_THAT(RowTexts(List(), 0), ElementsAre("1", "", "Вкл.", "\"/a\"", "01.03.2024"));
  EXPECT_THAT(
      RowTexts(List(), 1),
      ElementsAre("2", "Почта", "Выкл.", "\"/var/mail\" \"/srv/mail archive\"", "04.03.2024"));
  EXPECT_THAT(RowTexts(List(), 2), ElementsAre("3", "Отчёты", "", "\"/srv/reports\"", ""));
  // The first row is selected and holds no task.
  EXPECT_EQ(List().currentRow(), 0);
  EXPECT_THAT(TaskButtons(), ElementsAre(false, false, false, false));
}

// The ways a user or the program can make the window reconsider its buttons. The first leaves the
// selection where it was, the click and the arrow move it, and the character key must not move it.
enum class Occasion { kRebuild, kClick, kArrowKey, kCharacterKey };

// One row of the table below. When buttons_before is the opposite of what the occasion sets, a
// button that still has that value afterwards was not touched.
struct OccasionCase {
  const char* name;
  Occasion occasion;
  int start;                   // the row selected before it
  int row;                     // the row selected after it
  bool buttons_before;         // the state of all four buttons before it
  std::vector<bool> expected;  // RunJob, EditTask, DelTask, OnOffTask after it
  std::string caption;         // OnOffTask after it
};

TEST_F(MainFormTest, EachOccasionSwitchesItsOwnButtons) {
  AddTask("", "1");       // row 0: no task
  AddTask("Почта", "0");  // row 1: a task, switched off
  AddTask("Reports", "1");
  forms.main.show();
  const OccasionCase cases[] = {
      {"rebuild, task", Occasion::kRebuild, 1, 1, false, {true, true, true, true}, kSwitchOn},
      {"rebuild, none", Occasion::kRebuild, 0, 0, true, {false, false, false, false}, kSwitchOff},
      {"click, task", Occasion::kClick, 2, 1, false, {true, true, false, true}, kSwitchOn},
      {"click, none", Occasion::kClick, 2, 0, true, {true, false, false, false}, kSwitchOff},
      {"arrow, task", Occasion::kArrowKey, 0, 1, false, {true, true, false, true}, kSwitchOn},
      {"key, task", Occasion::kCharacterKey, 1, 1, false, {true, true, true, false}, kSwitchOn},
      {"key, none", Occasion::kCharacterKey, 0, 0, true, {false, false, false, true}, kSwitchOff},
  };
  for (const OccasionCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClickRow(List(), c.start);
    SetTaskButtons(c.buttons_before);
    Button("RestoreCopies").setEnabled(c.row == 0);
    Button("OnOffTask").setText("?");
    switch (c.occasion) {
      case Occasion::kRebuild:
        forms.main.RefreshTaskList();
        break;
      case Occasion::kClick:
        ClickRow(List(), c.row);
        break;
      case Occasion::kArrowKey:
        QTest::keyClick(&List(), Qt::Key_Down);
        break;
      // "r" would select "Reports" if the list searched by the typed key.
      case Occasion::kCharacterKey:
        QTest::keyClick(&List(), 'r');
        break;
    }
    EXPECT_EQ(List().currentRow(), c.row);
    EXPECT_EQ(TaskButtons(), c.expected);
    // "Восстановление" follows the row at every occasion, whatever it was before.
    EXPECT_EQ(Button("RestoreCopies").isEnabled(), c.row != 0);
    EXPECT_EQ(Button("OnOffTask").text().toStdString(), c.caption);
  }
}

// before and after are values of the TaskOnOFF cell, while state_text and caption are what the
// window shows once the click is done.
struct SwitchCase {
  std::string before;
  std::string after;
  std::string message;
  std::string state_text;
  std::string caption;
};

// Only "0" switches on; "1", an empty cell and an unexpected "2" all become "0". The caption then
// names the opposite action, so a task that was just switched on shows kSwitchOff.
TEST_F(MainFormTest, OnOffTaskSwitchesTheSelectedTaskAndLogsIt) {
  const SwitchCase cases[] = {
      {"0", "1", "Задача: Почта включена!", "Вкл.", kSwitchOff},
      {"1", "0", "Задача: Почта выключена!", "Выкл.", kSwitchOn},
      {"", "0", "Задача: Почта выключена!", "Выкл.", kSwitchOn},
      {"2", "0", "Задача: Почта выключена!", "Выкл.", kSwitchOn},
  };
  AddTask("Почта");
  forms.main.show();
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE("TaskOnOFF \"" + c.before + "\"");
    // Written to the table alone, without rebuilding the list. In the last case the list still
    // shows "Выкл." from the round before while the cell holds "2", and the expected "0" shows
    // that the click goes by the table.
    state.TaskGrid.SetCell(kTaskOnOFF, 0, c.before);
    // All rounds share one log, so lines of earlier rounds would break the check for exactly one
    // line.
    state.log.MemoLog.clear();
    Click("OnOffTask");
    EXPECT_EQ(state.TaskGrid.Cell(kTaskOnOFF, 0), c.after);
    EXPECT_THAT(state.log.MemoLog, ElementsAre(LogLine(c.message)));
    EXPECT_EQ(CellText(List(), 0, 2), c.state_text);
    EXPECT_EQ(Button("OnOffTask").text().toStdString(), c.caption);
  }
}

// The question counts from 1, so row 2 is asked about as 3. Row 2 no longer exists after the
// deletion, and the selection falls back to row 1, the last one left.
TEST_F(MainFormTest, DeletingTheLastOfThreeAsksByNumberAndSelectsTheNewLastRow) {
  AddTask("Почта");
  AddTask("Отчёты");
  AddTask("Склад");
  forms.main.show();
  ClickRow(List(), 2);
  // The answer has to be prepared before the click, because the question is asked and answered
  // while the click is being handled.
  TestDialogs().Answer(true);
  Click("DelTask");

  EXPECT_THAT(DialogCalls(), ElementsAre(Call{Kind::kQuestion, "Внимание!",
                                              "Вы уверены, что хотите удалить задание: 3?"}));
  EXPECT_THAT(TaskNames(), ElementsAre("Почта", "Отчёты"));
  EXPECT_EQ(state.settings.NumberOfTasks, 2);
  EXPECT_THAT(ListColumn(1), ElementsAre("Почта", "Отчёты"));
  EXPECT_EQ(List().currentRow(), 1);
  // Current row and selection are separate things in Qt: a row can be current without being
  // highlighted, so both are checked.
  EXPECT_TRUE(List().selectionModel()->isRowSelected(1, {}));
  // Deleting a task writes nothing to the log, unlike switching one.
  EXPECT_TRUE(state.log.MemoLog.empty());
}

TEST_F(MainFormTest, DeletingTheOnlyTaskLeavesTheEmptyTableAndList) {
  AddTask("Почта", "1", "\"/var/mail\"", "04.03.2024");
  // The list has no column for the password, so only the check of the table row below can show
  // that hidden cells are emptied too.
  state.TaskGrid.SetCell(kTaskPassword, 0, "secret");
  forms.main.show();
  TestDialogs().Answer(true);
  Click("DelTask");

  // The table does not shrink to zero rows: the last record is replaced by one blank row, and the
  // count in the settings drops to 0.
  EXPECT_EQ(state.TaskGrid.RowCount(), 1);
  EXPECT_EQ(state.TaskGrid.Row(0), std::vector<std::string>(kTaskColumnCount));
  EXPECT_EQ(state.settings.NumberOfTasks, 0);
  EXPECT_EQ(List().rowCount(), 1);
  EXPECT_THAT(RowTexts(List(), 0), ElementsAre("", "", "", "", ""));
  EXPECT_THAT(TaskButtons(), ElementsAre(false, false, false, false));
  // The empty list leaves the caption as it was.
  EXPECT_EQ(Button("OnOffTask").text().toStdString(), kSwitchOff);
}

TEST_F(MainFormTest, DeletionAnsweredNoChangesNothing) {
  AddTask("Почта");
  AddTask("Отчёты");
  forms.main.show();
  // No answer is prepared, which the dialogs take as a no. No row is clicked either, because
  // show() already selects the first one, and its name enables the button.
  Click("DelTask");
  ASSERT_EQ(DialogCalls().size(), 1u);
  EXPECT_THAT(TaskNames(), ElementsAre("Почта", "Отчёты"));
  EXPECT_THAT(ListColumn(1), ElementsAre("Почта", "Отчёты"));
  EXPECT_TRUE(state.log.MemoLog.empty());
}

// order[row] is the original position of the record that ends up in that row: {1, 0, 2} means that
// the first two records changed places.
struct MoveCase {
  int row;
  const char* button;
  std::vector<int> order;  // original positions, in the new order
  int selected_after;
};

// The first two cases push against the edges, up from the first row and down from the last, and
// must change nothing. In the other two the neighbours swap and the selection goes with the moved
// record: up from row 1 selects row 0, down from row 1 selects row 2.
TEST_F(MainFormTest, MovesExchangeWholeRecordsAndTheSelectionFollows) {
  const MoveCase cases[] = {
      {0, "UpSpeedButton1", {0, 1, 2}, 0},
      {2, "DownSpeedButton2", {0, 1, 2}, 2},
      {1, "UpSpeedButton1", {1, 0, 2}, 0},
      {1, "DownSpeedButton2", {0, 2, 1}, 2},
  };
  forms.main.show();
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " from row " + std::to_string(c.row));
    // Every case starts from the same three records, whatever order the case before left behind.
    state.TaskGrid.Clear();
    std::vector<std::vector<std::string>> records;
    for (int task = 0; task < 3; ++task) {
      testing::TaskBuilder builder;
      // Each cell gets its own text, such as "2/0" for the first column of the third record, so a
      // column left behind by the exchange would be noticed.
      for (int column = 0; column < kTaskColumnCount; ++column) {
        builder.Set(static_cast<TaskColumn>(column),
                    std::to_string(task) + "/" + std::to_string(column));
      }
      records.push_back(builder.Cells());
      builder.AddTo(state.TaskGrid);
    }
    // The records went straight into the table, so the list has to be rebuilt before there are
    // three rows to click.
    forms.main.RefreshTaskList();
    ClickRow(List(), c.row);
    Click(c.button);
    // For {1, 0, 2} this compares row 0 with record 1, row 1 with record 0 and row 2 with record
    // 2, over all columns.
    for (int row = 0; row < 3; ++row) EXPECT_EQ(state.TaskGrid.Row(row), records[c.order[row]]);
    EXPECT_EQ(List().currentRow(), c.selected_after);
    EXPECT_EQ(CellText(List(), c.selected_after, 1), records[c.order[c.selected_after]][kTaskName]);
    EXPECT_TRUE(state.log.MemoLog.empty());
  }
}

TEST_F(MainFormTest, RunAfterYesWorksInTheProgramFolderOnItsOwnThreadAndShowsTheNewDates) {
  AddTask("Почта");
  AddTask("Отчёты", "1", "\"/srv\"", "01.03.2024");
  std::vector<std::string> directories;
  std::vector<bool> on_the_windows_thread;
  forms.main.SetRunHook([&](ProgramState& run_state, const RunRequest&) {
    directories.push_back(run_state.system.CurrentDirectory());
    on_the_windows_thread.push_back(QThread::currentThread() == qApp->thread());
    run_state.TaskGrid.SetCell(kTaskLastRun, 0, "04.03.2024");
    run_state.TaskGrid.SetCell(kTaskLastRun, 1, "04.03.2024");
  });
  forms.main.show();
  TestDialogs().Answer(true);
  Click("RunJob");
  WaitForTheRun();

  EXPECT_THAT(DialogCalls(), ElementsAre(Call{Kind::kQuestion, "Внимание!",
                                              "Вы уверены, что хотите выполнить задачи сейчас?"}));
  EXPECT_THAT(directories, ElementsAre(state.context.ProgramDir));
  EXPECT_THAT(on_the_windows_thread, ElementsAre(false));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_THAT(ListColumn(4), ElementsAre("04.03.2024", "04.03.2024"));
}

TEST_F(MainFormTest, RunAnsweredNoDoesNotRun) {
  AddTask("Почта");
  int runs = 0;
  forms.main.SetRunHook([&](ProgramState&, const RunRequest&) { ++runs; });
  forms.main.show();
  Click("RunJob");
  EXPECT_EQ(DialogCalls().size(), 1u);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(system.CurrentDirectory(), "/");
}

TEST_F(MainFormTest, AnErrorOfTheRunIsShownAndTheListIsNotRebuilt) {
  AddTask("Почта");
  forms.main.SetRunHook([](ProgramState& run_state, const RunRequest&) {
    run_state.TaskGrid.SetCell(kTaskLastRun, 0, "04.03.2024");
    throw Error("ОШИБКА! Каталог Weekly/ не создан");
  });
  forms.main.show();
  TestDialogs().Answer(true);
  Click("RunJob");
  WaitForTheRun();

  ASSERT_EQ(DialogCalls().size(), 2u);
  EXPECT_EQ(DialogCalls()[1],
            (Call{Kind::kError, "Резервное копирование", "ОШИБКА! Каталог Weekly/ не создан"}));
  EXPECT_EQ(CellText(List(), 0, 4), "");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainFormTest, RunDoesNotStartWhenTheProgramFolderCannotBeEntered) {
  AddTask("Почта");
  int runs = 0;
  forms.main.SetRunHook([&](ProgramState&, const RunRequest&) { ++runs; });
  system.set_succeeds = false;
  forms.main.show();
  TestDialogs().Answer(true);
  Click("RunJob");
  WaitForTheRun();

  EXPECT_EQ(runs, 0);
  ASSERT_EQ(DialogCalls().size(), 2u);
  EXPECT_EQ(DialogCalls()[1], (Call{Kind::kError, "Резервное копирование",
                                    "Не удалось сделать рабочим каталог " + dir.path()}));
}

TEST_F(MainFormTest, ColumnsKeepTheDesignWidthsUntilTheFirstResizeThenShareTheWidth) {
  // Taken before show(), while the widths set at construction still hold. Showing the window
  // brings the first resize, which is why the widths for comparison are read after it.
  EXPECT_THAT(ColumnWidths(List()), ElementsAre(23, 127, 44, 175, 86));

  forms.main.show();
  const std::vector<int> before = ColumnWidths(List());
  // 90 is divisible by 3, so rounding falls the same way before and after, and the shares are
  // exactly 30 and 60.
  forms.main.resize(forms.main.width() + 90, forms.main.height());
  const std::vector<int> after = ColumnWidths(List());

  // The fixed columns stay, at least as wide as designed and as their headers need.
  const int designed[] = {25, 0, 60, 0, 100};
  // The loop skips columns 1 and 3, so the zeros in designed are only fillers.
  for (int column : {0, 2, 4}) {
    SCOPED_TRACE(column);
    EXPECT_EQ(after[column], before[column]);
    EXPECT_GE(after[column], designed[column]);
    EXPECT_GE(after[column], List().horizontalHeader()->sectionSizeHint(column));
  }
  // The name and the folders share the rest 1 : 2, and the list is filled.
  EXPECT_EQ(after[1], before[1] + 30);
  EXPECT_EQ(after[3], before[3] + 60);
  const int total = after[0] + after[1] + after[2] + after[3] + after[4];
  EXPECT_LE(total, List().width());
  EXPECT_GE(total, List().width() - 2);
}

TEST_F(MainFormTest, ColumnsFitBesideTheScrollBarAndACutCellShowsItsText) {
  const std::string folders = "\"/home/office/Документы/Договоры/2024\" \"/srv/buh/base\"";
  // Forty rows are more than the smallest window can show, which forces the vertical scroll bar.
  for (int task = 0; task < 40; ++task) AddTask("Задача " + std::to_string(task), "1", folders);
  forms.main.show();
  forms.main.resize(forms.main.minimumSize());
  SettleLayouts();
  ASSERT_TRUE(List().verticalScrollBar()->isVisible());

  const std::vector<int> widths = ColumnWidths(List());
  // Measured against the viewport, which leaves out the scroll bar, and not against the list's
  // whole width.
  EXPECT_EQ(widths[0] + widths[1] + widths[2] + widths[3] + widths[4], List().viewport()->width());
  EXPECT_FALSE(List().horizontalScrollBar()->isVisible());
  // The headers fit, but for the folders' one: with the scroll bar the room of the smallest
  // window is a little short of what all five headers ask.
  for (int column : {0, 1, 2, 4}) {
    EXPECT_GE(widths[column], List().horizontalHeader()->sectionSizeHint(column)) << column;
  }

  // The cast is unchecked and relies on StringGrid1 having been created as a RowGrid.
  auto& grid = static_cast<RowGrid&>(List());
  EXPECT_EQ(grid.textElideMode(), Qt::ElideMiddle);
  // Sends the help event straight to the viewport, so the test need not wait for the mouse to
  // rest. The position is given in viewport coordinates and again in screen coordinates.
  const auto tool_tip_at = [&](int column) {  // as the mouse resting on the cell asks for it
    const QPoint at = grid.visualRect(grid.model()->index(0, column)).center();
    QHelpEvent help(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid.viewport(), &help);
    return QToolTip::text().toStdString();
  };
  EXPECT_EQ(tool_tip_at(3), folders);
  EXPECT_EQ(grid.CutText(0, 1).toStdString(), "");  // "Задача 0" fits

  // Without the scroll bar the columns take its room back.
  state.TaskGrid.SetRowCount(2);
  // The table was cut to two rows, but the scroll bar goes only when the list is rebuilt to match.
  forms.main.RefreshTaskList();
  SettleLayouts();
  ASSERT_FALSE(List().verticalScrollBar()->isVisible());
  const std::vector<int> wider = ColumnWidths(List());
  EXPECT_EQ(wider[0] + wider[1] + wider[2] + wider[3] + wider[4], List().viewport()->width());
  EXPECT_GT(wider[3], widths[3]);
}

TEST_F(MainFormTest, EscPressesExitAndClosesTheWindow) {
  forms.main.show();
  forms.main.activateWindow();
  // Lets the activation take effect before the key is sent. The key goes to the list and not to
  // the button, so Esc has to work from where the user is.
  QApplication::processEvents();
  QTest::keyClick(&List(), Qt::Key_Escape);
  EXPECT_FALSE(forms.main.isVisible());
}

TEST_F(MainFormTest, AboutShowsTheBorderlessPictureWithItsOkButton) {
  forms.main.show();
  modal.SetAction([](QDialog& form) {
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    // An SVG widget, or a label with the picture where Qt has no SVG support.
    const QWidget& picture = UiTest::Control<QWidget>(form, "Image1");
    EXPECT_FALSE(picture.sizeHint().isEmpty());  // the picture was found and read
    EXPECT_EQ(form.size(), picture.sizeHint());
    EXPECT_EQ(picture.geometry(), form.rect());
    auto& ok = UiTest::Control<QPushButton>(form, "OKButton");
    EXPECT_TRUE(ok.isFlat());
    EXPECT_TRUE(QRect(form.width() / 2, form.height() / 2, form.width(), form.height())
                    .contains(ok.geometry()));
    QTest::mouseClick(&ok, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
  });
  Click("About");
  EXPECT_THAT(modal.shown(), ElementsAre("TAboutForm"));
  EXPECT_EQ(forms.about.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace rezerv::testing
