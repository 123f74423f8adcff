/*
 * Lets the user pick one of a task's copies and test it, repair it, or restore it whole, in part,
 * or by one version of a file. A finder thread lists the copies for ShowCopies, and a work queue
 * reads listings for the contents tree and the version search; both report through queued calls,
 * so widgets are touched on the window's thread. A button builds a Request, StartArchiver turns it
 * into a Job with a waiter thread, and ArchiverEnded takes both back, shows the outcome and may
 * start the Request again with another password. The presence of the Job is what makes the window
 * busy.
 */
#include "ui/restore_form.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPalette>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "backup/archive_listing.h"
#include "backup/archive_repair.h"
#include "backup/archiver.h"
#include "backup/away_copies.h"
#include "backup/content_tree.h"
#include "backup/copy_finder.h"
#include "backup/copy_for_date.h"
#include "backup/recheck_index.h"
#include "backup/restore_commands.h"
#include "backup/scratch_files.h"
#include "backup/staged_restore.h"
#include "backup/version_search.h"
#include "core/copy_folder.h"
#include "core/task_record.h"
#include "core/task_view.h"
#include "platform/child_locale.h"
#include "platform/date_time.h"
#include "platform/paths.h"
#include "ui/content_model.h"
#include "ui/control_makers.h"
#include "ui/dialog_frame.h"
#include "ui/forms.h"
#include "ui/picture_button.h"
#include "ui/pictures.h"
#include "ui/qt_text.h"
#include "ui/version_model.h"
#include "ui/version_placement.h"
#include "ui/work_queue.h"

namespace rezerv {

namespace {

constexpr int kDateWidth = 80;
constexpr int kSizeWidth = 90;
constexpr int kBorders = 4;  // the table's width less its columns' widths
// A search that finds at most this many versions is shown with the copies of each unfolded.
constexpr int kUnfoldedVersions = 50;

// The stem of the names of the archiver's console output and error log, in the program folder;
// each run gets names of its own.
constexpr std::string_view kScratchStem = "restore";

// Asked after a run whose outcome says the password was wrong, and at most once for a request:
// asked_again stops a second round.
const char* const kWrongPasswordQuestion =
    "Пароль не подошел к архиву этой копии: она могла быть сделана с прежним паролем задачи. "
    "Введите пароль архива: он будет использован только для этого запуска архиватора и нигде "
    "не сохранится.";
// Asked before a run, by RunPassword, when the task's stored password is still sealed and so
// cannot be given to the archiver.
const char* const kSealedPasswordQuestion =
    "Сохраненный пароль задачи прочитать не удалось. Введите пароль архива: он будет "
    "использован только для этого запуска архиватора и нигде не сохранится.";

QString FolderText(const ProgramSettings& settings, CopyFolder folder) {
  return Text(SubPath(settings, folder));
}

// The copies found without those of disks away and the damaged archives set aside, which follow
// them: the positions are those among all.
std::vector<FoundCopy> GoodCopies(const std::vector<FoundCopy>& found) {
  // An index into this result also serves as a row of the grid, because the copies left out come
  // after the good ones. With three good copies, one away and one damaged, the result has indexes
  // 0 to 2, the same as rows 0 to 2. Listing them in another order would make CopyDateEditChange
  // select the wrong row.
  std::vector<FoundCopy> copies;
  for (const FoundCopy& copy : found) {
    if (!copy.damaged && copy.away_disk == 0) copies.push_back(copy);
  }
  return copies;
}

// What the chosen copy's row says when its disk is not connected.
std::string AwayCopyText(const FoundCopy& copy) {
  // The same words serve as the row's tooltip and, once the row is chosen, as the text of both the
  // contents label and the status line.
  return "Копия от " + platform::ShownDate(copy.date_stamp) + " лежит на диске " +
         AwayDiskText(copy.away_disk) +
         ", который сейчас не подключен: восстановить или проверить ее нельзя. Подключите этот "
         "диск и откройте окно снова.";
}

// A copy's listing: the one kept, while the archive is as it was when it was read; else read
// anew and kept.
ListingRead CachedListing(platform::System& system, ListingCache& cache, const std::string& program,
                          const std::string& scratch_dir, const std::string& archive,
                          const std::string& password) {
  // The file's version is taken before the reading, not after. If the archive changes while it is
  // being read, the listing is kept under the older version, and a later call that sees the newer
  // one reads anew.
  const std::optional<platform::FileVersion> version = system.FileVersionOf(archive);
  if (version) {
    if (std::shared_ptr<const ArchiveListing> kept = cache.Find(archive, *version)) {
      // The outcome stays at its default here, since no archiver ran; callers look at it only when
      // the listing is null.
      ListingRead read;
      read.listing = std::move(kept);
      return read;
    }
  }
  ListingRead read = ReadCopyListing(system, program, scratch_dir, archive, password);
  // A failed reading is not kept, so the next request tries again. Without a file version there is
  // nothing to compare with later, so that listing is returned but not kept either.
  if (read.listing && version) cache.Keep(archive, *version, read.listing);
  return read;
}

// Why a copy's contents could not be read, in lines: the archiver's end and its messages.
QString ListingFailure(const ArchiverOutcome& outcome, const std::string& copy) {
  // The heading names the copy; below it come the indented lines of a test's outcome, without
  // their indent. The outcome's own unindented lines are left out, as they would speak of a test
  // the user did not ask for.
  QStringList lines = {QStringLiteral("Содержимое копии ") + Text(copy) +
                       QStringLiteral(" прочитать не удалось.")};
  for (const std::string& line : OutcomeLines(outcome, ArchiverAction::kTest, copy, {})) {
    // Two leading spaces mark a detail line: "  text" is shown as "text", while "text" is skipped.
    if (line.starts_with("  ")) lines << Text(line.substr(2));
  }
  return lines.join(u'\n');
}

// The archiver that runs now, and the thread that waits for it.
struct Job {
  // A version's run fills this as well as the placement: it is a restore into a holding folder,
  // followed by a move to the target.
  std::optional<StagedRestore> staged;        // a restore's
  std::optional<VersionPlacement> placement;  // a version's
  ScratchFiles scratch;                       // a test's output and error log
  // Null when the archiver could not be started; then no waiter exists either.
  std::unique_ptr<platform::ChildProcess> child;
  std::thread waiter;
  // Stays empty when there was no process to wait for, which the finishing functions are told as
  // such.
  std::optional<platform::ProcessEnd> end;  // set by the waiter before it reports
  // Written on the window's thread under the mutex, but also read by the waiter without it, hence
  // atomic.
  std::atomic<bool> terminated = false;
  std::string archive;      // the copy
  std::string password;     // a restore's, for the listing read before the moves; a repair's,
                            // for the test of the repaired archive; then cleared
  RestoreOutcome restored;  // a restore's outcome, set by the waiter before it reports
  std::optional<RepairPlan> repair;  // a repair's
  std::string repair_root;           // the backup root the damaged archive lies under
  RepairOutcome repaired;            // a repair's outcome, set by the waiter before it reports
  // Guards child, which a repair's waiter replaces by the test of the repaired archive, against
  // "Прервать" on the window's thread.
  std::mutex child_mutex;

