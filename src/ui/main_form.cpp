/*
 * Shows the task table as a list and turns clicks into changes of that table. Row numbers are the
 * same in both, and handlers that edit the table call RefreshTaskList afterwards to rebuild the
 * list. A run by hand starts in StartRun, which locks the controls through SetRunning, works on
 * the runner's thread and queues the result back to RunEnded on the window's thread. Closing
 * during a run asks first, requests a stop and closes once the run has ended. While a session is
 * set, a timer also checks the files and reloads the list when needed.
 */
#include "ui/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "backup/backup_run.h"
#include "backup/run_progress.h"
#include "core/task_view.h"
#include "platform/error.h"
#include "ui/dialog_frame.h"
#include "ui/forms.h"
#include "ui/picture_button.h"
#include "ui/pictures.h"
#include "ui/qt_text.h"

namespace rezerv {

namespace {

constexpr int kListColumns = 5;
// Starting widths in list order; FormResize replaces them with widths that fit the room.
constexpr std::array<int, kListColumns> kDesignWidths = {23, 127, 44, 175, 86};
// The size the window opens with; it cannot be made smaller than 635 × 440.
constexpr QSize kInitialSize(720, 460);

// A caption followed by the blanks that keep it clear of the button's picture.
QString Caption(const char* text, int blanks) {
  // For example, the 8 letters of "Добавить" with 14 blanks make a caption of 22 characters.
  return QString::fromUtf8(text) + QString(blanks, u' ');
}

// The list's "Состояние" text of a task.
QString StateText(const TaskView& task) {
  switch (task.Mark()) {
    case OnOffMark::kOn:
      return QStringLiteral("Вкл.");
    case OnOffMark::kOff:
      return QStringLiteral("Выкл.");
    case OnOffMark::kNone:
      // A row without a mark falls through to the empty text, so its state cell stays blank.
      break;
  }
  return {};
}

// A key that types a character (not a navigation or control key).
bool TypesCharacter(const QKeyEvent& key) {
  // Arrow keys have no text, and Enter or Esc give control characters that isPrint rejects, so
  // those keys keep their usual effect in the list.
  const QString text = key.text();
  return !text.isEmpty() && text.front().isPrint();
}

}  // namespace

// run_ holds the function that does the actual work, RunTasks unless it is replaced. StartRun
// calls it on the runner's thread, not on the window's.
TMainForm::TMainForm(UiContext& ui, Forms& forms)
    : ui_(ui),
      forms_(forms),
      run_([](ProgramState& state, const RunRequest& request) { RunTasks(state, request); }) {
  setObjectName(QStringLiteral("TMainForm"));
  setWindowTitle(QStringLiteral("Программа резервного копирования"));
  setMinimumSize(635, 440);
  BuildWindow();
  resize(kInitialSize);
  // Centring uses size(), so this has to come after the resize.
  setGeometry(
      QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry()));
}

