// The planned operations window: the records as rows, the delete buttons' states, deleting one
// record or all of them, and the column widths.

#include <gmock/gmock.h>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <functional>

#include "backup/schedule_executor.h"
#include "core/copy_folder.h"
#include "support/task_builder.h"
#include "support/ui/ui_test_fixture.h"

namespace rezerv::testing {
namespace {

using ::testing::ElementsAre;

// The fields are source folder code, target folder code, file name and date as year, month, day.
// The tests read code "1" as the daily folder, "3" as the weekly one and "5" as the yearly one,
// while a target of "0" means deletion.
const ScheduleRecord kWeekly{"1", "3", "20240304_Документы.rar", "20240311"};
const ScheduleRecord kMonthly{"3", "4", "20240226_Почта.rar", "20240401"};
const ScheduleRecord kDeletion{"4", "0", "20240101_Документы.rar", "20250101"};
const ScheduleRecord kYearly{"4", "5", "20240102_Почта.rar", "20250102"};

// Opens the window the way a user does, through the main window, so the grid is filled from
// RenameGrid on each opening. Records, settings and prepared answers have to be in place before
// Open, and checks of the window itself belong inside the action given to it.
class MoveTaskTest : public UiTest {
 protected:
  MoveTaskTest() { forms.main.show(); }

