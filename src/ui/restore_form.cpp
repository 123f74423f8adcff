#include "ui/restore_form.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>
#include <algorithm>
#include <thread>
#include <utility>

#include "backup/archiver.h"
#include "backup/copy_finder.h"
#include "backup/restore_commands.h"
#include "core/task_record.h"
#include "core/task_view.h"
#include "platform/child_locale.h"
#include "platform/paths.h"
#include "ui/control_makers.h"
#include "ui/dialog_frame.h"
#include "ui/forms.h"
#include "ui/picture_button.h"
#include "ui/pictures.h"
#include "ui/qt_text.h"

namespace rezerv {

namespace {

constexpr int kDateWidth = 80;
constexpr int kSizeWidth = 90;
constexpr int kBorders = 4;  // the table's width less its columns' widths

// Where the archiver's console output and error log go for one run from this window, in the
// program folder; no task's files end in these names.
constexpr std::string_view kOutputName = "restore.out";
constexpr std::string_view kErrorLogName = "restore.err";

QString FolderText(const ProgramSettings& settings, CopyFolder folder) {
  return Text(SubPath(settings, folder));
}

QString RootText(const FoundCopy& copy) {
  return (copy.root == CopyRoot::kMain ? QStringLiteral("основной: ")
                                       : QStringLiteral("резервный: ")) +
         Text(copy.root_path);
}

// The archiver that runs now, and the thread that waits for it.
struct Job {
  ArchiverAction action;
  std::string copy;
  std::string destination;
  std::unique_ptr<platform::ChildProcess> child;
  std::thread waiter;
  std::optional<platform::ProcessEnd> end;  // set by the waiter before it reports
  bool terminated = false;
};

}  // namespace

struct TRestoreForm::Work {
  std::vector<FoundCopy> copies;
  unsigned search = 0;  // the number of the latest search; older results are dropped
  std::thread finder;
  std::vector<FoundCopy> found;  // what the finder found, handed over with its report
  std::unique_ptr<Job> job;
};

TRestoreForm::TRestoreForm(UiContext& ui, Forms& forms)
    : QDialog(nullptr), ui_(ui), forms_(forms), work_(std::make_unique<Work>()) {
  setObjectName(QStringLiteral("TRestoreForm"));
  setWindowTitle(QStringLiteral("Восстановление копий"));
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(640, 460);
  setMinimumSize(520, 380);

  TaskLabel = Named(new QLabel(this), "TaskLabel");
  CopyGrid =
      Named(new RowGrid(4, QAbstractItemView::SingleSelection, RowGrid::FirstColumn::kNormal, this),
            "CopyGrid");
  CopyGrid->setToolTip(QStringLiteral("Копии задачи, новые вверху"));
  CopyGrid->setHorizontalHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Папка копий"),
                                       QStringLiteral("Корень"), QStringLiteral("Размер")});
  CopyGrid->verticalHeader()->hide();
  StatusLabel = Named(new QLabel(this), "StatusLabel");
  StatusLabel->setWordWrap(true);
  ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
  ProgressBar1->setRange(0, 0);  // busy: the archiver tells no progress
  ProgressBar1->setTextVisible(false);
  ProgressBar1->hide();
  ReplaceCheck =
      Named(new QCheckBox(QStringLiteral("Заменять существующие файлы"), this), "ReplaceCheck");
  ReplaceCheck->setToolTip(
      QStringLiteral("Без этой отметки файлы, которые уже есть в выбранной папке, остаются "
                     "как есть"));
  OutcomeMemo = Named(new QPlainTextEdit(this), "OutcomeMemo");
  OutcomeMemo->setReadOnly(true);
  OutcomeMemo->setToolTip(QStringLiteral("Итог последнего восстановления или проверки"));
  OutcomeMemo->setMaximumHeight(110);

  RestoreButton =
      NewPictureButton(this, "RestoreButton", QStringLiteral("Восстановить в..."),
                       QStringLiteral("Извлечь выбранную копию в папку"), pictures::kFolder);
  TestButton =
      NewPictureButton(this, "TestButton", QStringLiteral("Проверить"),
                       QStringLiteral("Проверить архив выбранной копии"), pictures::kCheck);
  AbortButton = NewPictureButton(this, "AbortButton", QStringLiteral("Прервать"),
                                 QStringLiteral("Остановить работу архиватора"), pictures::kDelete);
  CloseButton = NewPictureButton(this, "CloseButton", QStringLiteral("Закрыть"),
                                 QStringLiteral("Закрыть окно восстановления"), pictures::kClose);
  connect(RestoreButton, &QPushButton::clicked, this, &TRestoreForm::RestoreButtonClick);
  connect(TestButton, &QPushButton::clicked, this, &TRestoreForm::TestButtonClick);
  connect(AbortButton, &QPushButton::clicked, this, &TRestoreForm::AbortButtonClick);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
  connect(CopyGrid, &QTableWidget::itemSelectionChanged, this, &TRestoreForm::UpdateButtons);
  connect(CopyGrid, &RowGrid::ColumnSpaceChanged, this, &TRestoreForm::FormResize);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(8, 8, 8, 4);
  body->addWidget(TaskLabel);
  body->addWidget(CopyGrid, 1);
  body->addWidget(ReplaceCheck);
  body->addWidget(StatusLabel);
  body->addWidget(ProgressBar1);
  body->addWidget(OutcomeMemo);
  SetDialogFrame(
      this,
      {pictures::kBackup, QStringLiteral("Восстановление копий"),
       QStringLiteral("Здесь перечислены копии задачи, найденные в папках копий обоих корней. "
                      "Выберите копию, чтобы восстановить её в папку или проверить архив.")},
      body, {RestoreButton, TestButton, AbortButton}, {CloseButton});

  BuildPasswordForm();
  UpdateButtons();
}

