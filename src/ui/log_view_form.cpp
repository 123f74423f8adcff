/*
 * Builds the log window once and refills its table from the log lines at each opening. ShowLog
 * cuts the lines by character position into the three columns and colours them, then brings the
 * window up on the newest line. The lines belong to the program state that the window shares by
 * reference, so the clear button empties the log for the whole program, not just the view. A
 * resize changes only column widths and never reads the log.
 */
#include "ui/log_view_form.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/text_rules.h"
#include "ui/dialog_frame.h"
#include "ui/picture_button.h"
#include "ui/pictures.h"
#include "ui/qt_text.h"

namespace rezerv {

namespace {

constexpr int kRowHeight = 18;
// Glyphs of 10 pixels make lines 12 pixels high, and the date and the time fit their columns.
constexpr int kFontPixels = 10;
constexpr int kDateWidth = 70;
constexpr int kTimeWidth = 60;
constexpr int kBorders = 7;  // the table's width less its three columns' widths

// The explicit hide() matters: Qt shows a child together with its parent unless the child was
// hidden by a call.
QDateEdit* NewHiddenDatePicker(QWidget* parent, const char* object_name, const QString& hint) {
  auto* picker = new QDateEdit(parent);
  picker->setObjectName(object_name);
  picker->setToolTip(hint);
  picker->setCalendarPopup(true);
  picker->hide();
  return picker;
}

}  // namespace

TLogViewForm::TLogViewForm(UiContext& ui) : QDialog(nullptr), ui_(ui) {
  NameDialog(this, "TLogViewForm", QStringLiteral("Просмотр LOG файла"));
  resize(573, 416);

  StringGrid1 =
      new RowGrid(3, QAbstractItemView::ContiguousSelection, RowGrid::FirstColumn::kNormal, this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(kFontPixels);
  StringGrid1->setFont(font);
  StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Without a minimum of its own the header takes one from the style, which may be more than 18
  // pixels.
  StringGrid1->verticalHeader()->setMinimumSectionSize(kRowHeight);
  StringGrid1->verticalHeader()->setDefaultSectionSize(kRowHeight);
  StringGrid1->setHorizontalHeaderLabels(
      {QStringLiteral("Дата"), QStringLiteral("Время"), QStringLiteral("Сообщение")});

  auto* clear =
      NewPictureButton(this, "BitBtn2", QStringLiteral("Очистить LOG"),
                       QStringLiteral("Очистить журнал событий программы"), pictures::kDelete);
  auto* close = NewPictureButton(this, "BitBtn1", QStringLiteral("Закрыть"),
                                 QStringLiteral("Завершение просмотра событий"), pictures::kClose);
  // The period filter that the window does not offer: its controls exist, always hidden.
  auto* period = new QLabel(QStringLiteral("Период:"), this);
  period->setObjectName(QStringLiteral("Label3"));
  period->hide();
  auto* from =
      NewHiddenDatePicker(this, "DateTimePicker1", QStringLiteral("Начальная дата периода"));
  auto* to = NewHiddenDatePicker(this, "DateTimePicker2", QStringLiteral("Конечная дата периода"));

  connect(clear, &QPushButton::clicked, this, &TLogViewForm::BitBtn2Click);
  connect(close, &QPushButton::clicked, this, &QDialog::close);

  auto* middle = new QVBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->addWidget(StringGrid1);
  // The period controls go into the footer although hidden; a Qt layout gives hidden widgets no
  // room.
  SetDialogFrame(this,
                 {pictures::kLog, QStringLiteral("Просмотр LOG файла"),
                  QStringLiteral("В данном окне вы можете видеть все события, происходившие во "
                                 "время работы программы.")},
                 middle, {clear, period, from, to}, {close});
}

void TLogViewForm::ShowLog() {
  const std::vector<std::string>& lines = ui_.state.log.MemoLog;
  // Dropping the old items drops their colours too, so a row that held an error at the last
  // opening does not stay red.
  StringGrid1->clearContents();
  StringGrid1->setRowCount(static_cast<int>(lines.size()));
  for (int row = 0; row < StringGrid1->rowCount(); ++row) {
    const std::string_view line = lines[static_cast<size_t>(row)];
    // Positions count characters from 1: the date is 1 to 10, the time 12 to 19, the message
    // starts at 25. The length in bytes is at least the number of characters, so it reaches the
    // end of the line.
    const QString message = Text(platform::TrimRight(platform::CharSlice(line, 25, line.size())));
    StringGrid1->SetText(row, 0, Text(platform::CharSlice(line, 1, 10)));
    StringGrid1->SetText(row, 1, Text(platform::CharSlice(line, 12, 8)));
    StringGrid1->SetText(row, 2, message);
    // Errors and warnings stand out.
    const bool error = message.contains(QStringLiteral("ОШИБКА"));
    // A message with both words gets both marks, red on dark yellow.
    const bool warning = message.contains(QStringLiteral("ВНИМАНИЕ"));
    for (int column = 0; column < 3; ++column) {
      // Relies on SetText having left an item in each of the three cells, even for empty text.
      QTableWidgetItem* cell = StringGrid1->item(row, column);
      if (error) cell->setForeground(Qt::red);
      if (warning) cell->setBackground(Qt::darkYellow);
    }
  }
  show();
  // The window may already be open behind others, where show() alone changes nothing.
  raise();
  activateWindow();
  StringGrid1->setFocus();
  if (StringGrid1->rowCount() > 0) {
    StringGrid1->setCurrentCell(StringGrid1->rowCount() - 1, 0);
    StringGrid1->scrollToBottom();
  }
}

void TLogViewForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FormResize();
}

// The date and the time keep their widths; the message takes the rest.
void TLogViewForm::FormResize() {
  const int date = StringGrid1->FixedColumnWidth(0, kDateWidth);
  const int time = StringGrid1->FixedColumnWidth(1, kTimeWidth);
  StringGrid1->setColumnWidth(0, date);
  StringGrid1->setColumnWidth(1, time);
  // A table 500 wide with columns of 70 and 60 leaves 500 - 7 - 130 = 363 for the message.
  StringGrid1->setColumnWidth(2, StringGrid1->width() - kBorders - date - time);
}

void TLogViewForm::BitBtn2Click() {
  ui_.state.log.MemoLog.clear();
  StringGrid1->clearContents();
  // One blank row remains to carry the selection; the next ShowLog on an empty log sets the count
  // to 0.
  StringGrid1->setRowCount(1);
  StringGrid1->setCurrentCell(0, 0);
}

}  // namespace rezerv