  // "Прервать": the archiver that runs now is ended, and nothing is started after it.
  void Terminate() {
    // The flag and the child are handled under one lock. The waiter swaps in the test of a
    // repaired archive under the same lock and then looks at the flag, so either this call ends
    // the new child or the waiter does; without the lock the test could slip through and run on.
    const std::lock_guard lock(child_mutex);
    terminated = true;
    if (child) child->Terminate();
  }
};

}  // namespace

// What the workers hand over to the window's thread.
struct TRestoreForm::ContentRead {
  // One of the two is filled: the tree when the listing was read, otherwise the text for the
  // contents label.
  std::unique_ptr<ContentTree> tree;
  QString failure;
};
struct TRestoreForm::VersionsFound {
  // Filled on the queue's thread and moved into the version model by ShowVersions.
  std::vector<FileVersionFound> versions;
  int unreadable = 0;  // copies whose listing could not be read
};

// Everything a run is started from, apart from the password. It outlives the Job, so that after a
// wrong password the same request can be started again without asking for the folder a second
// time.
struct TRestoreForm::Request {
  enum class Kind { kTest, kRestore, kVersion, kRepair };
  Kind kind = Kind::kTest;
  FoundCopy copy;
  std::string destination;          // a restore's folder; a version's target folder
  std::vector<std::string> chosen;  // a restore's chosen entries (none: the whole copy)
  std::shared_ptr<const ArchiveListing> listing;  // the copy's, when it was read
  std::string version_path;                       // a version's stored path
  std::string version_name;                       // the name it gets in its target folder
  bool asked_again = false;                       // the password was asked for after a wrong one
};

struct TRestoreForm::Work {
  std::vector<FoundCopy> copies;
  // A plain number is enough: the finder carries its own copy of it, and the comparison is made in
  // ShowCopies on the window's thread.
  unsigned search = 0;  // the number of the latest search for copies; older results are dropped
  std::thread finder;
  std::vector<ScheduleRecord> records;  // the schedule's, read for the finder before it starts
  // Not guarded by a lock: the finder writes it, and the window's thread takes it only after
  // joining the finder.
  std::vector<FoundCopy> found;         // what the finder found, handed over with its report
  std::vector<RootDisk> roots;          // the disks in place, handed over likewise
  // Reached from the queue's thread, for contents and searches, and from a restore's waiter, which
  // needs the stored owners.
  ListingCache listings;                // the listings read, for the window's life
  // The numbers of the latest reading of a copy's contents and of the latest search across the
  // copies: a worker's job that is no longer the latest ends at once, and its result is dropped.
  std::atomic<unsigned> reading{0};
  std::atomic<unsigned> versions_search{0};
  // Set together with the job in StartArchiver and taken together with it in ArchiverEnded.
  std::unique_ptr<Request> request;  // the run under way
  std::unique_ptr<Job> job;
  bool choosing_by_date = false;  // the date chooser selects a copy: it keeps its own day
  WorkQueue queue;                // last: its thread ends before the rest goes
};

TRestoreForm::TRestoreForm(UiContext& ui, Forms& forms)
    : QDialog(nullptr), ui_(ui), forms_(forms), work_(std::make_unique<Work>()) {
  setObjectName(QStringLiteral("TRestoreForm"));
  setWindowTitle(QStringLiteral("Восстановление копий"));
  // Closing this window must not end the program, even if no other window is open at that moment.
  setAttribute(Qt::WA_QuitOnClose, false);
  // Qt holds back the resize event of a hidden window until it is shown. By then CopyGrid, which
  // FormResize uses, has been made.
  resize(800, 700);
  setMinimumSize(660, 580);

  TaskLabel = Named(new QLabel(this), "TaskLabel");
  DiskLabel = Named(new QLabel(this), "DiskLabel");
  DiskLabel->setWordWrap(true);
  DiskLabel->setToolTip(
      QStringLiteral("Диск в корне копий (файл .rezerv-disk). Копии дисков, которые сейчас не "
                     "подключены, показаны серым по записям плана операций"));
  auto* date_label = new QLabel(QStringLiteral("Копия на дату:"), this);
  CopyDateEdit = Named(new QDateEdit(this), "CopyDateEdit");
  CopyDateEdit->setCalendarPopup(true);
  CopyDateEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  CopyDateEdit->setToolTip(QStringLiteral("Выбрать самую новую копию не новее этого дня"));
  date_label->setBuddy(CopyDateEdit);
  // The signal also comes when the code sets the date, so ShowTask and CopyGridSelectionChange
  // block it around their own changes.
  connect(CopyDateEdit, &QDateEdit::dateChanged, this, &TRestoreForm::CopyDateEditChange);

  CopyGrid =
      Named(new RowGrid(4, QAbstractItemView::SingleSelection, RowGrid::FirstColumn::kNormal, this),
            "CopyGrid");
  CopyGrid->setToolTip(QStringLiteral("Копии задачи, новые вверху"));
  CopyGrid->setHorizontalHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Каталог копий"),
                                       QStringLiteral("Корень"), QStringLiteral("Размер")});
  CopyGrid->verticalHeader()->hide();
  RestorePages = Named(new QTabWidget(this), "RestorePages");
  // Both pages connect signals that lead to UpdateButtons, which touches buttons made further
  // down. Nothing may fill the models before the constructor has reached its end.
  RestorePages->addTab(BuildContentPage(), QStringLiteral("Содержимое копии"));
  RestorePages->addTab(BuildSearchPage(), QStringLiteral("Поиск файла по копиям"));
  StatusLabel = Named(new QLabel(this), "StatusLabel");
  StatusLabel->setWordWrap(true);
  ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
  ProgressBar1->setRange(0, 0);  // busy: the archiver tells no progress
  ProgressBar1->setTextVisible(false);
  ProgressBar1->hide();
  ReplaceCheck =
      Named(new QCheckBox(QStringLiteral("Заменять существующие файлы"), this), "ReplaceCheck");
  ReplaceCheck->setToolTip(
      QStringLiteral("Без этой отметки файлы, которые уже есть в выбранном каталоге, остаются "
                     "как есть"));
  OutcomeMemo = Named(new QPlainTextEdit(this), "OutcomeMemo");
  OutcomeMemo->setReadOnly(true);
  OutcomeMemo->setToolTip(QStringLiteral("Итог последнего восстановления или проверки"));
  OutcomeMemo->setMaximumHeight(80);

  RestoreButton =
      NewPictureButton(this, "RestoreButton", QStringLiteral("Восстановить в..."),
                       QStringLiteral("Извлечь выбранную копию в каталог"), pictures::kFolder);
  TestButton =
      NewPictureButton(this, "TestButton", QStringLiteral("Проверить"),
                       QStringLiteral("Проверить архив выбранной копии"), pictures::kCheck);
  // Made without a tooltip, because the right one depends on the selected copy; UpdateButtons sets
  // it.
  RepairButton = NewPictureButton(this, "RepairButton", QStringLiteral("Восстановить архив"),
                                  QString(), pictures::kCheck);
  AbortButton = NewPictureButton(this, "AbortButton", QStringLiteral("Прервать"),
                                 QStringLiteral("Остановить работу архиватора"), pictures::kDelete);
  CloseButton = NewPictureButton(this, "CloseButton", QStringLiteral("Закрыть"),
                                 QStringLiteral("Закрыть окно восстановления"), pictures::kClose);
  connect(RestoreButton, &QPushButton::clicked, this, &TRestoreForm::RestoreButtonClick);
  connect(TestButton, &QPushButton::clicked, this, &TRestoreForm::TestButtonClick);
  connect(RepairButton, &QPushButton::clicked, this, &TRestoreForm::RepairButtonClick);
  connect(AbortButton, &QPushButton::clicked, this, &TRestoreForm::AbortButtonClick);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
  connect(CopyGrid, &QTableWidget::itemSelectionChanged, this,
          &TRestoreForm::CopyGridSelectionChange);
  // The grid reports a change of its usable width by itself, for instance without a resize of the
  // window, and the columns are shared out again.
  connect(CopyGrid, &RowGrid::ColumnSpaceChanged, this, &TRestoreForm::FormResize);

  auto* top = new QHBoxLayout;
  top->addWidget(TaskLabel, 1);
  top->addWidget(date_label);
  top->addWidget(CopyDateEdit);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(8, 8, 8, 4);
  body->addLayout(top);
  body->addWidget(DiskLabel);
  body->addWidget(CopyGrid, 3);
  body->addWidget(RestorePages, 5);
  body->addWidget(ReplaceCheck);
  body->addWidget(StatusLabel);
  body->addWidget(ProgressBar1);
  body->addWidget(OutcomeMemo);
  SetDialogFrame(
      this,
      {pictures::kBackup, QStringLiteral("Восстановление копий"),
       QStringLiteral("Здесь перечислены копии задачи, найденные в каталогах копий обоих корней, "
                      "и серым - копии на дисках, которые сейчас не подключены. Выберите копию, "
                      "чтобы восстановить ее в каталог или проверить архив.")},
      body, {RestoreButton, TestButton, RepairButton, AbortButton}, {CloseButton});

  BuildPasswordForm();
  // Comes last, as it needs the buttons, both models and both views. With no copy selected yet it
  // leaves the restoring buttons disabled.
  UpdateButtons();
}

