/*
 * Runs the dialog in which a task is added or a row of TaskGrid is edited. PrepareNew or
 * PrepareEdit fills it before it is shown; the folders and exceptions of an edited task wait in
 * load_ until LoadEditedTask brings them in under a BusyScope. OK and Отмена pressed during such
 * work are kept in pending_ and carried out by ActOnPending. Input gathers the controls into one
 * TaskInput, which CheckOk hands to the checks and WriteRecord puts into the grid. The handlers
 * for leaving a count field also serve OK and report a refusal through the shared accept_.
 */
#include "ui/task_form.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "config/password_vault.h"
#include "core/task_checks.h"
#include "core/task_input.h"
#include "core/task_view.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/text_rules.h"
#include "ui/application.h"
#include "ui/control_makers.h"
#include "ui/dialog_frame.h"
#include "ui/overlay_panel.h"
#include "ui/picture_button.h"
#include "ui/pictures.h"
#include "ui/qt_text.h"

namespace rezerv {

namespace {

// Used as a marker in the window title: BitBtn2Click sets it and Accepted looks for it. The
// prepare methods put a proper title back.
constexpr char kCancelCaption[] = "Cancel";

// The order is the meaning: the position in this list is the index of ComboBoxMonth and so the
// month number in TaskInput, from 0 for January to 11 for December.
constexpr std::array<const char*, 12> kMonths = {"январь",   "февраль", "март",   "апрель",
                                                 "май",      "июнь",    "июль",   "август",
                                                 "сентябрь", "октябрь", "ноябрь", "декабрь"};

// One check box of the week panel: its object name, the text beside it and its tool tip.
struct Weekday {
  const char* name;
  const char* caption;
  const char* hint;
};
// Monday comes first. The same index is used for weekdays_ and TaskInput::weekdays, so index 2
// means Wednesday in all three, and reordering the rows would shift the stored days.
constexpr std::array<Weekday, 7> kWeekdays = {{
    {"CheckBoxMonday", "Понедельник", "Выполнять задачу в понедельник?"},
    {"CheckBoxTuesday", "Вторник", "Выполнять задачу во вторник?"},
    {"CheckBoxWednesday", "Среда", "Выполнять задачу в среду?"},
    {"CheckBoxThursday", "Четверг", "Выполнять задачу в четверг?"},
    {"CheckBoxFriday", "Пятница", "Выполнять задачу в пятницу?"},
    {"CheckBoxSaturday", "Суббота", "Выполнять задачу в субботу?"},
    {"CheckBoxSunday", "Воскресенье", "Выполнять задачу в воскресенье?"},
}};

std::string Utf8(const QString& text) { return text.toStdString(); }

// A radio button selected or not; none of a group may be selected.
void SetSelected(QRadioButton* button, bool selected) {
  if (selected) {
    button->setChecked(true);
    return;
  }
  // Qt does not let the checked button of an exclusive group be unchecked, so the exclusivity is
  // lifted for the change and restored afterwards.
  button->setAutoExclusive(false);
  button->setChecked(false);
  button->setAutoExclusive(true);
}

// The text is what the field holds after construction; Show overwrites it when a task is prepared.
QLineEdit* NewCountEdit(QWidget* parent, const char* name, const char* text, const QString& hint) {
  QLineEdit* edit = NewEdit(parent, name, hint);
  edit->setText(QString::fromUtf8(text));
  edit->setFixedWidth(56);
  return edit;
}

// With auto raise the button looks like plain text until the mouse is over it, so it can serve as
// the caption of the option beside it.
QToolButton* NewFlatTextButton(QWidget* parent, const char* name, const QString& caption,
                               const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(caption);
  button->setToolTip(hint);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

TTaskForm::BusyScope::BusyScope(TTaskForm& form) : form_(form) {
  // Scopes may nest, and only the outermost one, which finds the counter at 0, changes the screen.
  if (form_.busy_++ == 0) {
    // Remembered before the panel is disabled, because a widget that gets disabled loses the
    // focus.
    focus_ = form_.focusWidget();
    form_.Panel2->setEnabled(false);
    form_.ScanDirPanel->show();
    form_.ScanDirPanel->raise();
  }
}

TTaskForm::BusyScope::~BusyScope() {
  // An inner scope leaves the panel disabled; the screen is restored when the counter returns to
  // 0.
  if (--form_.busy_ == 0) {
    form_.ScanDirPanel->hide();
    // Has to precede the focus test: a child of a disabled panel reports itself as disabled, and
    // the focus would not be given back.
    form_.Panel2->setEnabled(true);
    // The remembered widget can be null, or disabled or hidden by what ran in between; in those
    // cases the focus stays where it is.
    if (focus_ && focus_->isEnabled() && focus_->isVisible()) focus_->setFocus();
  }
}

TTaskForm::TTaskForm(UiContext& ui) : QDialog(nullptr), ui_(ui) {
  NameDialog(this, "TTaskForm", {});

  // Panel2 holds every input control, so BusyScope can block them with a single setEnabled.
  Panel2 = new QWidget(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Edit2 = NewEdit(Panel2, "Edit2", QStringLiteral("Наименование задачи"));
  auto* name_row = new QHBoxLayout;
  name_row->addWidget(new QLabel(QStringLiteral("Наименование:"), Panel2));
  name_row->addWidget(Edit2, 1);

  // The sub-panels lie over the periodicity group, in the same place.
  auto* periodicity = new QGridLayout;
  periodicity->setContentsMargins(0, 0, 0, 0);
  periodicity->addWidget(BuildPeriodicity(Panel2), 0, 0);
  periodicity->addWidget(BuildWeekPanel(Panel2), 0, 0);
  periodicity->addWidget(BuildMonthPanel(Panel2), 0, 0);
  periodicity->addWidget(BuildYearPanel(Panel2), 0, 0);

  auto* left = new QVBoxLayout;
  left->addLayout(periodicity);
  left->addWidget(BuildPassword(Panel2));
  left->addStretch(1);

  auto* columns = new QHBoxLayout;
  columns->setSpacing(10);
  columns->addLayout(left);
  columns->addWidget(BuildFolderSection(Panel2), 1);

  auto* middle = new QVBoxLayout(Panel2);
  middle->setContentsMargins(10, 8, 10, 8);
  middle->addLayout(name_row);
  middle->addLayout(columns, 1);

  // The scan panel lies over the middle panel, which is disabled while it shows.
  auto* over_middle = new QGridLayout;
  over_middle->addWidget(Panel2, 0, 0);
  over_middle->addWidget(BuildScanPanel(), 0, 0, Qt::AlignCenter);

  // OK and Отмена are children of the dialog and not of Panel2, so they still take clicks during a
  // scan. Those clicks end up in pending_.
  BitBtn1 =
      NewPictureButton(this, "BitBtn1", QStringLiteral("ОК"),
                       QStringLiteral("Закрытие окна с сохранением изменений"), pictures::kOk);
  BitBtn2 =
      NewPictureButton(this, "BitBtn2", QStringLiteral("Отмена"),
                       QStringLiteral("Закрытие окна без сохранения изменений"), pictures::kClose);
  connect(BitBtn1, &QPushButton::clicked, this, &TTaskForm::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TTaskForm::BitBtn2Click);
  SetDialogFrame(this,
                 {pictures::kEdit, QStringLiteral("Настройка основных параметров задачи:"), {}},
                 over_middle, {}, {BitBtn1, BitBtn2});

  // This signal reports focus changes of the whole application, so FocusChanged has to sort out
  // those that concern this dialog.
  connect(qApp, &QApplication::focusChanged, this, &TTaskForm::FocusChanged);
  // Runs after BuildFolderSection, once the controls of the dialog exist.
  FillDrives();
  setFixedSize(780, 600);
}

// Builds the four kinds of copies, one per row. Three of them have a bare radio button or check
// box followed by a flat button, which carries the caption and opens the sub-panel with the
// details.
QWidget* TTaskForm::BuildPeriodicity(QWidget* parent) {
  GroupBox1 = new QGroupBox(QStringLiteral(" Периодичность: "), parent);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));

  RadioButtonDaily = new QRadioButton(QStringLiteral("Ежедневно"), GroupBox1);
  RadioButtonDaily->setObjectName(QStringLiteral("RadioButtonDaily"));
  RadioButtonDaily->setToolTip(QStringLiteral("Создавать ежедневную копию"));
  EditDaily = NewCountEdit(GroupBox1, "EditDaily", "31",
                           QStringLiteral("Сколько хранить ежедневную копию?"));

  RadioButtonWeekly = new QRadioButton(GroupBox1);
  RadioButtonWeekly->setObjectName(QStringLiteral("RadioButtonWeekly"));
  RadioButtonWeekly->setToolTip(QStringLiteral("Создавать периодическую или недельную копию"));
  SpeedButton3 = NewFlatTextButton(GroupBox1, "SpeedButton3", QStringLiteral("Еженедельно"),
                                   QStringLiteral("Настройки периодической или недельной копии"));
  EditWeekly = NewCountEdit(GroupBox1, "EditWeekly", "16",
                            QStringLiteral("Сколько хранить периодическую или недельную копию?"));

  CheckBoxMonthly = new QCheckBox(GroupBox1);
  CheckBoxMonthly->setObjectName(QStringLiteral("CheckBoxMonthly"));
  CheckBoxMonthly->setToolTip(QStringLiteral("Создавать месячную копию?"));
  SpeedButton4 = NewFlatTextButton(GroupBox1, "SpeedButton4", QStringLiteral("Ежемесячно"),
                                   QStringLiteral("Настройка месячной копии"));
  EditMonthly = NewCountEdit(GroupBox1, "EditMonthly", "12",
                             QStringLiteral("Сколько месяцев хранить месячную копию"));

  CheckBoxYearly = new QCheckBox(GroupBox1);
  CheckBoxYearly->setObjectName(QStringLiteral("CheckBoxYearly"));
  CheckBoxYearly->setToolTip(QStringLiteral("Создавать годовую копию?"));
  SpeedButton5 = NewFlatTextButton(GroupBox1, "SpeedButton5", QStringLiteral("Ежегодно"),
                                   QStringLiteral("Настройки создания годовой копии"));
  EditYearly = NewCountEdit(GroupBox1, "EditYearly", "70",
                            QStringLiteral("Сколько лет хранить годовую копию"));

  // clicked comes from the user and not from setChecked. Show can therefore select the daily mode
  // without RadioButtonDailyClick overwriting the weekdays it loads.
  connect(RadioButtonDaily, &QRadioButton::clicked, this, &TTaskForm::RadioButtonDailyClick);
  connect(SpeedButton3, &QToolButton::clicked, this, &TTaskForm::SpeedButton3Click);
  connect(SpeedButton4, &QToolButton::clicked, this, &TTaskForm::SpeedButton4Click);
  connect(SpeedButton5, &QToolButton::clicked, this, &TTaskForm::SpeedButton5Click);

  auto* grid = new QGridLayout(GroupBox1);
  // The empty column takes the spare width and so pushes the labels and count fields to the right
  // edge.
  grid->setColumnStretch(2, 1);
  grid->addWidget(RadioButtonDaily, 0, 0, 1, 2);
  grid->addWidget(RadioButtonWeekly, 1, 0);
  grid->addWidget(SpeedButton3, 1, 1, Qt::AlignLeft);
  grid->addWidget(CheckBoxMonthly, 2, 0);
  grid->addWidget(SpeedButton4, 2, 1, Qt::AlignLeft);
  grid->addWidget(CheckBoxYearly, 3, 0);
  grid->addWidget(SpeedButton5, 3, 1, Qt::AlignLeft);
  // The order must match the rows filled above, as the index is the row number. The daily and
  // weekly labels are also handed to KeepCountProblem, so a message names the field by the text on
  // screen.
  const std::array<std::pair<const char*, QLineEdit*>, 4> counts = {
      {{kDailyCountLabel, EditDaily},
       {kWeeklyCountLabel, EditWeekly},
       {kMonthlyCountLabel, EditMonthly},
       {kYearlyCountLabel, EditYearly}}};
  for (int row = 0; row < 4; ++row) {
    grid->addWidget(new QLabel(QString::fromUtf8(counts[row].first), GroupBox1), row, 3,
                    Qt::AlignRight);
    grid->addWidget(counts[row].second, row, 4);
  }
  return GroupBox1;
}

QWidget* TTaskForm::BuildWeekPanel(QWidget* parent) {
  Panel5 = NewOverlayPanel(parent, "Panel5");
  auto* group = new QGroupBox(QStringLiteral(" Неделя: "), Panel5);
  auto* days = new QGridLayout(group);
  for (size_t day = 0; day < kWeekdays.size(); ++day) {
    auto* box = new QCheckBox(QString::fromUtf8(kWeekdays[day].caption), group);
    box->setObjectName(kWeekdays[day].name);
    box->setToolTip(QString::fromUtf8(kWeekdays[day].hint));
    // Fills downwards, four to a column: Friday has index 4 and goes to row 0 of column 1, Sunday
    // has index 6 and goes to row 2 of it.
    days->addWidget(box, static_cast<int>(day % 4), static_cast<int>(day / 4));
    // Kept by index for Show, Input and the buttons that look at all days together.
    weekdays_[day] = box;
  }
  auto* ok =
      NewPictureButton(Panel5, "BitBtn3", QStringLiteral("ОК"),
                       QStringLiteral("Закрыти настройки периодической копии"), pictures::kOk);
  connect(ok, &QPushButton::clicked, this, &TTaskForm::BitBtn3Click);
  auto* layout = new QVBoxLayout(Panel5);
  layout->addWidget(group, 1);
  layout->addWidget(ok, 0, Qt::AlignRight);
  return Panel5;
}

// Both radio buttons share the group box as parent, which makes them exclude each other, so Input
// needs to read just one of them.
QWidget* TTaskForm::BuildMonthPanel(QWidget* parent) {
  Panel6 = NewOverlayPanel(parent, "Panel6");
  auto* group = new QGroupBox(QStringLiteral(" Резервировать: "), Panel6);
  RadioButtonFirstWeek = new QRadioButton(QStringLiteral("Первую неделю"), group);
  RadioButtonFirstWeek->setObjectName(QStringLiteral("RadioButtonFirstWeek"));
  RadioButtonFirstWeek->setToolTip(
      QStringLiteral("Создавать месячную копию в первую неделю и первый день периода"));
  RadioButtonLastWeek = new QRadioButton(QStringLiteral("Последнюю неделю"), group);
  RadioButtonLastWeek->setObjectName(QStringLiteral("RadioButtonLastWeek"));
  RadioButtonLastWeek->setToolTip(
      QStringLiteral("Создавать месячную копию в последнюю неделю и первый день периода"));
  // Gives the pair a selection from the start; afterwards Show sets one of the two for each task.
  RadioButtonFirstWeek->setChecked(true);
  auto* choices = new QVBoxLayout(group);
  choices->addWidget(RadioButtonFirstWeek);
  choices->addWidget(RadioButtonLastWeek);
  choices->addStretch(1);
  auto* ok =
      NewPictureButton(Panel6, "BitBtn4", QStringLiteral("ОК"),
                       QStringLiteral("Закрыти настройки месячного копирования"), pictures::kOk);
  connect(ok, &QPushButton::clicked, this, &TTaskForm::BitBtn4Click);
  auto* layout = new QVBoxLayout(Panel6);
  layout->addWidget(group, 1);
  layout->addWidget(ok, 0, Qt::AlignRight);
  return Panel6;
}

QWidget* TTaskForm::BuildYearPanel(QWidget* parent) {
  Panel7 = NewOverlayPanel(parent, "Panel7");
  auto* group = new QGroupBox(QStringLiteral(" Годовая копия: "), Panel7);
  ComboBoxMonth = new QComboBox(group);
  ComboBoxMonth->setObjectName(QStringLiteral("ComboBoxMonth"));
  ComboBoxMonth->setToolTip(QStringLiteral("Месяц для создания годовой копии"));
  // Nothing but the position links an entry to its month, so the items must be added in the order
  // of kMonths and not sorted.
  for (const char* month : kMonths) ComboBoxMonth->addItem(QString::fromUtf8(month));
  auto* choice = new QVBoxLayout(group);
  choice->addWidget(new QLabel(QStringLiteral("Выберите месяц"), group));
  choice->addWidget(ComboBoxMonth);
  choice->addStretch(1);
  auto* ok = NewPictureButton(Panel7, "BitBtn5", QStringLiteral("OK"),
                              QStringLiteral("Закрыти настройки годовой копии"), pictures::kOk);
  connect(ok, &QPushButton::clicked, this, &TTaskForm::BitBtn5Click);
  auto* layout = new QVBoxLayout(Panel7);
  layout->addWidget(group, 1);
  layout->addWidget(ok, 0, Qt::AlignRight);
  return Panel7;
}

// The two password fields hide what is typed. Their texts go into TaskInput separately, and the
// comparison is left to the checks made on OK.
QWidget* TTaskForm::BuildPassword(QWidget* parent) {
  auto* group = new QGroupBox(QStringLiteral(" Пароль на архив: "), parent);
  PasswordEdit1 = NewEdit(group, "PasswordEdit1", {});
  PasswordEdit2 = NewEdit(group, "PasswordEdit2", {});
  for (QLineEdit* edit : {PasswordEdit1, PasswordEdit2}) edit->setEchoMode(QLineEdit::Password);
  SealedPasswordNote =
      new QLabel(QStringLiteral("Сохранённый пароль не удалось расшифровать. Он останется прежним, "
                                "пока не введён новый."),
                 group);
  SealedPasswordNote->setObjectName(QStringLiteral("SealedPasswordNote"));
  SealedPasswordNote->setWordWrap(true);
  // Hidden until Show learns from the task whether a sealed password has to be kept.
  SealedPasswordNote->hide();
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel(QStringLiteral("Пароль:"), group), 0, 0);
  grid->addWidget(PasswordEdit1, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Повтор:"), group), 1, 0);
  grid->addWidget(PasswordEdit2, 1, 1);
  grid->addWidget(SealedPasswordNote, 2, 0, 1, 2);
  return group;
}

QWidget* TTaskForm::BuildScanPanel() {
  // The parent is the dialog and not Panel2; inside Panel2 the scan panel would be disabled
  // together with the controls it covers.
  auto* panel = NewOverlayPanel(this, "ScanDirPanel");
  ScanDirPanel = panel;
  panel->setFixedWidth(420);
  auto* title = NewBoldLabel(QStringLiteral("Сканируется каталог:"), panel);
  DirScanLabel = new QLabel(panel);
  DirScanLabel->setObjectName(QStringLiteral("DirScanLabel"));
  DirScanLabel->setWordWrap(true);
  // Reserves two lines, so the panel keeps its height when the path shown changes between one line
  // and two.
  DirScanLabel->setMinimumHeight(2 * DirScanLabel->fontMetrics().height());
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(14, 12, 14, 12);
  layout->addWidget(title);
  layout->addWidget(DirScanLabel);
  return panel;
}

// --- Opening --------------------------------------------------------------------------------

void TTaskForm::PrepareNew() {
  // Minus one stands for no row: NewPasswordProblem then skips the comparison with a stored
  // password.
  edited_row_ = -1;
  // Drops the folders of an earlier edit that were not loaded, as FormShow would otherwise start
  // loading them into the new task.
  load_.reset();
  pending_ = Pending::kNone;
  // Also removes the cancel marker an earlier use may have left in the title, which would make
  // Accepted return false.
  setWindowTitle(QStringLiteral("Добавление новой задачи"));
  Show(TaskInput{});
  ResetFolderSection();
}

// Returns false, after showing the error, when the row cannot be read. The conversion comes before
// any change, so the dialog then keeps its former state.
bool TTaskForm::PrepareEdit(int row) {
  TaskInput input;
  try {
    input = TaskInputOf(TaskView(ui_.state.TaskGrid, row));
  } catch (const Error& error) {
    ui_.dialogs.ShowError(kApplicationTitle, error.what());
    return false;
  }
  edited_row_ = row;
  pending_ = Pending::kNone;
  Show(input);
  setWindowTitle(QStringLiteral("Редактирование задачи"));
  // The folder section is cleared first, and the list is then pointed at the task's first folder
  // if that path is absolute.
  ResetFolderSection();
  if (!input.folders.empty() && platform::IsAbsolutePath(input.folders.front())) {
    DirectoryListBox1->ShowFolder(input.folders.front());
  }
  // The vectors are moved out of input, so this has to come after their last use. A filled load_
  // tells FormShow and BitBtn1Click that the folders are not in the dialog yet.
  load_ = EditedTask{std::move(input.folders), std::move(input.exceptions)};
  return true;
}

void TTaskForm::Show(const TaskInput& input) {
  Edit2->setText(Text(input.name));
  // Set one by one, because for TaskMode::kNeither both buttons have to end up unselected.
  SetSelected(RadioButtonDaily, input.mode == TaskMode::kDaily);
  SetSelected(RadioButtonWeekly, input.mode == TaskMode::kPeriodic);
  EditDaily->setText(Text(input.daily_count));
  EditWeekly->setText(Text(input.weekly_count));
  for (size_t day = 0; day < weekdays_.size(); ++day)
    weekdays_[day]->setChecked(input.weekdays[day]);
  CheckBoxMonthly->setChecked(input.monthly);
  EditMonthly->setText(Text(input.monthly_count));
  (input.last_week ? RadioButtonLastWeek : RadioButtonFirstWeek)->setChecked(true);
  CheckBoxYearly->setChecked(input.yearly);
  EditYearly->setText(Text(input.yearly_count));
  ComboBoxMonth->setCurrentIndex(input.month);
  PasswordEdit1->setText(Text(input.password));
  PasswordEdit2->setText(Text(input.password_repeat));
  // Not editable in the dialog; it is stored here so that Input can hand it back unchanged.
  keep_sealed_password_ = input.keep_sealed_password;
  SealedPasswordNote->setVisible(keep_sealed_password_);
}

// The counterpart of Show, with the folders and exceptions added from the folder section. It reads
// the controls anew at each call, so corrections made during the checks are included.
TaskInput TTaskForm::Input() const {
  TaskInput input;
  input.name = NameAsTyped();
  input.folders = folders_;
  input.exceptions = ComposeExceptions();
  // Neither button needs to be selected, and that state is passed on as kNeither instead of being
  // turned into a default.
  input.mode = RadioButtonDaily->isChecked()    ? TaskMode::kDaily
               : RadioButtonWeekly->isChecked() ? TaskMode::kPeriodic
                                                : TaskMode::kNeither;
  input.daily_count = Utf8(EditDaily->text());
  input.weekly_count = Utf8(EditWeekly->text());
  for (size_t day = 0; day < weekdays_.size(); ++day)
    input.weekdays[day] = weekdays_[day]->isChecked();
  input.monthly = CheckBoxMonthly->isChecked();
  input.monthly_count = Utf8(EditMonthly->text());
  input.last_week = RadioButtonLastWeek->isChecked();
  input.yearly = CheckBoxYearly->isChecked();
  input.yearly_count = Utf8(EditYearly->text());
  input.month = ComboBoxMonth->currentIndex();
  input.password = Utf8(PasswordEdit1->text());
  input.password_repeat = Utf8(PasswordEdit2->text());
  input.keep_sealed_password = keep_sealed_password_;
  return input;
}

void TTaskForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous event comes from the window system, for instance when a minimised window is
  // restored. Starting over then would move the focus away from where the user was working.
  if (!event->spontaneous()) FormShow();
}

void TTaskForm::FormShow() {
  Edit2->setFocus();
  // A zero timer puts the loading behind the events already queued, so showing the dialog does not
  // have to wait for the folders.
  if (load_) QTimer::singleShot(0, this, &TTaskForm::LoadEditedTask);
}

void TTaskForm::LoadEditedTask() {
  // The timer and an early OK can both lead here; whichever comes second finds nothing left to do.
  if (!load_) return;
  // Taken out and cleared before events are processed below, so that a call arriving in between
  // cannot load the same task twice.
  const EditedTask task = std::move(*load_);
  load_.reset();
  {
    // The braces end the busy state before ActOnPending, which returns without acting while the
    // counter is above 0.
    BusyScope busy(*this);
    // Lets the scan panel appear and delivers waiting clicks. OK or Отмена pressed now is recorded
    // in pending_.
    QCoreApplication::processEvents();
    // The folders go in first, since the stored exceptions are applied to the folders already
    // loaded.
    LoadTaskFolders(task.folders);
    QCoreApplication::processEvents();
    ApplyStoredExceptions(task.exceptions);
  }
  ActOnPending();
}

void TTaskForm::ActOnPending() {
  if (busy()) return;
  const Pending pending = pending_;
  // Cleared before acting, so a press is carried out once, even if the handler shows a message or
  // records a new press.
  pending_ = Pending::kNone;
  if (pending == Pending::kOk) BitBtn1Click();
  if (pending == Pending::kCancel) BitBtn2Click();
}

// --- Outcome --------------------------------------------------------------------------------

bool TTaskForm::Accepted(int result) const {
  // Both conditions are needed: the result has to be Accepted and the title must not carry the
  // cancel marker.
  return result == QDialog::Accepted && windowTitle() != QLatin1String(kCancelCaption);
}

std::string TTaskForm::NameAsTyped() const { return Utf8(Edit2->text()); }

// Writes the current state of the controls into the row the caller names, which need not be
// edited_row_. It checks nothing itself.
void TTaskForm::WriteRecord(int row) const { WriteTaskRecord(Input(), ui_.state.TaskGrid, row); }

// --- OK and Отмена ----------------------------------------------------------------------------

void TTaskForm::BitBtn1Click() {
  if (busy()) {
    // The latest press counts: a later Отмена replaces a waiting OK, and the reverse.
    pending_ = Pending::kOk;
    return;
  }
  // OK came before the timer did. Judged now, the task would lack its stored folders, so they are
  // loaded first. The press is recorded beforehand because LoadEditedTask ends in ActOnPending,
  // which calls this method again with load_ empty.
  if (load_) {
    pending_ = Pending::kOk;
    LoadEditedTask();
    return;
  }
  if (CheckOk()) accept();
}

bool TTaskForm::CheckOk() {
  // A member and not a local variable, because EditDailyExit and EditWeeklyExit clear it as well.
  accept_ = true;
  const auto refuse = [&](const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) {
      accept_ = false;
      ui_.dialogs.ShowNotice(problem);
    }
  };
  // The row number goes along with the input; it is -1 for a new task.
  refuse(NameAndFolderProblems(Input(), ui_.state.TaskGrid, edited_row_));
  // With true the handlers do not show a refused count, since ValueProblems reports it below.
  // Their questions about the monthly and yearly copies are still asked.
  EditDailyExit(true);
  EditWeeklyExit(true);
  // Input is read again because the two handlers may have filled an empty count or cleared the
  // monthly and yearly boxes.
  refuse(ValueProblems(Input()));
  // The password check is made last and only for a task that is otherwise in order.
  if (!accept_) return false;
  // The fields keep what was typed: OK again once the key's folder can be written.
  if (std::optional<std::string> problem = NewPasswordProblem(Input())) refuse({*problem});
  return accept_;
}

