/*
 * Shows the schedule table as a grid of texts and deletes from both together. FillFromSchedule
 * writes one grid row per record, and from then on a grid row number is also the record's number
 * in the table, which single deletion relies on. Both delete handlers ask first, then change the
 * table and then bring the grid in line without filling it again. The delete buttons are set when
 * the window is shown and after a deletion, not by the filling, so the grid has to be filled
 * before the window is shown.
 */
#include "ui/move_task_form.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "core/copy_folder.h"
#include "platform/date_time.h"
#include "ui/dialog_frame.h"
#include "ui/picture_button.h"
#include "ui/pictures.h"
#include "ui/qt_text.h"

namespace rezerv {

namespace {

constexpr int kColumns = 4;
constexpr int kGridMargin = 5;
// The least width asked for the date column.
constexpr int kDateWidth = 95;

}  // namespace

// The controls get this window as their parent, so Qt deletes them with it and the pointers own
// nothing. ui is kept by reference and has to outlive the window.
TMoveTaskForm::TMoveTaskForm(UiContext& ui) : QDialog(nullptr), ui_(ui) {
  NameDialog(this, "TMoveTaskForm", QStringLiteral("Запланированные задания"));
  setMinimumSize(605, 380);
  resize(605, 381);

  StringGrid1 = new RowGrid(kColumns, QAbstractItemView::SingleSelection,
                            RowGrid::FirstColumn::kNormal, this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  // There is no sideways scrolling, so FormResize has to keep the columns within the room there
  // is.
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  connect(StringGrid1, &RowGrid::ColumnSpaceChanged, this, &TMoveTaskForm::FormResize);
  StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Откуда"), QStringLiteral("Куда"),
                                          QStringLiteral("Файл"),
                                          QStringLiteral("Дата выполнения")});

  BitBtn1 = NewPictureButton(this, "BitBtn1", QStringLiteral("Удалить задачу"),
                             QStringLiteral("Удаление выделенного запланированного событий"),
                             pictures::kDelete);
  BitBtn3 =
      NewPictureButton(this, "BitBtn3", QStringLiteral("Удалить ВСЕ задачи"),
                       QStringLiteral("Удаление всех запланированных событий"), pictures::kDelete);
  auto* ok = NewPictureButton(this, "BitBtn2", QStringLiteral("OK"),
                              QStringLiteral("Завершение просмотра запланированных событий"),
                              pictures::kOk);
  connect(BitBtn1, &QPushButton::clicked, this, &TMoveTaskForm::BitBtn1Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TMoveTaskForm::BitBtn3Click);
  // OK only closes the window: deletions have already been applied, so nothing is left to save.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(kGridMargin, kGridMargin, kGridMargin, kGridMargin);
  middle->addWidget(StringGrid1);

  SetDialogFrame(
      this,
      {pictures::kPlanned, QStringLiteral("Запланированные задания по перемещению файлов"), {}},
      middle, {BitBtn1, BitBtn3}, {ok});
}

// An empty table still has one blank record and so gives one row. Its date is formatted like the
// others and shows as "..".
void TMoveTaskForm::FillFromSchedule() {
  const ScheduleTable& table = ui_.state.RenameGrid;
  const ProgramSettings& settings = ui_.state.settings;
  StringGrid1->setRowCount(table.RowCount());
  for (int row = 0; row < table.RowCount(); ++row) {
    const ScheduleRecord& record = table.Record(row);
    const QString to = ParseCopyFolder(record.DirTo) == CopyFolder::kDelete
                           ? QStringLiteral("удалить")
                           : Text(SubPathOfCode(settings, record.DirTo));
    StringGrid1->SetText(row, 0, Text(SubPathOfCode(settings, record.DirFrom)));
    StringGrid1->SetText(row, 1, to);
    StringGrid1->SetText(row, 2, Text(record.FileName));
    StringGrid1->SetText(row, 3, Text(platform::ShownDate(record.Date)));
  }
  StringGrid1->setCurrentCell(0, 0);
}

// Spontaneous show events come from the window system, for example on restoring a minimised
// window. The rows have not changed then, so only a show by the program sets the buttons.
void TMoveTaskForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) UpdateDeleteButtons();
}

// Whenever the room for the columns changes (the window is resized, the scroll bar comes or goes):
// "Дата выполнения" keeps its width; "Откуда", "Куда" and "Файл" share the rest 3 : 3 : 1, the
// file getting 50 pixels more. The columns fill the room, so the date stays in view.
void TMoveTaskForm::FormResize() {
  const int date = StringGrid1->FixedColumnWidth(3, kDateWidth);
  // With a space of 595 and a date of 95, shared is 450: the columns get 192, 192, 64 + 50 and 95,
  // together 593, as the divisions round down. The lower bound of 0 prevents negative widths in a
  // very narrow window.
  const int shared = std::max(StringGrid1->ColumnSpace() - 50 - date, 0);
  StringGrid1->setColumnWidth(0, 3 * shared / 7);
  StringGrid1->setColumnWidth(1, 3 * shared / 7);
  StringGrid1->setColumnWidth(2, shared / 7 + 50);
  StringGrid1->setColumnWidth(3, date);
}

void TMoveTaskForm::UpdateDeleteButtons() {
  const bool any = !StringGrid1->Text(0, 0).isEmpty();
  BitBtn1->setEnabled(any);
  BitBtn3->setEnabled(any);
}

void TMoveTaskForm::EmptyGrid() {
  // Needed before the row count is cut, since the first row would otherwise keep its texts. The
  // headers stay.
  StringGrid1->clearContents();
  StringGrid1->setRowCount(1);
  StringGrid1->setCurrentCell(0, 0);
}

void TMoveTaskForm::BitBtn1Click() {
  // currentRow() is -1 when no cell is current, and the first row is taken then.
  const int row = std::max(StringGrid1->currentRow(), 0);
  // Read before the row is removed, because the log message needs it afterwards.
  const std::string from = StringGrid1->Text(row, 0).toStdString();
  if (!ui_.dialogs.AskYesNo("Внимание!", "Вы уверены, что хотите удалить задачу: " + from + "?")) {
    return;
  }
  ui_.state.RenameGrid.RemoveKeepingOrder(row);
  if (StringGrid1->rowCount() > 1) {
    StringGrid1->removeRow(row);
    // Selects the record that moved up into the gap, or the new last one: deleting row 2 of three
    // leaves two rows, and min(2, 1) gives row 1.
    StringGrid1->setCurrentCell(std::min(row, StringGrid1->rowCount() - 1), 0);
  } else {
    EmptyGrid();
  }
  ui_.state.WriteLog(0, "Запланированное задание " + from + " удалено пользователем!");
  UpdateDeleteButtons();
}

void TMoveTaskForm::BitBtn3Click() {
  if (!ui_.dialogs.AskYesNo("Внимание!",
                            "Вы уверены, что хотите удалить все запланированные задания?")) {
    return;
  }
  ui_.state.RenameGrid.Clear();
  EmptyGrid();
  UpdateDeleteButtons();
  ui_.state.WriteLog(1, "Все запланированные задания УДАЛЕНЫ пользователем!");
}

}  // namespace rezerv