// Threads must be joined here: destroying a std::thread that is still joinable ends the program.
// The queue needs no step of its own, since it is the last member of Work and goes first.
TRestoreForm::~TRestoreForm() {
  if (Job* job = work_->job.get(); job && job->waiter.joinable()) {
    // The archiver is ended first, otherwise the join would last as long as the archiver's work.
    // The waiter still finishes the run, including the removal of a staging folder.
    job->Terminate();
    job->waiter.join();
  }
  // The finder has no way to be interrupted, so closing the program may wait for a search to end.
  // A report it has already posted is dropped by Qt together with this object.
  if (work_->finder.joinable()) work_->finder.join();
}

QWidget* TRestoreForm::BuildContentPage() {
  auto* page = new QWidget(this);
  ContentLabel = Named(new QLabel(page), "ContentLabel");
  ContentLabel->setWordWrap(true);
  content_model_ = new ContentModel(this);
  ContentView = Named(new QTreeView(page), "ContentView");
  ContentView->setModel(content_model_);
  // Spares the view from measuring each row, which matters for a copy with very many files.
  ContentView->setUniformRowHeights(true);
  ContentView->setToolTip(QStringLiteral("Отметьте файлы и каталоги, которые нужно восстановить"));
  ContentView->header()->setStretchLastSection(false);
  ContentView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  ContentView->setColumnWidth(1, 100);
  ContentView->setColumnWidth(2, 140);
  RestoreCheckedButton = NewPictureButton(
      page, "RestoreCheckedButton", QStringLiteral("Восстановить отмеченные в..."),
      QStringLiteral("Извлечь отмеченные файлы и каталоги выбранной копии в каталог"),
      pictures::kFolder);
  connect(RestoreCheckedButton, &QPushButton::clicked, this,
          &TRestoreForm::RestoreCheckedButtonClick);
  // A change of ticks replaces the entry count that ShowContent put in the label with the number
  // of ticked files. Without a tree the number is 0.
  connect(content_model_, &ContentModel::TicksChanged, this, [this] {
    const ContentTree* tree = content_model_->tree();
    ContentLabel->setText(QStringLiteral("Отмечено файлов: ") +
                          QString::number(tree ? tree->TickedFiles() : 0));
    UpdateButtons();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(RestoreCheckedButton);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(ContentLabel);
  layout->addWidget(ContentView, 1);
  layout->addLayout(buttons);
  return page;
}

QWidget* TRestoreForm::BuildSearchPage() {
  auto* page = new QWidget(this);
  auto* label = new QLabel(QStringLiteral("Имя файла или маска:"), page);
  SearchEdit =
      NewEdit(page, "SearchEdit",
              QStringLiteral("Часть имени файла или маска с * и ?, например: отчет*.docx"));
  label->setBuddy(SearchEdit);
  SearchButton = NewPictureButton(page, "SearchButton", QStringLiteral("Найти"),
                                  QStringLiteral("Найти все версии файла во всех копиях задачи"),
                                  pictures::kCheck);
  connect(SearchButton, &QPushButton::clicked, this, &TRestoreForm::SearchButtonClick);
  // Enter in the edit does the same as the button.
  connect(SearchEdit, &QLineEdit::returnPressed, this, &TRestoreForm::SearchButtonClick);
  SearchLabel = Named(new QLabel(page), "SearchLabel");
  SearchLabel->setWordWrap(true);
  version_model_ = new VersionModel(ui_.state.settings, this);
  VersionView = Named(new QTreeView(page), "VersionView");
  VersionView->setModel(version_model_);
  VersionView->setUniformRowHeights(true);
  VersionView->setToolTip(
      QStringLiteral("Версии найденных файлов; под каждой перечислены копии, в которых она есть"));
  VersionView->header()->setStretchLastSection(false);
  VersionView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  VersionView->setColumnWidth(1, 70);
  VersionView->setColumnWidth(2, 140);
  VersionView->setColumnWidth(3, 100);
  VersionView->setColumnWidth(4, 190);
  VersionToButton = NewPictureButton(
      page, "VersionToButton", QStringLiteral("Восстановить версию в..."),
      QStringLiteral("Извлечь выбранную версию файла в каталог"), pictures::kFolder);
  VersionBesideButton = NewPictureButton(
      page, "VersionBesideButton", QStringLiteral("Рядом с оригиналом"),
      QStringLiteral("Извлечь выбранную версию в каталог исходного файла, с датой копии в имени"),
      pictures::kFolder);
  connect(VersionToButton, &QPushButton::clicked, this, &TRestoreForm::VersionToButtonClick);
  connect(VersionBesideButton, &QPushButton::clicked, this,
          &TRestoreForm::VersionBesideButtonClick);
  // Must follow setModel, which gives the view a new selection model; a connection made earlier
  // would be to the old one and would stay silent.
  connect(VersionView->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TRestoreForm::UpdateButtons);

  auto* search = new QHBoxLayout;
  search->addWidget(label);
  search->addWidget(SearchEdit, 1);
  search->addWidget(SearchButton);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(VersionToButton);
  buttons->addWidget(VersionBesideButton);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(search);
  layout->addWidget(SearchLabel);
  layout->addWidget(VersionView, 1);
  layout->addLayout(buttons);
  return page;
}

// True from the moment StartArchiver stores the job until ArchiverEnded takes it. Both happen on
// the window's thread, so a check there needs no lock.
bool TRestoreForm::Busy() const { return work_->job != nullptr; }

// Built once and used again for both questions: AskPassword sets the text and empties the edit
// each time.
void TRestoreForm::BuildPasswordForm() {
  PasswordForm = new QDialog(this);
  PasswordForm->setObjectName(QStringLiteral("RestorePasswordForm"));
  PasswordForm->setWindowTitle(QStringLiteral("Пароль архива"));
  PasswordQuestion = Named(new QLabel(PasswordForm), "PasswordQuestion");
  PasswordQuestion->setWordWrap(true);
  PasswordEdit = NewEdit(PasswordForm, "PasswordEdit");
  PasswordEdit->setEchoMode(QLineEdit::Password);
  auto* buttons = new QDialogButtonBox(PasswordForm);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("PasswordOk"));
  QPushButton* cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("PasswordCancel"));
  // The result codes of accept and reject are what AskPassword tells a typed password from a
  // refusal by.
  connect(buttons, &QDialogButtonBox::accepted, PasswordForm, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, PasswordForm, &QDialog::reject);
  auto* layout = new QVBoxLayout(PasswordForm);
  layout->addWidget(PasswordQuestion);
  layout->addWidget(PasswordEdit);
  layout->addWidget(buttons);
  PasswordForm->resize(400, 160);
}