std::optional<std::string> TTaskForm::NewPasswordProblem(const TaskInput& input) {
  if (input.password.empty()) return std::nullopt;
  // An unchanged password of the edited row needs no new check. The row test comes first, so that
  // -1 is not used as a grid row.
  if (edited_row_ >= 0 && input.password == TaskView(ui_.state.TaskGrid, edited_row_).Password()) {
    return std::nullopt;
  }
  return PasswordVault(ui_.state.system).NewPasswordRefusal();
}

void TTaskForm::BitBtn2Click() {
  if (busy()) {
    pending_ = Pending::kCancel;
    return;
  }
  // The timer may still be waiting; with load_ empty it will find nothing to load into the closed
  // dialog.
  load_.reset();
  setWindowTitle(QLatin1String(kCancelCaption));
  // Called with its class name because reject() of this form leads back to BitBtn2Click; without
  // it the two would call each other endlessly.
  QDialog::reject();
}

// Esc and the close button of the window arrive here in Qt, so they follow the same path as
// Отмена, including the wait for a running scan.
void TTaskForm::reject() { BitBtn2Click(); }

// --- Keep counts --------------------------------------------------------------------------

void TTaskForm::FocusChanged(QWidget* old, QWidget* now) {
  // Only a move of the focus within the dialog asks, and not one to Отмена.
  if (!isVisible() || busy() || asking_ || now == nullptr || now->window() != this ||
      now == BitBtn2) {
    return;
  }
  // The argument false marks a departure from the field, for which a refused count is shown at
  // once.
  if (old == EditDaily) EditDailyExit(false);
  if (old == EditWeekly) EditWeeklyExit(false);
}