  // Opens the window from the main window and acts inside it while it is shown.
  void Open(std::function<void(QDialog&)> act) {
    // The action runs while the form is open, and the click below returns only after the form has
    // closed again. Locals captured by reference in act are therefore still alive.
    modal.SetAction([act](QDialog& form) { act(form); });
    QTest::mouseClick(&UiTest::Control<QPushButton>(forms.main, "PlanedWorks"), Qt::LeftButton);
    // A failed assertion leaves only this helper, not the test that called it, but it keeps back()
    // from being used on an empty list.
    ASSERT_FALSE(modal.shown().empty());
    EXPECT_EQ(modal.shown().back(), "TMoveTaskForm");
  }
  QTableWidget& Grid() { return UiTest::Control<QTableWidget>(forms.move_task, "StringGrid1"); }
  QPushButton& Button(const char* name) {
    return UiTest::Control<QPushButton>(forms.move_task, name);
  }
  std::vector<bool> DeleteButtons() {
    return {Button("BitBtn1").isEnabled(), Button("BitBtn3").isEnabled()};
  }
  std::vector<std::vector<std::string>> GridRows() {
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < Grid().rowCount(); ++row) rows.push_back(RowTexts(Grid(), row));
    return rows;
  }
  // Builds the row expected for a record. Target and date are passed as the texts shown, so that
  // the tests spell out the conversion, and only the source is looked up from its code.
  std::vector<std::string> Shown(const ScheduleRecord& r, std::string to, std::string date) {
    const std::string& from = SubPathOfCode(state.settings, r.DirFrom);
    return {from, std::move(to), r.FileName, std::move(date)};
  }
};

TEST_F(MoveTaskTest, ShowsEveryRecordInTableOrder) {
  // The third record has folder codes that name no folder. Its two folder cells stay empty, while
  // the file and the date are still shown.
  state.RenameGrid.Assign({kWeekly, kDeletion, {"7", "9", "x.rar", "20240102"}});
  Open([&](QDialog&) {
    EXPECT_THAT(GridRows(), ElementsAre(Shown(kWeekly, state.settings.WeeklyPath, "11.03.2024"),
                                        Shown(kDeletion, "удалить", "01.01.2025"),
                                        std::vector<std::string>{"", "", "x.rar", "02.01.2024"}));
    EXPECT_THAT(DeleteButtons(), ElementsAre(true, true));
    EXPECT_EQ(Grid().currentRow(), 0);
  });
}

// A due deletion of a task's newest copy, postponed by the run, is shown with its new date.
TEST_F(MoveTaskTest, APostponedDeletionShowsItsNewDate) {
  state.settings.BackupPath = dir / "backup/";
  WriteFile(dir / "backup/Daily/Docs/20240301_Docs.rar", "the only copy");
  state.TaskGrid.AddRow(TaskBuilder("Docs").Cells());
  state.RenameGrid.Assign({{"1", "0", "20240301_Docs.rar", "20240304"}});
  ScheduleRunMemory run;
  ExecuteSchedules(state, run);  // on 4 March 2024
  Open([&](QDialog&) {
    EXPECT_THAT(GridRows(),
                ElementsAre(Shown({"1", "0", "20240301_Docs.rar", ""}, "удалить", "05.03.2024")));
  });
}

// Only the first row decides. In the second table kWeekly in row 1 does name a source, but code
// "9" in row 0 gives an empty cell, and both buttons stay off.
TEST_F(MoveTaskTest, DeleteButtonsAreOffWhenTheFirstRowNamesNoSourceFolder) {
  const std::vector<ScheduleRecord> tables[] = {
      {}, {{"9", "3", "20240304_Документы.rar", "20240311"}, kWeekly}};
  for (const auto& records : tables) {
    // The number of records tells the two rounds apart: 0 or 2.
    SCOPED_TRACE(records.size());
    state.RenameGrid.Assign(records);
    Open([&](QDialog&) {
      EXPECT_THAT(DeleteButtons(), ElementsAre(false, false));
      if (records.empty()) {
        // The dots are what the date format leaves of an empty date. They appear only when a blank
        // record is filled in, not after a deletion has emptied the grid.
        EXPECT_THAT(GridRows(), ElementsAre(ElementsAre("", "", "", "..")));
      }
    });
  }
}

TEST_F(MoveTaskTest, DeletingTheOnlyRecordLeavesTheEmptyTable) {
  state.RenameGrid.Assign({kWeekly});
  // The question comes up inside Open, so the yes has to be prepared before it.
  TestDialogs().Answer(true);
  Open([&](QDialog&) {
    QTest::mouseClick(&Button("BitBtn1"), Qt::LeftButton);
    // The date cell is empty here, without dots, because the last row is cleared and not filled
    // again from the table.
    EXPECT_THAT(GridRows(), ElementsAre(ElementsAre("", "", "", "")));
    EXPECT_THAT(DeleteButtons(), ElementsAre(false, false));
  });
  const std::string from = state.settings.DailyPath;
  EXPECT_THAT(DialogCalls(),
              ElementsAre(Call{Kind::kQuestion, "Внимание!",
                               "Вы уверены, что хотите удалить задачу: " + from + "?"}));
  EXPECT_TRUE(state.RenameGrid.IsEmpty());
  // Empty does not mean zero rows: the table keeps one blank record, which matches the one blank
  // row of the grid.
  EXPECT_EQ(state.RenameGrid.RowCount(), 1);
  EXPECT_THAT(state.log.MemoLog,
              ElementsAre(LogLine("Запланированное задание " + from + " удалено пользователем!")));
}

TEST_F(MoveTaskTest, DeletingFromTheMiddleKeepsTheOrderOfTheOthers) {
  state.RenameGrid.Assign({kWeekly, kMonthly, kDeletion, kYearly});
  TestDialogs().Answer(true);
  Open([&](QDialog&) {
    // Row 1 is kMonthly, with a record before it and two after it, so a wrong row or a changed
    // order would show.
    ClickRow(Grid(), 1);
    QTest::mouseClick(&Button("BitBtn1"), Qt::LeftButton);
    EXPECT_THAT(GridRows(), ElementsAre(Shown(kWeekly, state.settings.WeeklyPath, "11.03.2024"),
                                        Shown(kDeletion, "удалить", "01.01.2025"),
                                        Shown(kYearly, state.settings.YearlyPath, "02.01.2025")));
    // The selection stays at the same row number, which now holds kDeletion, the record that
    // followed the deleted one.
    EXPECT_EQ(Grid().currentRow(), 1);
    EXPECT_THAT(DeleteButtons(), ElementsAre(true, true));
  });
  const std::string from = state.settings.WeeklyPath;  // the source folder, not the file
  EXPECT_EQ(DialogCalls().at(0).text, "Вы уверены, что хотите удалить задачу: " + from + "?");
  // kYearly must come after kDeletion: filling the gap with the last record would give the other
  // order. Grid and table are checked separately because each is changed by its own call.
  EXPECT_THAT(state.RenameGrid.Records(), ElementsAre(kWeekly, kDeletion, kYearly));
  EXPECT_THAT(state.log.MemoLog,
              ElementsAre(LogLine("Запланированное задание " + from + " удалено пользователем!")));
}

TEST_F(MoveTaskTest, DeletingAllLeavesTheEmptyTableAndLogsIt) {
  state.RenameGrid.Assign({kWeekly, kMonthly, kDeletion});
  state.settings.ReportType = 1;  // the message is an important one
  TestDialogs().Answer(true);
  Open([&](QDialog&) {
    QTest::mouseClick(&Button("BitBtn3"), Qt::LeftButton);
    EXPECT_THAT(GridRows(), ElementsAre(ElementsAre("", "", "", "")));
    EXPECT_THAT(DeleteButtons(), ElementsAre(false, false));
  });
  EXPECT_THAT(DialogCalls(),
              ElementsAre(Call{Kind::kQuestion, "Внимание!",
                               "Вы уверены, что хотите удалить все запланированные задания?"}));
  EXPECT_TRUE(state.RenameGrid.IsEmpty());
  EXPECT_THAT(state.log.MemoLog,
              ElementsAre(LogLine("Все запланированные задания УДАЛЕНЫ пользователем!")));
}

TEST_F(MoveTaskTest, AnsweringNoChangesNothing) {
  for (const char* button : {"BitBtn1", "BitBtn3"}) {
    SCOPED_TRACE(button);
    // Clears the questions of the round before, so the count of 1 below belongs to this button
    // alone. No answer is prepared afterwards, which counts as a no.
    TestDialogs().Reset();
    state.RenameGrid.Assign({kWeekly, kMonthly});
    Open([&](QDialog&) {
      // Taken before the click, so the comparison covers every cell and not just the number of
      // rows.
      const auto rows = GridRows();
      QTest::mouseClick(&Button(button), Qt::LeftButton);
      EXPECT_EQ(GridRows(), rows);
      EXPECT_THAT(DeleteButtons(), ElementsAre(true, true));
    });
    EXPECT_EQ(DialogCalls().size(), 1u);
    EXPECT_THAT(state.RenameGrid.Records(), ElementsAre(kWeekly, kMonthly));
    EXPECT_TRUE(state.log.MemoLog.empty());
  }
}

TEST_F(MoveTaskTest, ColumnsShareTheWidthAndOkCloses) {
  Open([&](QDialog& form) {
    EXPECT_EQ(form.minimumSize(), QSize(605, 380));
    form.resize(605, 380);
    // The window's 605 less a margin of 5 on each side.
    EXPECT_EQ(Grid().width(), 595);
    const std::vector<int> before = ColumnWidths(Grid());
    EXPECT_GE(before[3], 95);
    // 70 is divisible by 7, so the shares 3 : 3 : 1 come out as exactly 30, 30 and 10 whatever was
    // rounded off before. The date column gets nothing.
    form.resize(605 + 70, 380);
    EXPECT_THAT(ColumnWidths(Grid()),
                ElementsAre(before[0] + 30, before[1] + 30, before[2] + 10, before[3]));
    QTest::mouseClick(&Button("BitBtn2"), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
  });
  EXPECT_EQ(forms.move_task.result(), QDialog::Accepted);
}

TEST_F(MoveTaskTest, DateStaysInViewBesideTheScrollBar) {
  std::vector<ScheduleRecord> records;
  // Gives 40 records, more than the smallest window can show. The number goes into the file name
  // only, and its two digits keep all names equally long.
  for (int day = 10; day < 50; ++day) {
    records.push_back({"1", "3", "20240304_Документы " + std::to_string(day) + ".rar", "20240311"});
  }
  state.RenameGrid.Assign(records);
  Open([&](QDialog& form) {
    form.resize(form.minimumSize());
    SettleLayouts();
    // The rest of the test means something only with the scroll bar in view, so it stops here
    // otherwise.
    ASSERT_TRUE(Grid().verticalScrollBar()->isVisible());
    const std::vector<int> widths = ColumnWidths(Grid());
    const int total = widths[0] + widths[1] + widths[2] + widths[3];
    EXPECT_LE(total, Grid().viewport()->width());
    // Three of the widths are rounded down when the room is shared by sevenths, which can lose up
    // to 2 pixels: a remainder of 2 gives nothing to any column.
    EXPECT_GE(total, Grid().viewport()->width() - 2);
    for (int column = 0; column < 4; ++column) {
      EXPECT_GE(widths[column], Grid().horizontalHeader()->sectionSizeHint(column)) << column;
    }
    // "Файл" is cut, and its whole text is at hand.
    auto& grid = static_cast<RowGrid&>(Grid());
    EXPECT_EQ(grid.CutText(0, 2).toStdString(), "20240304_Документы 10.rar");
    EXPECT_EQ(grid.CutText(0, 3).toStdString(), "");
  });
}

}  // namespace
}  // namespace rezerv::testing