// Shows the window for one row of the task grid and returns after it is closed. The window is used
// again for other tasks, so what the previous one left in the labels and the search page is
// cleared first.
void TRestoreForm::ShowTask(int row) {
  const TaskView task(ui_.state.TaskGrid, row);
  // The name and password are kept as members, so the later steps do not go back to the grid's
  // row.
  task_name_ = task.Name();
  task_password_ = task.Password();
  TaskLabel->setText(QStringLiteral("Задача: ") + Text(task_name_));
  OutcomeMemo->clear();
  SearchEdit->clear();
  SearchLabel->clear();
  version_model_->SetVersions({});
  const platform::DateTime today = ui_.state.system.Now();
  {
    // Without the blocker the new date would run CopyDateEditChange and select among the copies
    // still listed from before.
    const QSignalBlocker quiet(CopyDateEdit);
    CopyDateEdit->setDate(QDate(today.year, today.month, today.day));
  }
  // Started before the modal loop, which does not return until the window closes; the finder's
  // report arrives within that loop.
  FindCopiesInBackground();
  ui_.modal.ShowModal(*this);
}

// Empties the list and starts a new search. Used when the window opens and after a repair, when
// the repaired archive has changed its place in the list.
void TRestoreForm::FindCopiesInBackground() {
  Work& work = *work_;
  // Emptied before the grid: a selection change caused by removing rows then finds no copy behind
  // a row, and SelectedCopy gives -1.
  work.copies.clear();
  CopyGrid->clearContents();
  CopyGrid->setRowCount(0);
  StatusLabel->setText(QStringLiteral("Поиск копий..."));
  UpdateButtons();
  // An earlier finder still writes work.found and work.roots, so it must end before another
  // starts. Assigning to a std::thread that is still joinable would also end the program.
  if (work.finder.joinable()) work.finder.join();
  // A report the earlier finder has already posted still arrives, but with the older number. If
  // search 1 is followed by search 2, ShowCopies(1) returns without joining the finder of search
  // 2.
  const unsigned search = ++work.search;
  // The grid is read here, on the window's thread, so the finder works with a plain copy of the
  // records.
  work.records = ui_.state.RenameGrid.Records();
  // Settings, folder and task name are captured by value, so a change made meanwhile does not
  // reach the running search.
  work.finder = std::thread([this, &work, search, settings = ui_.state.settings,
                             program_dir = ui_.state.context.ProgramDir, name = task_name_] {
    platform::System& system = ui_.state.system;
    // The good copies must come first in the list: the row of the newest one and the rows chosen
    // by date both count on it.
    work.found = FindCopies(system, settings, program_dir, name);
    // The copies of the disks away follow, greyed, then the damaged archives set aside, marked,
    // for a look.
    work.roots = RootDisksInPlace(system, settings, program_dir);
    // The records tell of copies made; the roots in place tell which of the disks are here, so
    // this step needs the line above to have run.
    for (FoundCopy& away : AwayCopies(work.records, name, work.roots))
      work.found.push_back(std::move(away));
    for (FoundCopy& damaged : FindDamagedArchives(system, settings, program_dir, name))
      work.found.push_back(std::move(damaged));
    // The finder's last step. The call is queued, so ShowCopies runs on the window's thread, after
    // everything the finder had to hand over is written.
    QMetaObject::invokeMethod(
        this, [this, search] { ShowCopies(search); }, Qt::QueuedConnection);
  });
}

// Takes over what the finder found, fills the grid and selects the newest good copy, which in turn
// starts the reading of its contents.
void TRestoreForm::ShowCopies(unsigned search) {
  Work& work = *work_;
  if (search != work.search) return;  // a newer search is under way
  // Does not hold the window up, as the finder posts its report as its last step. The join also
  // makes its writes to found and roots visible here.
  work.finder.join();
  work.copies = std::move(work.found);
  QStringList disks;
  for (const std::string& line : RootDiskLines(work.roots)) disks << Text(line);
  DiskLabel->setText(disks.join(QStringLiteral("; ")));
  const ProgramSettings& settings = ui_.state.settings;
  // Blocking the grid also silences ColumnSpaceChanged, which is why FormResize is called by hand
  // below, like the selection handler.
  const QSignalBlocker quiet(CopyGrid);  // the selection is taken up once, below
  CopyGrid->setRowCount(static_cast<int>(work.copies.size()));
  const QColor greyed = palette().color(QPalette::Disabled, QPalette::Text);
  size_t away = 0;
  for (int row = 0; row < CopyGrid->rowCount(); ++row) {
    const FoundCopy& copy = work.copies[static_cast<size_t>(row)];
    CopyGrid->SetText(row, 1, FolderText(settings, copy.folder));
    if (copy.away_disk != 0) {
      ++away;
      CopyGrid->SetText(row, 0, Text(platform::ShownDate(copy.date_stamp) + " (нет на диске)"));
      CopyGrid->SetText(row, 2, Text("не подключен: " + AwayDiskText(copy.away_disk)));
      CopyGrid->SetText(row, 3, QStringLiteral("-"));
      // The four cells are filled before this loop, because item() gives null for a cell that has
      // no item yet.
      for (int column = 0; column < CopyGrid->columnCount(); ++column) {
        CopyGrid->item(row, column)->setForeground(greyed);
      }
      // The reason why the copy cannot be used takes the place of the path, which the other rows
      // show here.
      CopyGrid->item(row, 0)->setToolTip(Text(AwayCopyText(copy)));
      continue;
    }
    CopyGrid->SetText(
        row, 0, Text(platform::ShownDate(copy.date_stamp) + (copy.damaged ? " (повреждена)" : "")));
    CopyGrid->SetText(row, 2, CopyRootText(copy));
    CopyGrid->SetText(row, 3, Text(SizeText(copy.size)));
    CopyGrid->item(row, 0)->setToolTip(Text(copy.path));
  }
  // Counted without copies away and damaged archives, so the status can say that no copies were
  // found while the grid still has rows. With none in place and two away, it gives the first
  // sentence and then adds the 2.
  const std::vector<FoundCopy> copies = GoodCopies(work.copies);
  QString status = copies.empty()
                       ? QStringLiteral("Копий этой задачи в каталогах копий не найдено.")
                       : QStringLiteral("Найдено копий: ") + QString::number(copies.size());
  if (away > 0) {
    status += QStringLiteral("; на дисках, которые сейчас не подключены: ") + QString::number(away);
  }
  StatusLabel->setText(status);
  // The newest copy; those of disks away and the damaged archives come last.
  if (!copies.empty()) CopyGrid->setCurrentCell(0, 0);
  FormResize();
  // Called even when nothing was selected: it then clears the contents tree and asks the user to
  // choose a copy.
  CopyGridSelectionChange();
  emit CopiesListed();
}

// The index in work_->copies of the selected row, or -1. Callers use the index without a further
// check, so the range check must stay here.
int TRestoreForm::SelectedCopy() const {
  const int row = CopyGrid->currentRow();
  if (row < 0 || row >= static_cast<int>(work_->copies.size())) return -1;
  // The current cell outlives the selection: after clearSelection, as when no copy is old enough
  // for the date, currentRow still gives the former row. Without this check that copy would still
  // count as chosen.
  if (!CopyGrid->selectionModel()->isRowSelected(row, {})) return -1;
  return row;
}

// Moves the date to the selected copy's day, starts reading its contents and sets the buttons.
void TRestoreForm::CopyGridSelectionChange() {
  const int copy = SelectedCopy();
  // When the date chooser made the selection, the date stays as the user set it. With copies of
  // the 10th and the 14th and the 12th asked for, the copy of the 10th is selected and the chooser
  // keeps showing the 12th.
  if (copy >= 0 && !work_->choosing_by_date) {
    const std::string& stamp = work_->copies[static_cast<size_t>(copy)].date_stamp;
    // Setting the date unblocked would run CopyDateEditChange, which could move the selection away
    // from the row just clicked, for instance from a damaged archive to a good copy.
    const QSignalBlocker quiet(CopyDateEdit);
    CopyDateEdit->setDate(QDate::fromString(Text(stamp), QStringLiteral("yyyyMMdd")));
  }
  ReadContentInBackground();
  // After the reading has been started, as that removes the former copy's tree, on which the
  // repair and ticked-files buttons depend.
  UpdateButtons();
}