void TMainForm::BuildWindow() {
  StringGrid1 = new RowGrid(kListColumns, QAbstractItemView::SingleSelection,
                            RowGrid::FirstColumn::kFixed, this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setFrameShape(QFrame::NoFrame);
  // One row exists even without tasks: it can be the current row, and RefreshTaskList blanks it
  // when the table holds no task.
  StringGrid1->setRowCount(1);
  StringGrid1->setHorizontalHeaderLabels(
      {QStringLiteral("N"), QStringLiteral("Наименование"), QStringLiteral("Состояние"),
       QStringLiteral("Каталог архивации"), QStringLiteral("Последний архив")});
  for (int column = 0; column < kListColumns; ++column) {
    StringGrid1->setColumnWidth(column, kDesignWidths[column]);
  }
  StringGrid1->setCurrentCell(0, 0);
  // The list's context menu: the copies of the selected task, and the task run alone now.
  auto* restore_item = new QAction(QStringLiteral("Восстановление копий..."), StringGrid1);
  restore_item->setObjectName(QStringLiteral("RestoreCopiesItem"));
  StringGrid1->addAction(restore_item);
  RunTaskNowItem = new QAction(QStringLiteral("Выполнить сейчас"), StringGrid1);
  RunTaskNowItem->setObjectName(QStringLiteral("RunTaskNowItem"));
  RunTaskNowItem->setToolTip(
      QStringLiteral("Выполнить выбранную задачу сейчас, независимо от дней ее запуска"));
  StringGrid1->addAction(RunTaskNowItem);
  StringGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(restore_item, &QAction::triggered, this, &TMainForm::RestoreCopiesClick);
  connect(RunTaskNowItem, &QAction::triggered, this, &TMainForm::RunTaskNowClick);
  // Lets eventFilter see the list's key presses before the list handles them.
  StringGrid1->installEventFilter(this);
  connect(StringGrid1, &RowGrid::ColumnSpaceChanged, this, &TMainForm::FormResize);
  // Moving sideways within a row also emits this signal; only a change of row can alter what the
  // buttons may do.
  connect(StringGrid1, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int previous_row, int) {
            if (row != previous_row) StringGrid1Click();
          });

  auto* middle = new QHBoxLayout;
  middle->setSpacing(8);
  middle->addWidget(StringGrid1, 1);
  ButtonColumn = BuildButtonColumn();
  middle->addWidget(ButtonColumn);
  // Below the list: the progress of a run by hand, hidden until the first one.
  Progress = new RunProgressPanel(ui_.state.system, this);
  connect(Progress, &RunProgressPanel::StopClicked, this, &TMainForm::StopRunClick);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(8, 8, 8, 8);
  body->addLayout(middle, 1);
  body->addWidget(Progress);

  // The footer buttons must exist before SetDialogFrame places them and before the Esc shortcut
  // connects to Exit.
  BuildFooterButtons();
  SetDialogFrame(
      this, {pictures::kBackup, QStringLiteral("Настройка программы резервного копирования"), {}},
      body, {RunJob, Settings, ViewLog, RestoreCopies}, {Exit});
  // Below the footer: what a batch run that worked while the window was open meant for it.
  StatusLine = new QLabel(this);
  StatusLine->setObjectName(QStringLiteral("StatusLine"));
  StatusLine->setWordWrap(true);
  StatusLine->setContentsMargins(8, 0, 8, 6);
  StatusLine->hide();
  // The window has a layout only once SetDialogFrame has laid it out, so the status line is
  // appended after that call.
  layout()->addWidget(StatusLine);

  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Esc goes the way of the Exit button, through close() and closeEvent, and so gets the same
  // question during a run.
  connect(escape, &QShortcut::activated, Exit, &QPushButton::click);
}

