// The log viewer: the positional cut of the log lines, the newest line selected, errors and
// warnings highlighted, "Очистить LOG", the column widths and closing.

#include <gmock/gmock.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>

#include "support/ui/ui_test_fixture.h"

namespace rezerv::testing {
namespace {

using ::testing::ElementsAre;

class LogViewTest : public UiTest {
 protected:
  // The tests open the viewer by a simulated click on the main window's button, so that window has
  // to be visible first.
  LogViewTest() { forms.main.show(); }

  QTableWidget& Grid() { return UiTest::Control<QTableWidget>(forms.log_view, "StringGrid1"); }
  // Can be called repeatedly in one test: each click runs ShowLog again on the same window, which
  // refills the table.
  void Open() {
    QTest::mouseClick(&UiTest::Control<QPushButton>(forms.main, "ViewLog"), Qt::LeftButton);
  }
};

struct CutCase {
  const char* name;
  std::string line;
  std::vector<std::string> cells;  // date, time, message
};

TEST_F(LogViewTest, CutsEachLineByCharacterPositions) {
  // The last case shows that characters are counted, not bytes: Cyrillic letters take two bytes in
  // UTF-8. Characters 1 to 10 give "Сообщение ", the 11th is skipped, 12 to 19 give "ез даты ", 20
  // to 24 are skipped and the rest starts at "мени".
  const CutCase cases[] = {
      {"opening line",
       "2024-03-04 10:00:00     --- Начало работы программы",
       {"2024-03-04", "10:00:00", "--- Начало работы программы"}},
      {"closing blank line", "2024-03-04 10:00:00      ", {"2024-03-04", "10:00:00", ""}},
      {"trailing blanks and controls",
       "2024-03-04 10:00:00     Готово \t\r",
       {"2024-03-04", "10:00:00", "Готово"}},
      {"leading blanks kept",
       "2024-03-04 10:00:00               Поэтому выбран",
       {"2024-03-04", "10:00:00", "          Поэтому выбран"}},
      {"short line", "2024-03-04 10:0", {"2024-03-04", "10:0", ""}},
      {"shorter line", "2024-03", {"2024-03", "", ""}},
      {"Cyrillic line without the format",
       "Сообщение без даты и времени, как есть",
       {"Сообщение ", "ез даты ", "мени, как есть"}},
  };
  for (const CutCase& c : cases) state.log.MemoLog.push_back(c.line);
  Open();
  // Must stop the test on a mismatch, because the loop below uses the row number as an index into
  // cases.
  ASSERT_EQ(Grid().rowCount(), static_cast<int>(std::size(cases)));
  for (int row = 0; row < Grid().rowCount(); ++row) {
    SCOPED_TRACE(cases[row].name);
    EXPECT_EQ(RowTexts(Grid(), row), cases[row].cells);
  }
}

TEST_F(LogViewTest, FiveHundredLinesGiveFiveHundredRowsWithTheNewestSelectedAndInView) {
  for (int i = 0; i < 500; ++i) state.log.MemoLog.push_back(LogLine("строка " + std::to_string(i)));
  Open();

  EXPECT_TRUE(forms.log_view.isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(Grid().rowCount(), 500);  // below the header row
  EXPECT_EQ(Grid().currentRow(), 499);
  // selectedRows() reports a row only when all its columns are selected, so this also proves that
  // the whole line is highlighted.
  const QModelIndexList selected = Grid().selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected.front().row(), 499);
  EXPECT_EQ(CellText(Grid(), 499, 2), "строка 499");
  EXPECT_EQ(forms.log_view.focusWidget(), &Grid());
  // The selected row must lie wholly inside the visible area, which with 500 rows needs the table
  // to have been scrolled down.
  EXPECT_TRUE(Grid().viewport()->rect().contains(Grid().visualItemRect(Grid().item(499, 0))));
}

TEST_F(LogViewTest, ErrorsAndWarningsStandOut) {
  state.log.MemoLog = {LogLine("ОШИБКА! Список задач пуст!"),
                       LogLine("ВНИМАНИЕ! На диске / свободно: 1 байт"),
                       LogLine("Проверка структуры каталога завершена.")};
  Open();
  for (int column = 0; column < 3; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(Grid().item(0, column)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(Grid().item(1, column)->background().color(), QColor(Qt::darkYellow));
    // An item whose colour was not set returns a brush of style NoBrush, so these checks show that
    // a warning leaves the text colour alone and an ordinary line gets no colour at all.
    EXPECT_EQ(Grid().item(1, column)->foreground().style(), Qt::NoBrush);
    EXPECT_EQ(Grid().item(2, column)->foreground().style(), Qt::NoBrush);
    EXPECT_EQ(Grid().item(2, column)->background().style(), Qt::NoBrush);
  }
}

TEST_F(LogViewTest, ShowsTheLogAsItWasWhenOpenedAndClearingEmptiesIt) {
  state.log.MemoLog = {LogLine("первая"), LogLine("вторая")};
  Open();
  // Written while the viewer is open: the table must stay at its two rows until the next opening.
  state.WriteLog(1, "третья");
  EXPECT_EQ(Grid().rowCount(), 2);

  QTest::mouseClick(&UiTest::Control<QPushButton>(forms.log_view, "BitBtn2"), Qt::LeftButton);
  // Clearing takes effect at once, without a question to the user.
  EXPECT_TRUE(DialogCalls().empty());
  EXPECT_TRUE(state.log.MemoLog.empty());
  ASSERT_EQ(Grid().rowCount(), 1);
  EXPECT_THAT(RowTexts(Grid(), 0), ElementsAre("", "", ""));

  Open();
  // The blank row left by clearing is gone after reopening, since the row count now follows the
  // empty log.
  EXPECT_EQ(Grid().rowCount(), 0);
}

TEST_F(LogViewTest, WideningByHundredPixelsWidensOnlyTheMessage) {
  state.log.MemoLog = {LogLine("--- Начало работы программы")};
  Open();
  const std::vector<int> before = ColumnWidths(Grid());
  // Lower bounds only, since a column may be made wider than its nominal 70 or 60 pixels; the sum
  // below is exact because the message column absorbs the difference.
  EXPECT_GE(before[0], 70);
  EXPECT_GE(before[1], 60);
  EXPECT_EQ(before[0] + before[1] + before[2], Grid().width() - 7);
  // The date and the time fit their columns in the table's font.
  const QFontMetrics metrics(Grid().font());
  EXPECT_LE(metrics.horizontalAdvance(Grid().item(0, 0)->text()) + 7, before[0]);
  EXPECT_LE(metrics.horizontalAdvance(Grid().item(0, 1)->text()) + 7, before[1]);

  forms.log_view.resize(forms.log_view.width() + 100, forms.log_view.height());
  // The first two columns keep the very widths measured before, whatever they were, and all 100
  // pixels go to the message.
  EXPECT_THAT(ColumnWidths(Grid()), ElementsAre(before[0], before[1], before[2] + 100));
}

TEST_F(LogViewTest, EscAndCloseHideTheViewer) {
  Open();
  QTest::keyClick(&Grid(), Qt::Key_Escape);
  EXPECT_FALSE(forms.log_view.isVisible());

  // Opening again after Esc checks that the window was only hidden and can be reused.
  Open();
  QTest::mouseClick(&UiTest::Control<QPushButton>(forms.log_view, "BitBtn1"), Qt::LeftButton);
  EXPECT_FALSE(forms.log_view.isVisible());
}

}  // namespace
}  // namespace rezerv::testing