bool TTaskForm::AskKeepCountQuestion(const std::string& text) {
  // The question window takes the focus itself. The flag keeps FocusChanged from treating that as
  // another departure and asking again.
  asking_ = true;
  const bool yes = ui_.dialogs.AskYesNo("Внимание!", text);
  asking_ = false;
  return yes;
}

// A daily count below 7 cannot go together with monthly or yearly copies. With 6 and the monthly
// box on, Yes keeps the 6 and clears both boxes, while No leaves everything and returns to the
// field.
void TTaskForm::EditDailyExit(bool on_ok) {
  if (!RadioButtonDaily->isChecked()) return;
  // An empty field becomes 7, the smallest count that raises no question.
  if (EditDaily->text().isEmpty()) EditDaily->setText(QStringLiteral("7"));
  const std::string text = Utf8(EditDaily->text());
  if (const auto problem = KeepCountProblem(text, 1, kDailyCountLabel)) {
    accept_ = false;
    if (!on_ok) ui_.dialogs.ShowNotice(*problem);  // OK names every refused count itself
    return;
  }
  // std::stoi throws on text that is not a number, so it must stay behind the check by
  // KeepCountProblem.
  if (std::stoi(std::string(platform::Trim(text))) >= 7) return;
  if (!CheckBoxMonthly->isChecked() && !CheckBoxYearly->isChecked()) return;
  // Set before the question and not undone by either answer, so the OK that raised it does not
  // close the dialog. After Yes both boxes are off and the next OK gets past this point.
  accept_ = false;
  if (AskKeepCountQuestion(
          "При указанном периоде хранения ежедневной копии, механизм автоматического создания "
          "неделной, месячной и годовой копии БУДЕТ отключен! Вы уверены, что хотите "
          "продолжить?")) {
    CheckBoxMonthly->setChecked(false);
    CheckBoxYearly->setChecked(false);
  } else {
    EditDaily->setFocus();
  }
}