// The buttons sit in a widget of their own, so SetRunning can switch the whole column off and on
// with a single call.
QWidget* TMainForm::BuildButtonColumn() {
  auto* column = new QWidget(this);
  column->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

  AddTask = NewPictureButton(column, "AddTask", Caption("Добавить", 14),
                             QStringLiteral("Добавление нового задания"), pictures::kAdd);
  EditTask = NewPictureButton(column, "EditTask", Caption("Редактировать", 4),
                              QStringLiteral("Изменение выбранного задания"), pictures::kEdit);
  DelTask = NewPictureButton(column, "DelTask", Caption("Удалить", 16),
                             QStringLiteral("Удаление выбранного задания"), pictures::kDelete);
  OnOffTask = NewPictureButton(column, "OnOffTask", Caption("Отключить", 12),
                               QStringLiteral("Включение или выключение задачи"), pictures::kOnOff);
  UpSpeedButton1 = NewFlatPictureButton(column, "UpSpeedButton1",
                                        QStringLiteral("Передвинуть задачу вперед"), pictures::kUp);
  DownSpeedButton2 = NewFlatPictureButton(
      column, "DownSpeedButton2", QStringLiteral("Задвинуть задачу назад"), pictures::kDown);
  PlanedWorks = NewPictureButton(column, "PlanedWorks", QStringLiteral("Плановые задачи"),
                                 QStringLiteral("Редактирование списка запланированных событий"),
                                 pictures::kPlanned);
  About = NewPictureButton(column, "About", Caption("О программе...", 5), {}, pictures::kAbout);

  connect(AddTask, &QPushButton::clicked, this, &TMainForm::AddTaskClick);
  connect(EditTask, &QPushButton::clicked, this, &TMainForm::EditTaskClick);
  connect(DelTask, &QPushButton::clicked, this, &TMainForm::DelTaskClick);
  connect(OnOffTask, &QPushButton::clicked, this, &TMainForm::OnOffTaskClick);
  connect(UpSpeedButton1, &QToolButton::clicked, this, &TMainForm::UpSpeedButton1Click);
  connect(DownSpeedButton2, &QToolButton::clicked, this, &TMainForm::DownSpeedButton2Click);
  connect(PlanedWorks, &QPushButton::clicked, this, &TMainForm::PlanedWorksClick);
  connect(About, &QPushButton::clicked, this, &TMainForm::AboutClick);

  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(AddTask);
  layout->addWidget(EditTask);
  layout->addWidget(DelTask);
  layout->addWidget(OnOffTask);
  layout->addSpacing(4);
  layout->addWidget(UpSpeedButton1, 0, Qt::AlignHCenter);
  layout->addWidget(DownSpeedButton2, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  layout->addWidget(PlanedWorks);
  layout->addWidget(About);
  return column;
}

void TMainForm::BuildFooterButtons() {
  RunJob =
      NewPictureButton(this, "RunJob", QStringLiteral("Выполнение задач"),
                       QStringLiteral("Запуск включенных задач на выполнение"), pictures::kRun);
  Settings = NewPictureButton(this, "Settings", QStringLiteral(" Настройка"),
                              QStringLiteral("Настройка программы"), pictures::kSettings);
  ViewLog = NewPictureButton(this, "ViewLog", QStringLiteral("Просмотр LOGа"),
                             QStringLiteral("Просмотр событий"), pictures::kLog);
  Exit = NewPictureButton(this, "Exit", QStringLiteral("Закрыть"),
                          QStringLiteral("Выход из программы"), pictures::kClose);

  connect(RunJob, &QPushButton::clicked, this, &TMainForm::RunJobClick);
  connect(Settings, &QPushButton::clicked, this, &TMainForm::SettingsClick);
  connect(ViewLog, &QPushButton::clicked, this, &TMainForm::ViewLogClick);
  RestoreCopies = NewPictureButton(this, "RestoreCopies", QStringLiteral("Восстановление"),
                                   QStringLiteral("Восстановление копий выбранного задания"),
                                   pictures::kBackup);
  connect(RestoreCopies, &QPushButton::clicked, this, &TMainForm::RestoreCopiesClick);
  connect(Exit, &QPushButton::clicked, this, &TMainForm::ExitClick);
}

// currentRow is -1 when no cell is current; that counts as row 0, so callers never get a negative
// row. The row may still be blank or lie past the table's end, which SelectedRowHoldsTask checks.
int TMainForm::SelectedTask() const { return std::max(StringGrid1->currentRow(), 0); }

bool TMainForm::SelectedRowHoldsTask() const {
  const StringTable& tasks = ui_.state.TaskGrid;
  const int task = SelectedTask();
  // A row without a name counts as no task. The range test comes first because the list may have a
  // row that the table lacks.
  return task < tasks.RowCount() && !tasks.Cell(kTaskName, task).empty();
}

// The caption names what a click will do, not the present state. A task without a mark gets
// "Выключить", which matches OnOffTaskClick: only kOff leads to switching on.
QString TMainForm::OnOffCaption() const {
  const StringTable& tasks = ui_.state.TaskGrid;
  const int task = SelectedTask();
  const bool switched_off =
      task < tasks.RowCount() && TaskView(tasks, task).Mark() == OnOffMark::kOff;
  return switched_off ? Caption("Включить", 13) : Caption("Выключить", 10);
}

void TMainForm::RefreshTaskList() {
  ProgramState& state = ui_.state;
  const StringTable& tasks = state.TaskGrid;
  // The count is refreshed first because it decides below between real rows and one blank row, and
  // AddTaskClick relies on it later.
  state.settings.NumberOfTasks = state.CountTasks();
  // Without the blocker, setRowCount and setCurrentCell could emit currentCellChanged and run
  // StringGrid1Click on a half-built list.
  const QSignalBlocker rebuild_is_no_selection_change(StringGrid1);
  if (state.settings.NumberOfTasks > 0) {
    const int rows = tasks.RowCount();
    // Keeps the selection inside a table that has shrunk: after deleting the last of 5 tasks, row
    // 4 is still current and becomes min(4, 3) = 3.
    const int selected = std::min(SelectedTask(), rows - 1);
    StringGrid1->setRowCount(rows);
    StringGrid1->setCurrentCell(selected, std::max(StringGrid1->currentColumn(), 0));
    for (int row = 0; row < rows; ++row) {
      const TaskView task(tasks, row);
      StringGrid1->SetText(row, 0, QString::number(row + 1));
      StringGrid1->SetText(row, 1, Text(task.Name()));
      StringGrid1->SetText(row, 2, StateText(task));
      StringGrid1->SetText(row, 3, Text(task.Directory()));
      StringGrid1->SetText(row, 4, Text(tasks.Cell(kTaskLastRun, row)));
    }
    OnOffTask->setText(OnOffCaption());
  } else {
    for (int column = 0; column < kListColumns; ++column) StringGrid1->SetText(0, column, {});
  }
  const bool task = SelectedRowHoldsTask();
  for (QPushButton* button : {RunJob, EditTask, DelTask, OnOffTask}) button->setEnabled(task);
  RestoreCopies->setEnabled(task);
  UpdateRunTaskNow();
}

void TMainForm::UpdateRunTaskNow() {
  const StringTable& tasks = ui_.state.TaskGrid;
  // The name test comes first, so a TaskView is made only for a row that the table has.
  RunTaskNowItem->setEnabled(SelectedRowHoldsTask() &&
                             !TaskView(tasks, SelectedTask()).IsSwitchedOff());
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored. Skipping them keeps the notice about a missing configuration file from coming up
  // again each time.
  if (!event->spontaneous()) FormShow();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == StringGrid1 && event->type() == QEvent::KeyPress &&
      TypesCharacter(*static_cast<QKeyEvent*>(event))) {
    StringGrid1KeyPress();
    return true;  // the key has no effect of its own in the list
  }
  return QWidget::eventFilter(watched, event);
}