// Selects the copy CopyForDate finds for the chosen day, or clears the selection and says that
// there is none. Copies away and damaged archives do not take part.
void TRestoreForm::CopyDateEditChange() {
  Work& work = *work_;
  // Empty also while a search runs; the status line then keeps telling of the search.
  if (work.copies.empty()) return;
  const std::string stamp = CopyDateEdit->date().toString(QStringLiteral("yyyyMMdd")).toStdString();
  const std::optional<size_t> copy = CopyForDate(GoodCopies(work.copies), stamp);
  // The grid signals a changed selection from within the calls below, so the flag has to be set
  // before them and cleared after.
  work.choosing_by_date = true;
  if (copy) {
    // An index among the good copies is used as a row; GoodCopies explains why the two agree.
    CopyGrid->setCurrentCell(static_cast<int>(*copy), 0);
    StatusLabel->setText(QStringLiteral("Копия на ") + CopyDateEdit->text() +
                         QStringLiteral(": от ") +
                         Text(platform::ShownDate(work.copies[*copy].date_stamp)));
  } else {
    CopyGrid->clearSelection();
    StatusLabel->setText(QStringLiteral("Копий не новее ") + CopyDateEdit->text() +
                         QStringLiteral(" нет."));
  }
  work.choosing_by_date = false;
}

// Clears the tree at once and has the queue read the selected copy's listing. While the tree is
// missing, the buttons that depend on it stay off, so a tree that is present belongs to the
// selected copy.
void TRestoreForm::ReadContentInBackground() {
  Work& work = *work_;
  // Raised even when no copy is selected, so that a reading under way for the former one is
  // dropped. After quick moves over three rows, readings 1 and 2 find the number at 3 and end or
  // are ignored.
  const unsigned reading = ++work.reading;
  const int copy = SelectedCopy();
  content_model_->SetTree(nullptr);
  if (copy < 0) {
    ContentLabel->setText(QStringLiteral("Выберите копию, чтобы увидеть ее содержимое."));
    return;
  }
  // No archive can be read for this copy, so the reason is shown in place of its contents, and
  // ContentShown tells that the answer is already there.
  if (const FoundCopy& chosen = work.copies[static_cast<size_t>(copy)]; chosen.away_disk != 0) {
    ContentLabel->setText(Text(AwayCopyText(chosen)));
    StatusLabel->setText(Text(AwayCopyText(chosen)));
    emit ContentShown();
    return;
  }
  ContentLabel->setText(QStringLiteral("Чтение содержимого копии..."));
  // The listing needs no password (the names are stored in the clear); a readable stored one
  // is given all the same.
  const std::string password = IsSealedPassword(task_password_) ? "" : task_password_;
  const std::string& dir = ui_.state.context.ProgramDir;
  // The path, password and folder are copied into the job, since the list of copies may be
  // replaced before the queue gets to it.
  work.queue.Post([this, &work, reading, archive = work.copies[static_cast<size_t>(copy)].path,
                   password, dir] {
    // Checked before the archiver is started, so copies passed over quickly cost no reading.
    if (reading != work.reading) return;
    platform::System& system = ui_.state.system;
    const ListingRead read = CachedListing(
        system, work.listings, dir + std::string(platform::kArchiverName), dir, archive, password);
    // ContentRead cannot be copied because it owns its tree, so the queued call carries it by
    // shared pointer.
    auto shown = std::make_shared<ContentRead>();
    if (read.listing) {
      shown->tree = std::make_unique<ContentTree>(read.listing);
    } else {
      shown->failure = ListingFailure(read.outcome, archive);
    }
    QMetaObject::invokeMethod(
        this, [this, reading, shown] { ShowContent(reading, *shown); }, Qt::QueuedConnection);
  });
}

void TRestoreForm::ShowContent(unsigned reading, ContentRead& read) {
  // The second check, on the window's thread: the selection may have changed after the worker made
  // its own.
  if (reading != work_->reading) return;  // another copy was chosen meanwhile
  if (read.tree) {
    // Counted before the tree is moved into the model, after which read.tree is empty.
    const size_t entries = read.tree->listing()->entries.size();
    content_model_->SetTree(std::move(read.tree));
    ContentLabel->setText(QStringLiteral("Файлов и каталогов в копии: ") +
                          QString::number(entries) +
                          QStringLiteral(". Отметьте те, что нужно восстановить."));
  } else {
    ContentLabel->setText(read.failure);
  }
  // Now that the tree is in, a damaged archive with a recovery record can be offered for repair.
  UpdateButtons();
  emit ContentShown();
}

// Looks for the pattern in the listings of the good copies, on the queue's thread; ShowVersions
// shows the result.
void TRestoreForm::SearchButtonClick() {
  Work& work = *work_;
  const std::string pattern = SearchEdit->text().trimmed().toStdString();
  // Raised before the pattern is checked, so even an empty one stops the search that is running.
  const unsigned search = ++work.versions_search;
  version_model_->SetVersions({});
  if (pattern.empty()) {
    SearchLabel->setText(QStringLiteral("Введите часть имени файла или маску."));
    // SearchEnded is sent on the early exits too, so whoever waits for it also gets an end for a
    // search that never started.
    emit SearchEnded();
    return;
  }
  const std::vector<FoundCopy> copies = GoodCopies(work.copies);
  if (copies.empty()) {
    SearchLabel->setText(QStringLiteral("Копий этой задачи нет: искать негде."));
    emit SearchEnded();
    return;
  }
  SearchLabel->setText(QStringLiteral("Поиск в копиях..."));
  const std::string password = IsSealedPassword(task_password_) ? "" : task_password_;
  const std::string& dir = ui_.state.context.ProgramDir;
  // Works on its own copy of the list. Listings already read come from the cache, so a repeated
  // search mostly spends its time on archives that are new or have changed.
  work.queue.Post([this, &work, search, copies, pattern, password, dir] {
    if (search != work.versions_search) return;
    platform::System& system = ui_.state.system;
    auto found = std::make_shared<VersionsFound>();
    std::vector<CopyListing> listings;
    listings.reserve(copies.size());
    for (const FoundCopy& copy : copies) {
      // Checked again for each copy: reading many archives can take long, and a newer search waits
      // in the same queue until this job returns.
      if (search != work.versions_search) return;
      ListingRead read =
          CachedListing(system, work.listings, dir + std::string(platform::kArchiverName), dir,
                        copy.path, password);
      // A copy that cannot be read does not stop the search: it goes in with a null listing and is
      // counted for the message.
      if (!read.listing) ++found->unreadable;
      listings.push_back({copy, std::move(read.listing)});
    }
    found->versions = SearchVersions(listings, pattern);
    QMetaObject::invokeMethod(
        this, [this, search, found] { ShowVersions(search, *found); }, Qt::QueuedConnection);
  });
}

void TRestoreForm::ShowVersions(unsigned search, VersionsFound& found) {
  if (search != work_->versions_search) return;  // a newer search is under way
  // Taken before the move below, which leaves the vector without its versions.
  const size_t versions = found.versions.size();
  version_model_->SetVersions(std::move(found.versions));
  // With 50 versions the copies are unfolded; with 51 they stay folded and the user opens the ones
  // needed.
  if (versions <= static_cast<size_t>(kUnfoldedVersions)) VersionView->expandAll();
  QString text = versions == 0 ? QStringLiteral("Ничего не найдено.")
                               : QStringLiteral("Найдено версий: ") + QString::number(versions);
  // Added even when nothing was found, since the file may be in one of the copies that could not
  // be read.
  if (found.unreadable > 0) {
    text += QStringLiteral(" Не удалось прочитать копий: ") + QString::number(found.unreadable);
  }
  SearchLabel->setText(text);
  UpdateButtons();
  emit SearchEnded();
}