// Works like the daily check with other limits: 0 is an allowed count, and the question starts
// below 4.
void TTaskForm::EditWeeklyExit(bool on_ok) {
  if (!RadioButtonWeekly->isChecked()) return;
  if (EditWeekly->text().isEmpty()) EditWeekly->setText(QStringLiteral("7"));
  const std::string text = Utf8(EditWeekly->text());
  if (const auto problem = KeepCountProblem(text, 0, kWeeklyCountLabel)) {
    accept_ = false;
    if (!on_ok) ui_.dialogs.ShowNotice(*problem);
    return;
  }
  if (std::stoi(std::string(platform::Trim(text))) >= 4) return;
  if (!CheckBoxMonthly->isChecked() && !CheckBoxYearly->isChecked()) return;
  accept_ = false;
  if (AskKeepCountQuestion(
          "При указанном периоде хранения еженедельной копии, механизм автоматического создания "
          "месячной и годовой копии БУДЕТ отключен! Вы уверены, что хотите продолжить?")) {
    CheckBoxMonthly->setChecked(false);
    CheckBoxYearly->setChecked(false);
  } else {
    // No raises the count to 4, the smallest that raises no question, and leaves both boxes as
    // they were. A typed 3 is kept only after Yes.
    EditWeekly->setText(QStringLiteral("4"));
  }
}