void TMainForm::FormShow() {
  const std::string config = ui_.state.context.ConfigFilePath();
  // A missing file is only reported; the list is filled from the state in memory either way.
  if (!ui_.state.system.FileExists(config)) {
    ui_.dialogs.ShowNotice("Файл конфигурации программы " + config + " отсутствует!");
  }
  RefreshTaskList();
}

// Whenever the room for the columns changes (the window is resized, a scroll bar comes or goes):
// "N", "Состояние" and "Последний архив" keep their widths; "Наименование" and "Каталог
// архивации" share the rest of the room 1 : 2, the name never narrower than its header. The
// columns fill the room, so the last one stays in view.
void TMainForm::FormResize() {
  const int number = StringGrid1->FixedColumnWidth(0, 25);
  const int on_off = StringGrid1->FixedColumnWidth(2, 60);
  const int last_run = StringGrid1->FixedColumnWidth(4, 100);
  // With fixed widths of 25, 60 and 100 in a room of 700, 515 is left to share: the name gets 171
  // and the directory 344. The directory takes the remainder, so rounding loses no pixel.
  const int shared = std::max(StringGrid1->ColumnSpace() - number - on_off - last_run, 0);
  const int name = std::max(shared / 3, StringGrid1->FixedColumnWidth(1, 0));
  const std::array<int, kListColumns> widths = {number, name, on_off, shared - name, last_run};
  for (int column = 0; column < kListColumns; ++column) {
    StringGrid1->setColumnWidth(column, widths[column]);
  }
}

// The selection change: a button that this occasion does not switch keeps its state;
// "Восстановление" follows whether the row holds a task at every occasion.
void TMainForm::StringGrid1Click() {
  RestoreCopies->setEnabled(SelectedRowHoldsTask());
  UpdateRunTaskNow();
  if (SelectedRowHoldsTask()) {
    RunJob->setEnabled(true);
    EditTask->setEnabled(true);
    OnOffTask->setEnabled(true);
  } else {
    EditTask->setEnabled(false);
    DelTask->setEnabled(false);
    OnOffTask->setEnabled(false);
  }
  OnOffTask->setText(OnOffCaption());
}

