#pragma once
// TMainForm, the main window of interactive mode: the task list (a projection of the task
// table TaskGrid, rebuilt after every change), the buttons that switch, delete, reorder and run
// tasks, and the buttons that open the other windows. Closing it ends interactive mode.

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <utility>

#include "program/window_session.h"
#include "ui/row_grid.h"
#include "ui/ui_context.h"

namespace rezerv {

struct Forms;

class TMainForm : public QWidget {
  Q_OBJECT

 public:
  // The windows are read only when a button opens one, so forms may be still under
  // construction here.
  TMainForm(UiContext& ui, Forms& forms);

  // The backup run that RunJob starts after its question; RunTasks unless replaced.
  using RunHook = std::function<void(ProgramState&)>;
  void SetRunHook(RunHook run) { run_ = std::move(run); }

  // The window shares the program folder with batch runs through session: a run by hand works
  // under its lock, and every few seconds (while no dialog is open) CheckFiles looks whether a
  // batch run changed the files. Without a session (tests of the window alone) neither happens.
  void SetSession(WindowSession* session);
  // Looks at the files once: when a batch run changed them, says so in the status line and, when
  // the window holds no change of its own, shows the tasks as read anew.
  void CheckFiles();

  // Rebuilds the list from the task table, recomputes NumberOfTasks and sets the caption of
  // OnOffTask and the enabled state of RunJob, EditTask, DelTask, OnOffTask and RestoreCopies
  // ("Восстановление": on only with a task selected, as the task buttons). The selected
  // row stays, or becomes the last row when the list got shorter; neither is a selection change.
  void RefreshTaskList();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWindow();
  QWidget* BuildButtonColumn();
  // The buttons of the footer strip.
  void BuildFooterButtons();

  // Position of the selected task in the task table (the selected row of the list).
  int SelectedTask() const;
  bool SelectedRowHoldsTask() const;
  QString OnOffCaption() const;

  // Says when the configuration file is missing, then rebuilds the task list.
  void FormShow();
  // Shares the room for the columns of the list among them.
  void FormResize();
  // A row chosen in the list: the task buttons follow whether it holds a task.
  void StringGrid1Click();
  // A key in the list: the task buttons and the on/off caption follow the selected row.
  void StringGrid1KeyPress();
  // "Добавить": the editor for a new task; an accepted one is appended and logged.
  void AddTaskClick();
  // "Редактировать": the editor for the selected task; an accepted change is written and logged.
  void EditTaskClick();
  // Switches the selected task on or off and logs it.
  void OnOffTaskClick();
  // Deletes the selected task after a question.
  void DelTaskClick();
  // Moves the selected task one place up the list.
  void UpSpeedButton1Click();
  // Moves the selected task one place down the list.
  void DownSpeedButton2Click();
  // "Выполнение задач": after a question, one backup run now, from the program folder.
  void RunJobClick();
  // " Настройка": the settings dialog, filled from the settings.
  void SettingsClick();
  // "Просмотр LOGа": the log viewer.
  void ViewLogClick();
  // "Восстановление": the restore window for the selected task.
  void RestoreCopiesClick();
  // "Плановые задачи": the planned operations window.
  void PlanedWorksClick();
  // "О программе...": the about window.
  void AboutClick();
  // "Закрыть": closes the main window, which ends the message loop.
  void ExitClick();

  UiContext& ui_;
  Forms& forms_;
  RunHook run_;
  WindowSession* session_ = nullptr;
  QTimer file_check_;
  // Tells what a batch run that worked while the window was open meant for the window.
  void ShowSync(WindowSession::Sync sync);

  RowGrid* StringGrid1 = nullptr;
  QPushButton* AddTask = nullptr;
  QPushButton* EditTask = nullptr;
  QPushButton* DelTask = nullptr;
  QPushButton* OnOffTask = nullptr;
  QToolButton* UpSpeedButton1 = nullptr;
  QToolButton* DownSpeedButton2 = nullptr;
  QPushButton* PlanedWorks = nullptr;
  QPushButton* About = nullptr;
  QPushButton* RunJob = nullptr;
  QPushButton* Settings = nullptr;
  QPushButton* ViewLog = nullptr;
  QPushButton* RestoreCopies = nullptr;
  QPushButton* Exit = nullptr;
  QLabel* StatusLine = nullptr;
};

}  // namespace rezerv