TRestoreForm::~TRestoreForm() {
  if (Job* job = work_->job.get(); job && job->waiter.joinable()) {
    job->child->Terminate();
    job->waiter.join();
  }
  if (work_->finder.joinable()) work_->finder.join();
}

bool TRestoreForm::Busy() const { return work_->job != nullptr; }

void TRestoreForm::BuildPasswordForm() {
  PasswordForm = new QDialog(this);
  PasswordForm->setObjectName(QStringLiteral("RestorePasswordForm"));
  PasswordForm->setWindowTitle(QStringLiteral("Пароль архива"));
  auto* question = new QLabel(
      QStringLiteral("Сохранённый пароль задачи прочитать не удалось. Введите пароль архива: "
                     "он будет использован только для этого запуска архиватора и нигде не "
                     "сохранится."),
      PasswordForm);
  question->setWordWrap(true);
  PasswordEdit = NewEdit(PasswordForm, "PasswordEdit");
  PasswordEdit->setEchoMode(QLineEdit::Password);
  auto* buttons = new QDialogButtonBox(PasswordForm);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("PasswordOk"));
  QPushButton* cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("PasswordCancel"));
  connect(buttons, &QDialogButtonBox::accepted, PasswordForm, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, PasswordForm, &QDialog::reject);
  auto* layout = new QVBoxLayout(PasswordForm);
  layout->addWidget(question);
  layout->addWidget(PasswordEdit);
  layout->addWidget(buttons);
  PasswordForm->resize(380, 150);
}

void TRestoreForm::ShowTask(int row) {
  const TaskView task(ui_.state.TaskGrid, row);
  task_name_ = task.Name();
  task_password_ = task.Password();
  TaskLabel->setText(QStringLiteral("Задача: ") + Text(task_name_));
  OutcomeMemo->clear();
  FindCopiesInBackground();
  ui_.modal.ShowModal(*this);
}

void TRestoreForm::FindCopiesInBackground() {
  Work& work = *work_;
  work.copies.clear();
  CopyGrid->clearContents();
  CopyGrid->setRowCount(0);
  StatusLabel->setText(QStringLiteral("Поиск копий..."));
  UpdateButtons();
  if (work.finder.joinable()) work.finder.join();
  const unsigned search = ++work.search;
  work.finder = std::thread([this, &work, search, settings = ui_.state.settings,
                             program_dir = ui_.state.context.ProgramDir, name = task_name_] {
    work.found = FindCopies(ui_.state.system, settings, program_dir, name);
    // The damaged archives set aside follow the copies, marked, for a look.
    for (FoundCopy& damaged : FindDamagedArchives(ui_.state.system, settings, program_dir, name))
      work.found.push_back(std::move(damaged));
    QMetaObject::invokeMethod(
        this, [this, search] { ShowCopies(search); }, Qt::QueuedConnection);
  });
}