// A character typed in the list: switches RunJob, EditTask, DelTask and RestoreCopies, not
// OnOffTask.
void TMainForm::StringGrid1KeyPress() {
  const bool task = SelectedRowHoldsTask();
  for (QPushButton* button : {RunJob, EditTask, DelTask, RestoreCopies}) button->setEnabled(task);
  OnOffTask->setText(OnOffCaption());
}

void TMainForm::AddTaskClick() {
  TTaskForm& form = forms_.task;
  form.PrepareNew();
  if (!form.Accepted(ui_.modal.ShowModal(form))) return;
  StringTable& tasks = ui_.state.TaskGrid;
  // With no tasks, the first one goes into row 0 and the table does not grow. Otherwise a row is
  // appended: 3 rows become 4 and the new task gets row 3. NumberOfTasks stays the same until
  // RefreshTaskList, so both tests agree.
  if (ui_.state.settings.NumberOfTasks > 0) tasks.SetRowCount(tasks.RowCount() + 1);
  const int row = ui_.state.settings.NumberOfTasks > 0 ? tasks.RowCount() - 1 : 0;
  ui_.state.WriteLog(1, "Добавлена новая задача: " + form.NameAsTyped());
  form.WriteRecord(row);
  RefreshTaskList();
}

void TMainForm::EditTaskClick() {
  const int row = SelectedTask();
  TTaskForm& form = forms_.task;
  // When PrepareEdit declines the row, no dialog opens and nothing is written.
  if (!form.PrepareEdit(row)) return;
  if (!form.Accepted(ui_.modal.ShowModal(form))) return;
  ui_.state.WriteLog(1, "Изменены данные задачи: " + form.NameAsTyped());
  form.WriteRecord(row);
  RefreshTaskList();
}

void TMainForm::OnOffTaskClick() {
  StringTable& tasks = ui_.state.TaskGrid;
  const int task = SelectedTask();
  const std::string name = tasks.Cell(kTaskName, task);
  // Anything but kOff is switched off, including a task that has no mark yet.
  if (TaskView(tasks, task).Mark() == OnOffMark::kOff) {
    SetTaskOnOff(tasks, task, true);
    ui_.state.WriteLog(1, "Задача: " + name + " включена!");
  } else {
    SetTaskOnOff(tasks, task, false);
    ui_.state.WriteLog(1, "Задача: " + name + " выключена!");
  }
  RefreshTaskList();
}

void TMainForm::DelTaskClick() {
  const int task = SelectedTask();
  // The question shows the number from the list, which starts at 1, while the table row deleted
  // below starts at 0.
  const std::string number = StringGrid1->Text(task, 0).toStdString();
  if (!ui_.dialogs.AskYesNo("Внимание!",
                            "Вы уверены, что хотите удалить задание: " + number + "?")) {
    return;
  }
  ui_.state.TaskGrid.DeleteRow(task);
  RefreshTaskList();
}

void TMainForm::UpSpeedButton1Click() {
  const int task = SelectedTask();
  if (task == 0) return;
  ui_.state.TaskGrid.SwapRows(task, task - 1);
  // The selection follows the moved task. It has to be set before RefreshTaskList, which keeps
  // whatever row is current.
  StringGrid1->setCurrentCell(task - 1, StringGrid1->currentColumn());
  RefreshTaskList();
}

void TMainForm::DownSpeedButton2Click() {
  const int task = SelectedTask();
  // The last row has no neighbour below to swap with.
  if (task + 1 >= ui_.state.TaskGrid.RowCount()) return;
  ui_.state.TaskGrid.SwapRows(task, task + 1);
  StringGrid1->setCurrentCell(task + 1, StringGrid1->currentColumn());
  RefreshTaskList();
}

void TMainForm::RunJobClick() {
  if (!ui_.dialogs.AskYesNo("Внимание!", "Вы уверены, что хотите выполнить задачи сейчас?")) {
    return;
  }
  // nullopt asks for a run that isn't limited to one task.
  StartRun(std::nullopt);
}