// Returns what was typed, or nothing when the user refused. An empty password confirmed with OK is
// a valid answer and differs from a refusal.
std::optional<std::string> TRestoreForm::AskPassword(const QString& question) {
  PasswordQuestion->setText(question);
  PasswordEdit->clear();
  PasswordEdit->setFocus();
  const bool accepted = ui_.modal.ShowModal(*PasswordForm) == QDialog::Accepted;
  std::string typed = PasswordEdit->text().toStdString();
  // The edit lives as long as the window, so the password is removed from it on both outcomes,
  // before the result is looked at.
  PasswordEdit->clear();
  if (!accepted) return std::nullopt;
  return typed;
}

// The password for one run: the stored one, or the one typed if the stored one is sealed. A typed
// one is not put into task_password_, so the next run asks again. No value means the run is given
// up.
std::optional<std::string> TRestoreForm::RunPassword() {
  if (!IsSealedPassword(task_password_)) return task_password_;
  return AskPassword(QString::fromUtf8(kSealedPasswordQuestion));
}

std::optional<std::string> TRestoreForm::PickDestination() {
  TSelDir& picker = forms_.sel_dir;
  picker.setWindowTitle(QStringLiteral("Выберите каталог для восстановления"));
  picker.SetHeading(QStringLiteral("Выберите каталог для восстановления копии"));
  ui_.modal.ShowModal(picker);
  // The picker reports a refusal by this text instead of a path.
  if (picker.Result() == "!Cancel") return std::nullopt;
  return picker.Result();
}

void TRestoreForm::RestoreButtonClick() {
  const int copy = SelectedCopy();
  if (copy < 0 || Busy()) return;
  RestoreCopy(copy, nullptr);
}

// The conditions repeat those of UpdateButtons, so a click that comes after the state has changed
// starts nothing.
void TRestoreForm::RestoreCheckedButtonClick() {
  const int copy = SelectedCopy();
  const ContentTree* tree = content_model_->tree();
  if (copy < 0 || Busy() || !tree || !tree->AnyTicked()) return;
  RestoreCopy(copy, tree);
}

// Restores the whole copy when ticked is null, otherwise its ticked entries. Refusing either the
// folder or the password ends it before anything is created.
void TRestoreForm::RestoreCopy(int copy, const ContentTree* ticked) {
  std::optional<std::string> destination = PickDestination();
  if (!destination) return;
  std::optional<std::string> password = RunPassword();
  if (!password) return;
  auto request = std::make_unique<Request>();
  request->kind = Request::Kind::kRestore;
  // Copied by value: the run may last long and be repeated, and the request must not depend on the
  // list in the window.
  request->copy = work_->copies[static_cast<size_t>(copy)];
  request->destination = *destination;
  // The tree already has the listing, so handing it over spares the waiter from reading it for the
  // stored owners.
  if (ticked) {
    request->chosen = ticked->TickedPaths();
    request->listing = ticked->listing();
  }
  StartArchiver(std::move(request), *password);
}

void TRestoreForm::TestButtonClick() {
  const int copy = SelectedCopy();
  if (copy < 0 || Busy()) return;
  RunOnCopy(copy, false);
}

void TRestoreForm::RepairButtonClick() {
  const int copy = SelectedCopy();
  if (copy < 0 || Busy() || !RepairOffered()) return;
  RunOnCopy(copy, true);
}

// Test and repair need the same things, a copy and a password, and differ in the kind of the
// request.
void TRestoreForm::RunOnCopy(int copy, bool repair) {
  std::optional<std::string> password = RunPassword();
  if (!password) return;
  auto request = std::make_unique<Request>();
  request->kind = repair ? Request::Kind::kRepair : Request::Kind::kTest;
  request->copy = work_->copies[static_cast<size_t>(copy)];
  StartArchiver(std::move(request), *password);
}

// A repair makes sense for an archive marked as damaged that carries a recovery record, and the
// record is known from the listing. Until the contents are read, or if they cannot be, the answer
// is no.
bool TRestoreForm::RepairOffered() const {
  const int copy = SelectedCopy();
  const ContentTree* tree = content_model_->tree();
  return copy >= 0 && work_->copies[static_cast<size_t>(copy)].damaged && tree &&
         tree->listing()->recovery_record;
}

void TRestoreForm::VersionToButtonClick() { RestoreVersion(false); }

void TRestoreForm::VersionBesideButtonClick() { RestoreVersion(true); }

// Restores the version at the current row of the search results, either beside the original file
// or into a folder the user picks.
void TRestoreForm::RestoreVersion(bool beside_original) {
  const QModelIndex current = VersionView->currentIndex();
  const std::optional<size_t> version = version_model_->VersionOf(current);
  const FoundCopy* copy = version_model_->CopyOf(current);
  // No copy is behind the row when nothing is current; there is then nothing to extract from.
  if (!version || !copy || Busy()) return;
  const std::string& path = version_model_->versions()[*version].path;
  auto request = std::make_unique<Request>();
  request->kind = Request::Kind::kVersion;
  request->copy = *copy;
  request->version_path = path;
  if (beside_original) {
    request->destination = OriginalFolder(path);
    // The name carries the copy's date, so that the restored file stands beside the original under
    // a name of its own. In a picked folder the stored name is kept.
    request->version_name = CopyDatedName(StoredName(path), copy->date_stamp);
  } else {
    std::optional<std::string> destination = PickDestination();
    if (!destination) return;
    request->destination = *destination;
    request->version_name = StoredName(path);
  }
  std::optional<std::string> password = RunPassword();
  if (!password) return;
  StartArchiver(std::move(request), *password);
}