void TRestoreForm::ShowCopies(unsigned search) {
  Work& work = *work_;
  if (search != work.search) return;  // a newer search is under way
  work.finder.join();
  work.copies = std::move(work.found);
  const ProgramSettings& settings = ui_.state.settings;
  CopyGrid->setRowCount(static_cast<int>(work.copies.size()));
  for (int row = 0; row < CopyGrid->rowCount(); ++row) {
    const FoundCopy& copy = work.copies[static_cast<size_t>(row)];
    CopyGrid->SetText(
        row, 0, Text(platform::ShownDate(copy.date_stamp) + (copy.damaged ? " (повреждена)" : "")));
    CopyGrid->SetText(row, 1, FolderText(settings, copy.folder));
    CopyGrid->SetText(row, 2, RootText(copy));
    CopyGrid->SetText(row, 3, Text(SizeText(copy.size)));
    CopyGrid->item(row, 0)->setToolTip(Text(copy.path));
  }
  const auto copies = std::count_if(work.copies.begin(), work.copies.end(),
                                    [](const FoundCopy& copy) { return !copy.damaged; });
  if (copies == 0) {
    StatusLabel->setText(QStringLiteral("Копий этой задачи в папках копий не найдено."));
  } else {
    StatusLabel->setText(QStringLiteral("Найдено копий: ") + QString::number(copies));
    CopyGrid->setCurrentCell(0, 0);  // the newest copy; damaged archives come last
  }
  FormResize();
  UpdateButtons();
  emit CopiesListed();
}

int TRestoreForm::SelectedCopy() const {
  const int row = CopyGrid->currentRow();
  if (row < 0 || row >= static_cast<int>(work_->copies.size())) return -1;
  if (!CopyGrid->selectionModel()->isRowSelected(row, {})) return -1;
  return row;
}

std::optional<std::string> TRestoreForm::RunPassword() {
  if (!IsSealedPassword(task_password_)) return task_password_;
  PasswordEdit->clear();
  PasswordEdit->setFocus();
  const bool accepted = ui_.modal.ShowModal(*PasswordForm) == QDialog::Accepted;
  std::string typed = PasswordEdit->text().toStdString();
  PasswordEdit->clear();
  if (!accepted) return std::nullopt;
  return typed;
}

void TRestoreForm::RestoreButtonClick() {
  const int copy = SelectedCopy();
  if (copy < 0 || Busy()) return;
  TSelDir& picker = forms_.sel_dir;
  picker.setWindowTitle(QStringLiteral("Выберите папку для восстановления"));
  ui_.modal.ShowModal(picker);
  if (picker.Result() == "!Cancel") return;
  const std::string destination = picker.Result();
  std::optional<std::string> password = RunPassword();
  if (!password) return;
  StartArchiver(copy,
                ExtractArguments(work_->copies[static_cast<size_t>(copy)].path, *password,
                                 ReplaceCheck->isChecked(), destination,
                                 ui_.state.context.ProgramDir + std::string(kErrorLogName)),
                destination);
}

void TRestoreForm::TestButtonClick() {
  const int copy = SelectedCopy();
  if (copy < 0 || Busy()) return;
  std::optional<std::string> password = RunPassword();
  if (!password) return;
  StartArchiver(copy,
                TestArguments(work_->copies[static_cast<size_t>(copy)].path, *password,
                              ui_.state.context.ProgramDir + std::string(kErrorLogName)),
                {});
}