void TMainForm::RunTaskNowClick() {
  if (running_ || !SelectedRowHoldsTask()) return;
  // The name is taken before the question opens and identifies the task from here on, instead of
  // the row number.
  const std::string name = ui_.state.TaskGrid.Cell(kTaskName, SelectedTask());
  if (!ui_.dialogs.AskYesNo("Внимание!",
                            "Вы уверены, что хотите выполнить задачу " + name + " сейчас?")) {
    return;
  }
  StartRun(name);
}

// Runs on the window's thread only as far as Post; the closure does the rest on the runner's
// thread. The closure shares ownership of the observer, so the raw pointer put into the request
// stays valid for the whole run.
void TMainForm::StartRun(std::optional<std::string> only_task) {
  SetRunning(true);
  Progress->Begin();
  // The thread gets what it needs; the window leaves the program state alone until RunEnded.
  runner_.Post([this, only_task, observer = std::shared_ptr<RunProgress>(Progress->Observer())] {
    RunEnd end;
    // work takes the state as a parameter because it is called either directly with the window's
    // state or by the session, which passes in the state to use.
    const auto work = [&](ProgramState& state) {
      const std::string& program_dir = state.context.ProgramDir;
      if (!state.system.SetCurrentDirectory(program_dir)) {
        throw Error("Не удалось сделать рабочим каталог " + program_dir);
      }
      RunRequest request{observer.get(), std::nullopt};
      if (only_task) {
        // By its name: the files read anew may hold the tasks in another order.
        request.only_task = -1;
        // The first row with this name is taken; if none has it, the request keeps -1.
        for (int row = 0; row < state.TaskGrid.RowCount(); ++row) {
          if (state.TaskGrid.Cell(kTaskName, row) == *only_task) {
            request.only_task = row;
            break;
          }
        }
      }
      try {
        run_(state, request);
      } catch (const Error& error) {
        // A stopped run ends as a stopped batch run does: the error line, then its closing
        // steps (the files are saved).
        if (!state.system.StopRequest()) throw;
        state.WriteLog(1, std::string("ОШИБКА! ") + error.what());
      }
    };
    try {
      // Without a session there are no files to compare, so the result is reported as unchanged.
      if (session_ == nullptr) {
        work(ui_.state);
        end.sync = WindowSession::Sync::kUnchanged;
      } else {
        end.sync = session_->RunByHand(work);
      }
    } catch (...) {
      // An exception must not leave the runner's thread here; it travels in end and is thrown
      // again by RunEnded.
      end.error = std::current_exception();
    }
    // The queued call with this as its context runs RunEnded in the window's event loop, where
    // widgets may be touched.
    QMetaObject::invokeMethod(
        this, [this, end] { RunEnded(end); }, Qt::QueuedConnection);
  });
}

// Clearing the stop request, finishing the progress panel and unlocking the controls come before
// the rethrow, so the window is usable again after a failed run too.
void TMainForm::RunEnded(const RunEnd& end) {
  ui_.state.system.ForgetStopByHand();
  Progress->Finish();
  SetRunning(false);
  if (close_after_run_) {
    close_after_run_ = false;
    // The close that the user confirmed during the run is queued before a possible rethrow, so an
    // error doesn't cancel it. By then running_ is false and closeEvent lets it through.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  }
  // An error leaves through the message loop, and the list is not rebuilt then.
  if (end.error) std::rethrow_exception(end.error);
  // An empty sync means the run did not take place, so there is nothing new to show in the list.
  if (!end.sync) {
    ui_.dialogs.ShowNotice(
        "Сейчас выполняется резервное копирование по расписанию. Запустите выполнение задач "
        "позже.");
    return;
  }
  ShowSync(*end.sync);
  RefreshTaskList();
}

void TMainForm::StopRunClick() {
  // Only requests the stop and returns at once; the window stays locked until the run ends and
  // RunEnded arrives.
  if (!running_) return;
  Progress->ShowStopping();
  ui_.state.system.StopByHand();
}

void TMainForm::SetRunning(bool running) {
  running_ = running;
  // The list and the button column keep their buttons' own states while they are off.
  StringGrid1->setEnabled(!running);
  ButtonColumn->setEnabled(!running);
  // The log viewer stays open, but its button that empties the log waits for the run.
  forms_.log_view.setEnabled(!running);
  if (running) {
    enabled_before_run_.clear();
    // The footer buttons are switched one by one, and their states remembered, because Exit has to
    // stay enabled: it is the way to close the window during a run. After an error the list isn't
    // rebuilt, so these saved states are what the buttons get back.
    for (QPushButton* button : {RunJob, Settings, ViewLog, RestoreCopies}) {
      enabled_before_run_.emplace_back(button, button->isEnabled());
      button->setEnabled(false);
    }
  } else {
    for (const auto& [button, enabled] : enabled_before_run_) button->setEnabled(enabled);
    enabled_before_run_.clear();
  }
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!running_) {
    QWidget::closeEvent(event);
    return;
  }
  // The close is refused for now even if the user agrees; the window closes later, when RunEnded
  // queues a new close.
  event->ignore();
  if (close_after_run_) return;  // the run is being stopped already
  if (!ui_.dialogs.AskYesNo("Внимание!",
                            "Выполняется резервное копирование. Прервать его и закрыть окно?")) {
    return;
  }
  // The message box runs its own event loop, so RunEnded can arrive before the answer. Setting
  // close_after_run_ then would wait for an end that has already passed.
  if (!running_) {  // the run ended while the question was open
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return;
  }
  // Set before the stop is requested, so RunEnded finds it however soon the run ends.
  close_after_run_ = true;
  StopRunClick();
}

