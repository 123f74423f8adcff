#pragma once
// TMainForm, the main window of interactive mode: the task list (a projection of the task
// table TaskGrid, rebuilt after every change), the buttons that switch, delete, reorder and run
// tasks, and the buttons that open the other windows. Closing it ends interactive mode.
// A run by hand works on a thread of its own while the window stays responsive: a progress
// panel shows it, "Прервать" stops it, and every control that reads or changes the program state
// is off until it has ended.

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program/window_session.h"
#include "ui/row_grid.h"
#include "ui/run_progress_panel.h"
#include "ui/ui_context.h"
#include "ui/work_queue.h"

namespace rezerv {

struct Forms;
struct RunRequest;  // backup/backup_run.h

class TMainForm : public QWidget {
  Q_OBJECT

 public:
  // The windows are read only when a button opens one, so forms may be still under
  // construction here.
  TMainForm(UiContext& ui, Forms& forms);

  // The backup run that RunJob and "Выполнить сейчас" start after their question, on the
  // window's worker thread; RunTasks unless replaced.
  using RunHook = std::function<void(ProgramState&, const RunRequest&)>;
  void SetRunHook(RunHook run) { run_ = std::move(run); }

  // A run started by hand is working (from its start until its closing steps are done and the
  // window has taken its results).
  bool RunWorking() const { return running_; }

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
  // While a run works: asks whether to stop it; yes stops it as "Прервать" does and closes the
  // window once the run's closing steps are done, no keeps the window open.
  void closeEvent(QCloseEvent* event) override;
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
  // "Выполнить сейчас" (the list's context menu): after a question, the selected task alone,
  // due today or not.
  void RunTaskNowClick();
  // "Прервать" on the progress panel: ends the running archiver, and the run its closing steps.
  void StopRunClick();

  // What a run's thread hands back to the window.
  struct RunEnd {
    std::optional<WindowSession::Sync> sync;  // none: a batch run held the folder, nothing ran
    std::exception_ptr error;                 // what the run or its save threw
  };
  // Starts the run on the worker thread (only_task: the name of the task run alone), with the
  // editing controls off and the progress panel shown.
  void StartRun(std::optional<std::string> only_task);
  // The run's thread has ended: the controls come back, the list is rebuilt (not after an
  // error, which goes on to the message loop's error box), and a close asked for meanwhile
  // happens.
  void RunEnded(const RunEnd& end);
  // Switches the controls that read or change the program state off while a run works, and
  // back to their own states after it.
  void SetRunning(bool running);
  // The context menu's "Выполнить сейчас" follows whether the selected row holds a switched-on
  // task.
  void UpdateRunTaskNow();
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
  bool running_ = false;
  bool close_after_run_ = false;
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
  QWidget* ButtonColumn = nullptr;
  QAction* RunTaskNowItem = nullptr;
  RunProgressPanel* Progress = nullptr;
  // The enabled states of the footer's task buttons before the run switched them off.
  std::vector<std::pair<QWidget*, bool>> enabled_before_run_;
  WorkQueue runner_;  // last: its thread ends before the rest goes
};

}  // namespace rezerv
