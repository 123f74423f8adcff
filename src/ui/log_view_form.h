#pragma once
// TLogViewForm, the log viewer: the log lines (MemoLog) as a table of date, time and message,
// cut by the character positions of the log line format. It shows the log as it stood when it
// was opened; "Очистить LOG" empties the log. Not modal; Esc closes it.

#include <QDialog>
#include <QPushButton>

#include "ui/row_grid.h"
#include "ui/ui_context.h"

namespace rezerv {

class TLogViewForm : public QDialog {
  Q_OBJECT

 public:
  explicit TLogViewForm(UiContext& ui);

  // The main window's ViewLogClick: fills the table from the log, shows the window (or brings
  // it to the front) and selects the last row, with the keyboard focus on the table.
  void ShowLog();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The message column takes the room the date and time columns leave.
  void FormResize();
  // "Очистить LOG": empties the log lines and the table.
  void BitBtn2Click();

  UiContext& ui_;
  RowGrid* StringGrid1 = nullptr;
};

}  // namespace rezerv