void TMainForm::SetSession(WindowSession* session) {
  session_ = session;
  if (session_ == nullptr) {
    file_check_.stop();
    return;
  }
  file_check_.setInterval(5000);
  // UniqueConnection keeps a second call with a session from connecting the timer twice, which
  // would run CheckFiles twice per tick.
  connect(&file_check_, &QTimer::timeout, this, &TMainForm::CheckFiles, Qt::UniqueConnection);
  file_check_.start();
}

void TMainForm::CheckFiles() {
  // A dialog may be working on the tables, or a run by hand; the next check comes soon enough.
  if (session_ == nullptr || running_ || QApplication::activeModalWidget() != nullptr) return;
  const WindowSession::Sync sync = session_->CheckFiles();
  ShowSync(sync);
  if (sync == WindowSession::Sync::kReloaded) RefreshTaskList();
}

void TMainForm::ShowSync(WindowSession::Sync sync) {
  QString text;
  switch (sync) {
    case WindowSession::Sync::kUnchanged:
      // Leaves an earlier message standing, so a check that finds nothing new doesn't wipe it.
      return;
    case WindowSession::Sync::kReloaded:
      text = QStringLiteral(
          "Пока окно было открыто, выполнялось резервное копирование: список задач и плановые "
          "задачи перечитаны.");
      break;
    case WindowSession::Sync::kMerged:
      text = QStringLiteral(
          "Пока окно было открыто, выполнялось резервное копирование: ваши изменения объединены с "
          "его результатами.");
      break;
    case WindowSession::Sync::kOwnChangesKept:
      text = QStringLiteral(
          "Пока окно было открыто, выполнялось резервное копирование: ваши изменения будут "
          "объединены с его результатами при сохранении.");
      break;
  }
  StatusLine->setText(text);
  StatusLine->show();
}

void TMainForm::SettingsClick() {
  // The form keeps its controls' contents while hidden, so it is filled anew before each opening;
  // PlanedWorksClick does the same for its form.
  forms_.setup.Fill();
  ui_.modal.ShowModal(forms_.setup);
}

void TMainForm::ViewLogClick() { forms_.log_view.ShowLog(); }

void TMainForm::RestoreCopiesClick() {
  // The button is disabled on a blank row, but the context menu item stays enabled, so the row is
  // checked here as well.
  if (SelectedRowHoldsTask()) forms_.restore.ShowTask(SelectedTask());
}

void TMainForm::PlanedWorksClick() {
  forms_.move_task.FillFromSchedule();
  ui_.modal.ShowModal(forms_.move_task);
}

void TMainForm::AboutClick() { ui_.modal.ShowModal(forms_.about); }

void TMainForm::ExitClick() { close(); }

}  // namespace rezerv