// --- Sub-panels -----------------------------------------------------------------------------

void TTaskForm::RadioButtonDailyClick() {
  // Daily means all seven days, so choices made earlier in the week panel are overwritten.
  for (QCheckBox* day : weekdays_) day->setChecked(true);
}

void TTaskForm::SpeedButton3Click() {
  // The panel lies over this group, and disabling it keeps the covered controls out of reach of
  // the keyboard until BitBtn3Click enables them again.
  GroupBox1->setEnabled(false);
  // Opening the details already selects the weekly mode, and the daily button goes off with it.
  RadioButtonWeekly->setChecked(true);
  Panel5->show();
  Panel5->raise();
}

void TTaskForm::BitBtn3Click() {
  const bool every_day = std::all_of(weekdays_.begin(), weekdays_.end(),
                                     [](QCheckBox* day) { return day->isChecked(); });
  // Seven checked days amount to a daily copy, so the mode changes to daily and the daily count
  // applies. With fewer days the weekly mode set on opening stays.
  if (every_day) RadioButtonDaily->setChecked(true);
  GroupBox1->setEnabled(true);
  Panel5->hide();
}

void TTaskForm::SpeedButton4Click() {
  GroupBox1->setEnabled(false);
  // Opening the panel switches the monthly copy on. Closing it does not switch it off; that takes
  // the check box in the group.
  CheckBoxMonthly->setChecked(true);
  Panel6->show();
  Panel6->raise();
}

void TTaskForm::BitBtn4Click() {
  // Nothing has to be copied over: the choice stays in the radio buttons, where Input reads it.
  GroupBox1->setEnabled(true);
  Panel6->hide();
}

void TTaskForm::SpeedButton5Click() {
  GroupBox1->setEnabled(false);
  // As with the monthly copy, a look at the month already turns the yearly copy on.
  CheckBoxYearly->setChecked(true);
  Panel7->show();
  Panel7->raise();
}

void TTaskForm::BitBtn5Click() {
  // Without this the group would stay disabled after the panel is gone, and the periodicity could
  // not be changed any more.
  GroupBox1->setEnabled(true);
  Panel7->hide();
}

}  // namespace rezerv
