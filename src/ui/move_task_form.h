#pragma once
// TMoveTaskForm, the planned operations window: every Schedule record of RenameGrid (planned
// moves and deletions of archive copies) with the buttons that delete one record or all of
// them. Deletions act on the schedule table at once; shown modally.

#include <QDialog>
#include <QPushButton>

#include "ui/row_grid.h"
#include "ui/ui_context.h"

namespace rezerv {

class TMoveTaskForm : public QDialog {
  Q_OBJECT

 public:
  explicit TMoveTaskForm(UiContext& ui);

  // The filling part of the main window's PlanedWorksClick: one row per Schedule record, in
  // table order; the first row is selected.
  void FillFromSchedule();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Shares the room for the columns among them.
  void FormResize();
  // Both delete buttons are enabled when the first row's "Откуда" is not empty.
  void UpdateDeleteButtons();
  // "Удалить задачу": deletes the selected planned operation after a question.
  void BitBtn1Click();
  // "Удалить ВСЕ задачи": deletes every planned operation after a question.
  void BitBtn3Click();
  // Back to one row of empty cells.
  void EmptyGrid();

  UiContext& ui_;
  RowGrid* StringGrid1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn3 = nullptr;
};

}  // namespace rezerv