void TRestoreForm::StartArchiver(int copy, std::vector<std::string> args,
                                 const std::string& destination) {
  ProgramState& state = ui_.state;
  const std::string& dir = state.context.ProgramDir;
  const bool extract = !destination.empty();
  auto job = std::make_unique<Job>();
  job->action = extract ? ArchiverAction::kExtract : ArchiverAction::kTest;
  job->copy = work_->copies[static_cast<size_t>(copy)].path;
  job->destination = destination;
  state.WriteLog(0, extract ? "Восстановление копии " + job->copy + " в папку " + destination
                            : "Проверка копии " + job->copy);
  // An error log left by an earlier run would be read as this run's.
  state.system.DeleteFile(dir + std::string(kErrorLogName));
  job->child = state.system.StartProcess(dir + std::string(platform::kArchiverName), args,
                                         platform::Utf8LocaleForChild(state.system),
                                         dir + std::string(kOutputName));
  for (std::string& arg : args) arg.assign(arg.size(), '\0');  // the password among them
  Job* started = job.get();
  work_->job = std::move(job);
  if (!started->child) {
    ArchiverEnded();
    return;
  }
  started->waiter = std::thread([this, started] {
    started->end = started->child->Wait();
    QMetaObject::invokeMethod(
        this, [this] { ArchiverEnded(); }, Qt::QueuedConnection);
  });
  StatusLabel->setText(
      extract
          ? QStringLiteral("Идёт восстановление копии ") + Text(started->copy) +
                QStringLiteral(" в папку ") + Text(destination) + QStringLiteral("...")
          : QStringLiteral("Идёт проверка копии ") + Text(started->copy) + QStringLiteral("..."));
  OutcomeMemo->clear();
  ProgressBar1->show();
  UpdateButtons();
}

void TRestoreForm::ArchiverEnded() {
  std::unique_ptr<Job> job = std::move(work_->job);
  if (job->waiter.joinable()) job->waiter.join();
  ProgramState& state = ui_.state;
  const std::string& dir = state.context.ProgramDir;
  const ArchiverOutcome outcome =
      ReadArchiverOutcome(state.system, job->end, job->terminated, dir + std::string(kOutputName),
                          dir + std::string(kErrorLogName));
  const std::vector<std::string> lines =
      OutcomeLines(outcome, job->action, job->copy, job->destination);
  QStringList shown;
  for (const std::string& line : lines) {
    state.WriteLog(1, line);
    shown << Text(line);
  }
  OutcomeMemo->setPlainText(shown.join(u'\n'));
  StatusLabel->setText(Text(lines.front()));
  ProgressBar1->hide();
  UpdateButtons();
  emit JobEnded();
}

void TRestoreForm::AbortButtonClick() {
  Job* job = work_->job.get();
  if (!job || !job->child) return;
  job->terminated = true;
  job->child->Terminate();
}

void TRestoreForm::UpdateButtons() {
  const bool busy = Busy();
  const bool chosen = SelectedCopy() >= 0;
  RestoreButton->setEnabled(!busy && chosen);
  TestButton->setEnabled(!busy && chosen);
  AbortButton->setEnabled(busy);
  CloseButton->setEnabled(!busy);
  ReplaceCheck->setEnabled(!busy);
  CopyGrid->setEnabled(!busy);
}

// While the archiver runs, the window stays: "Прервать" ends the run first.
void TRestoreForm::closeEvent(QCloseEvent* event) {
  if (Busy()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TRestoreForm::reject() {
  if (!Busy()) QDialog::reject();
}

void TRestoreForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FormResize();
}

// The date (wider for a damaged archive's mark) and the size keep their widths; the folder and
// the root share the rest 1 : 2.
void TRestoreForm::FormResize() {
  CopyGrid->resizeColumnToContents(0);
  const int date = std::max(CopyGrid->FixedColumnWidth(0, kDateWidth), CopyGrid->columnWidth(0));
  const int size = CopyGrid->FixedColumnWidth(3, kSizeWidth);
  const int rest = std::max(CopyGrid->ColumnSpace() - kBorders - date - size, 60);
  CopyGrid->setColumnWidth(0, date);
  CopyGrid->setColumnWidth(1, rest / 3);
  CopyGrid->setColumnWidth(2, rest - rest / 3);
  CopyGrid->setColumnWidth(3, size);
}

}  // namespace rezerv