// Prepares the run by its kind and ends in one of three ways: a refusal, which is reported here
// without a job; an archiver that did not start, which goes straight through ArchiverEnded; or a
// running archiver with a waiter thread.
void TRestoreForm::StartArchiver(std::unique_ptr<Request> request, const std::string& password) {
  ProgramState& state = ui_.state;
  const std::string& dir = state.context.ProgramDir;
  const std::string program = dir + std::string(platform::kArchiverName);
  const std::vector<platform::EnvironmentVariable> environment =
      platform::Utf8LocaleForChild(state.system);
  // Refers into the Request object. Moving the unique_ptr into work_ later does not move the
  // object, so the reference holds until this method returns.
  const std::string& copy = request->copy.path;
  auto job = std::make_unique<Job>();
  job->archive = copy;
  // A text here after the switch is what stops the run, so a branch that gives up has to leave a
  // reason in it.
  std::string refusal;  // why the run cannot start
  switch (request->kind) {
    case Request::Kind::kRepair: {
      state.WriteLog(0, "Восстановление архива " + copy);
      job->repair = PrepareRepair(state.system, copy, dir, &refusal);
      if (!job->repair) break;
      job->password = password;
      // Found now, while the settings and the task's name are at hand on the window's thread; the
      // waiter needs it for FinishRepair.
      job->repair_root = RootOfCopy(state.settings, request->copy, task_name_);
      job->child = StartRepairArchiver(state.system, *job->repair, program, environment);
      break;
    }
    case Request::Kind::kTest: {
      state.WriteLog(0, "Проверка копии " + copy);
      // A test has no staging step, so its output and error log go to files that ArchiverEnded
      // reads afterwards.
      job->scratch = NewScratchFiles(state.system, dir, kScratchStem);
      std::vector<std::string> args = TestArguments(copy, password, job->scratch.error_log);
      std::string input = PasswordInput(password);
      job->child = state.system.StartProcessWithInput(program, args, environment,
                                                      job->scratch.output, input);
      for (std::string& arg : args) arg.assign(arg.size(), '\0');  // the password on Windows
      input.assign(input.size(), '\0');
      break;
    }
    case Request::Kind::kRestore:
    // A version is restored by the same path as a copy; it differs in the folder, the chosen entry
    // and the placement after it.
    case Request::Kind::kVersion: {
      RestoreRequest restore;
      restore.archive = copy;
      restore.password = password;
      restore.replace = ReplaceCheck->isChecked();
      restore.chosen = request->chosen;
      restore.listing = request->listing;
      if (request->kind == Request::Kind::kVersion) {
        state.WriteLog(0, "Восстановление файла " + request->version_path + " из копии " + copy +
                              " в каталог " + request->destination);
        // Extraction goes to a holding folder first, because the archiver writes the stored name
        // and path, while the file may have to get another name in the target folder.
        job->placement = PrepareVersionPlacement(state.system, request->destination,
                                                 request->version_name, &refusal);
        if (!job->placement) break;
        restore.destination = job->placement->holding;
        restore.chosen = {request->version_path};
        restore.replace = false;  // the holding folder is empty
      } else {
        state.WriteLog(0, "Восстановление копии " + copy + " в каталог " + request->destination +
                              (request->chosen.empty()
                                   ? std::string()
                                   : ", отмечено: " + std::to_string(request->chosen.size())));
        restore.destination = request->destination;
      }
      PreparedRestore prepared = PrepareRestore(state.system, restore, dir);
      // The local copy is overwritten as soon as the arguments are prepared; what the run still
      // needs is in the staged restore.
      restore.password.assign(restore.password.size(), '\0');
      if (!prepared.staged) {
        refusal = prepared.error;
        // The holding folder was already made above, and with no job to finish the run nobody else
        // would remove it.
        if (job->placement) RemoveHolding(state.system, *job->placement, request->version_path);
        break;
      }
      job->staged = std::move(prepared.staged);
      // Kept just for reading the listing later. With a listing from the contents tree the waiter
      // needs no password.
      if (!job->staged->request.listing) job->password = password;
      job->child = StartStagedArchiver(state.system, *job->staged, program, environment);
      job->staged->arguments.clear();
      job->staged->standard_input.assign(job->staged->standard_input.size(), '\0');
      break;
    }
  }
  // Nothing has been stored in work_ yet, so the window is not busy and its buttons need no
  // change; the reason is logged, shown, and JobEnded is sent.
  if (!refusal.empty()) {
    const std::string line =
        (request->kind == Request::Kind::kRepair ? "ОШИБКА! Восстановление архива "
                                                 : "ОШИБКА! Восстановление копии ") +
        copy + ": " + refusal;
    state.WriteLog(1, line);
    OutcomeMemo->setPlainText(Text(line));
    StatusLabel->setText(Text(line));
    emit JobEnded();
    return;
  }
  // A plain pointer for the waiter. The job stays alive because ArchiverEnded joins the waiter
  // before it lets the job go.
  Job* started = job.get();
  work_->request = std::move(request);
  work_->job = std::move(job);
  // Taken on the window's thread at the start, so a repair that runs past midnight is still
  // finished under the day it began.
  const std::string today = platform::FormatYmd(state.system.Now());
  // The finishing functions are called with no end, so that what was prepared is dealt with as
  // after a failed run, and ArchiverEnded then reports it like any other.
  if (!started->child) {
    if (started->staged) {
      started->restored = FinishRestore(state.system, *started->staged, std::nullopt, false);
    }
    if (started->repair) {
      started->repaired = FinishRepair(state.system, *started->repair, std::nullopt, std::nullopt,
                                       false, started->repair_root, today);
    }
    ArchiverEnded();
    // ArchiverEnded may have destroyed the job and the request, or even started another run, so
    // neither may be touched after it.
    return;
  }
  // Waits for the archiver and does the slow finishing work, so the window stays responsive and
  // "Прервать" can be pressed.
  started->waiter = std::thread(
      [this, started, &state, program, environment, today, &listings = work_->listings] {
        started->end = started->child->Wait();
        // A repair that ended well is followed by the test of the repaired archive, which
        // "Прервать" ends as well; only a repaired archive that passed it takes the copy's name.
        if (started->repair) {
          std::optional<platform::ProcessEnd> test_end;
          // After an abort or a failed repair no test is started; test_end then stays empty, and
          // FinishRepair learns from it that nothing was tested.
          if (!started->terminated && started->end == platform::ProcessEnd::Exited(0)) {
            std::unique_ptr<platform::ChildProcess> test = StartRepairedTest(
                state.system, *started->repair, program, environment, started->password);
            if (test) {
              {
                // The swap leaves the finished repair process in test, where it is destroyed after
                // the lock is released. An abort that came between the check above and this line
                // is seen through the flag and ends the test here.
                const std::lock_guard lock(started->child_mutex);
                started->child.swap(test);
                if (started->terminated) started->child->Terminate();
              }
              test_end = started->child->Wait();
            }
          }
          // The test was the last step of a repair that needed the password.
          started->password.assign(started->password.size(), '\0');
          started->repaired = FinishRepair(state.system, *started->repair, started->end, test_end,
                                           started->terminated, started->repair_root, today);
        }
        // The moves into place (or, after an abort or an error, the staging folder's removal)
        // happen here, off the window's thread.
        if (started->staged) {
          // The copy's listing tells the stored owners; unless the tree had it, it is read (or
          // taken from those kept) once the archiver has ended well, before anything is moved.
          const std::optional<platform::ProcessEnd>& end = started->end;
          // The listing is not read when the restore has already failed or been stopped, because
          // then nothing is moved and no owners are needed.
          if (!started->staged->request.listing && !started->terminated && end && !end->signaled &&
              end->code == 0) {
            started->staged->request.listing =
                CachedListing(state.system, listings, program, state.context.ProgramDir,
                              started->archive, started->password)
                    .listing;
          }
          started->password.assign(started->password.size(), '\0');
          started->restored =
              FinishRestore(state.system, *started->staged, started->end, started->terminated);
        }
        // The waiter's last step. The call is queued rather than direct, because ArchiverEnded
        // joins this very thread.
        QMetaObject::invokeMethod(
            this, [this] { ArchiverEnded(); }, Qt::QueuedConnection);
      });
  // The parameter was moved from above, so the request is read through work_. It is still there
  // even if the archiver has already ended: ArchiverEnded waits in the event queue until this
  // method returns.
  const Request& running = *work_->request;
  QString doing;
  switch (running.kind) {
    case Request::Kind::kTest:
      doing = QStringLiteral("Выполняется проверка копии ") + Text(copy);
      break;
    case Request::Kind::kRepair:
      doing = QStringLiteral("Выполняется восстановление архива ") + Text(copy);
      break;
    case Request::Kind::kRestore:
      doing = QStringLiteral("Выполняется восстановление копии ") + Text(copy) +
              QStringLiteral(" в каталог ") + Text(running.destination);
      break;
    case Request::Kind::kVersion:
      doing = QStringLiteral("Выполняется восстановление файла ") + Text(running.version_path) +
              QStringLiteral(" из копии ") + Text(copy);
      break;
  }
  StatusLabel->setText(doing + QStringLiteral("..."));
  OutcomeMemo->clear();
  ProgressBar1->show();
  // The job is stored by now, so this disables the lists and starting buttons and leaves
  // "Прервать" as the way out.
  UpdateButtons();
}

// Runs on the window's thread at the end of a run: collects the outcome, logs and shows it, and
// either repeats the run with a typed password or sends JobEnded.
void TRestoreForm::ArchiverEnded() {
  // Job and request are taken out first. The window is then no longer busy, so UpdateButtons below
  // enables it, and a repeated run can store a new job.
  std::unique_ptr<Job> job = std::move(work_->job);
  std::unique_ptr<Request> request = std::move(work_->request);
  // Not joinable when the archiver never started; otherwise the waiter has already posted its last
  // call, and its results may be read after the join.
  if (job->waiter.joinable()) job->waiter.join();
  job->password.assign(job->password.size(), '\0');  // left when the archiver never started
  ProgramState& state = ui_.state;
  const std::string& copy = request->copy.path;
  std::vector<std::string> lines;
  bool wrong_password = false;
  bool repaired = false;
  if (request->kind == Request::Kind::kRepair) {
    const RepairOutcome& outcome = job->repaired;
    lines = RepairOutcomeLines(outcome, *job->repair, job->terminated);
    // For a repair, the password shows itself in the test of the repaired archive. After an abort
    // the question is left out for all kinds, as the user has just stopped the run.
    wrong_password = outcome.test && outcome.test->WrongPassword() && !job->terminated;
    repaired = outcome.Succeeded();
  } else if (request->kind == Request::Kind::kTest) {
    // For a test the outcome is read here from the scratch files; repairs and restores had theirs
    // read by the waiter.
    const ArchiverOutcome outcome = ReadArchiverOutcome(
        state.system, job->end, job->terminated, job->scratch.output, job->scratch.error_log);
    lines = OutcomeLines(outcome, ArchiverAction::kTest, copy, {});
    wrong_password = outcome.WrongPassword() && !job->terminated;
  } else {
    const RestoreOutcome& outcome = job->restored;
    lines = RestoreOutcomeLines(outcome, copy, request->destination);
    wrong_password = outcome.archiver.WrongPassword() && !job->terminated;
    if (job->placement) {
      const VersionPlacement& placement = *job->placement;
      // The holding folder is removed after a failure, so a repeat with another password prepares
      // a new one in StartArchiver.
      if (!outcome.Succeeded()) {
        RemoveHolding(state.system, placement, request->version_path);
      } else if (const platform::Status placed =
                     PlaceVersion(state.system, placement, request->version_path);
                 placed.ok()) {
        // Goes in as the second line: the first sums up the run and becomes the status. This needs
        // RestoreOutcomeLines to give at least one line.
        lines.insert(lines.begin() + 1, "  Файл восстановлен как: " + placement.target);
      } else {
        // Goes first, so that the status line tells of the error: the extraction succeeded, yet
        // the file did not reach its target.
        lines.insert(lines.begin(), "ОШИБКА! Файл " + request->version_path +
                                        " не удалось поместить в " + placement.target + ": " +
                                        placed.reason());
      }
    }
  }
  QStringList shown;
  for (const std::string& line : lines) {
    state.WriteLog(1, line);
    shown << Text(line);
  }
  OutcomeMemo->setPlainText(shown.join(u'\n'));
  // The first line is the summary, so the outcome must not be empty; the memo shows the rest.
  StatusLabel->setText(Text(lines.front()));
  ProgressBar1->hide();
  UpdateButtons();
  if (wrong_password && !request->asked_again) {
    // Set before the question, so a second wrong password is just reported instead of asking
    // without end.
    request->asked_again = true;
    if (std::optional<std::string> password =
            AskPassword(QString::fromUtf8(kWrongPasswordQuestion))) {
      StartArchiver(std::move(request), *password);
      // JobEnded is not sent for the run being repeated; it comes once, when the repeat ends or is
      // refused.
      return;
    }
  }
  // The repaired copy is listed under its own name now.
  if (repaired) FindCopiesInBackground();
  emit JobEnded();
}

void TRestoreForm::AbortButtonClick() {
  // Just ends the archiver. The window stays busy until the waiter has cleaned up and
  // ArchiverEnded has run.
  if (Job* job = work_->job.get()) job->Terminate();
}

// Sets the controls from the current state: a run under way, the selected copy, its tree and the
// current version. It has to be called after a change to one of them, as nothing is remembered
// between calls.
void TRestoreForm::UpdateButtons() {
  const bool busy = Busy();
  const int copy = SelectedCopy();
  const FoundCopy* selected = copy >= 0 ? &work_->copies[static_cast<size_t>(copy)] : nullptr;
  // A copy of a disk that is away has no file here.
  const bool chosen = selected && selected->away_disk == 0;
  const ContentTree* tree = content_model_->tree();
  // The version model knows the copy behind the current row; none means that there is nothing to
  // restore.
  const bool version = version_model_->CopyOf(VersionView->currentIndex()) != nullptr;
  RestoreButton->setEnabled(!busy && chosen);
  TestButton->setEnabled(!busy && chosen);
  RepairButton->setEnabled(!busy && RepairOffered());
  // The tooltip explains why repair is or is not offered. The order matters: the recovery record
  // can be looked at only once the tree is known to be there.
  if (!selected || !selected->damaged) {
    RepairButton->setToolTip(
        QStringLiteral("Исправить поврежденный архив (копию с пометкой \"повреждена\") по "
                       "информации для восстановления в нем"));
  } else if (!tree) {
    RepairButton->setToolTip(
        QStringLiteral("Содержимое архива не прочитано: есть ли в нем информация для "
                       "восстановления, неизвестно"));
  } else if (!tree->listing()->recovery_record) {
    RepairButton->setToolTip(
        QStringLiteral("В этом архиве нет информации для восстановления (в настройках: "
                       "\"Информация для восстановления в архиве, %\"): исправить его нельзя"));
  } else {
    RepairButton->setToolTip(
        QStringLiteral("Исправить архив по информации для восстановления в нем (rar r); "
                       "исправленный архив после проверки получит имя копии"));
  }
  // Apart from ticks this needs a copy whose disk is in place, and a tree, which is missing while
  // the contents are being read.
  RestoreCheckedButton->setEnabled(!busy && chosen && tree && tree->AnyTicked());
  VersionToButton->setEnabled(!busy && version);
  VersionBesideButton->setEnabled(!busy && version);
  AbortButton->setEnabled(busy);
  CloseButton->setEnabled(!busy);
  ReplaceCheck->setEnabled(!busy);
  // The selection is held still during a run. The search field and its button stay enabled, as the
  // request has its own copy of what it needs.
  CopyGrid->setEnabled(!busy);
  CopyDateEdit->setEnabled(!busy);
  ContentView->setEnabled(!busy);
  VersionView->setEnabled(!busy);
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
  // Escape comes here without a close event, so the check in closeEvent alone would let the window
  // disappear during a run.
  if (!Busy()) QDialog::reject();
}

void TRestoreForm::resizeEvent(QResizeEvent* event) {
  // The base class goes first, so the layout and the grid can follow the new size before the
  // columns are shared out.
  QDialog::resizeEvent(event);
  FormResize();
}

// The date (wider for a damaged archive's mark) and the size keep their widths; the folder and
// the root share the rest 1 : 2.
void TRestoreForm::FormResize() {
  // Makes the date column fit its text, so that the next line can read that width back and take
  // the larger one.
  CopyGrid->resizeColumnToContents(0);
  const int date = std::max(CopyGrid->FixedColumnWidth(0, kDateWidth), CopyGrid->columnWidth(0));
  const int size = CopyGrid->FixedColumnWidth(3, kSizeWidth);
  // With 700 of space, a date of 80 and a size of 90, the rest is 700 - 4 - 80 - 90 = 526. A very
  // narrow grid still gets 60, that is 20 and 40, so no width turns negative.
  const int rest = std::max(CopyGrid->ColumnSpace() - kBorders - date - size, 60);
  CopyGrid->setColumnWidth(0, date);
  CopyGrid->setColumnWidth(1, rest / 3);
  // Takes what the division leaves over: of 526 the folder gets 175 and the root 351, and no pixel
  // is lost.
  CopyGrid->setColumnWidth(2, rest - rest / 3);
  CopyGrid->setColumnWidth(3, size);
}

}  // namespace rezerv
