// The folder and file-type section of the task editor: the folder tree and drive list, the
// task's folder list, the extension list built from the extension table, and the panels for a
// typed folder path, a hand-typed file type and the scan.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QValidator>

#include "core/folder_scan.h"
#include "core/source_folders.h"
#include "platform/paths.h"
#include "ui/control_makers.h"
#include "ui/overlay_panel.h"
#include "ui/picture_button.h"
#include "ui/pictures.h"
#include "ui/qt_text.h"
#include "ui/task_form.h"

namespace rezerv {

namespace {

// The scan label changes at most this often (about 20 times a second).
constexpr qint64 kScanLabelIntervalMs = 50;
// The scan lets pending window events run this often (a frame at 60 Hz), not per folder: the
// window stays responsive and the events cost little of the scan.
constexpr qint64 kScanEventsIntervalMs = 16;

// The characters that cannot be typed into a hand-typed file type (EditExtKeyPress); pasted
// text that holds one is refused as well.
class ExtMaskValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  // Returning Invalid makes the line edit reject the whole change and keep its old text, so a
  // pasted "*.txt" leaves the field as it was while "txt" goes in. There is no Intermediate
  // answer: empty text is Acceptable too.
  State validate(QString& input, int&) const override {
    static const QString kSwallowed = QStringLiteral("*., #()[]&$%^+\\/?|{}<>");
    for (QChar c : input) {
      if (kSwallowed.contains(c)) return Invalid;
    }
    return Acceptable;
  }
};

// Paths and file types are UTF-8 std::string outside the widgets. Text() turns them into QString
// for display and this turns them back.
std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

// Creates the controls that the other methods of the section reach through member pointers, so it
// has to run before any of them. The drive list stays empty here; FillDrives fills it.
QWidget* TTaskForm::BuildFolderSection(QWidget* parent) {
  auto* section = new QWidget(parent);

  DirectoryListBox1 =
      Named(new FolderTree(ui_.state.system, FolderTree::DotFolders::kShown, section),
            "DirectoryListBox1");
  DirectoryListBox1->setToolTip(QStringLiteral("Дерево каталогов"));
  DriveComboBox1 = Named(new QComboBox(section), "DriveComboBox1");
  DriveComboBox1->setToolTip(QStringLiteral("Список логических дисков"));
  // The activated signal comes from a choice by the user, not from a change made in code, which is
  // why FillDrives calls the handler itself.
  connect(DriveComboBox1, &QComboBox::activated, this, &TTaskForm::DriveComboBox1Change);

  auto* add_dir = NewFlatPictureButton(
      section, "AddDir", QStringLiteral("Добавить выбранный каталог"), pictures::kFolder);
  auto* add_node = NewFlatPictureButton(section, "AddNode", QStringLiteral("Добавить сетевой диск"),
                                        pictures::kNetwork);
  auto* del_dir = NewFlatPictureButton(section, "DelDir",
                                       QStringLiteral("Убрать каталог из списка архивируемых"),
                                       pictures::kDelete);
  connect(add_dir, &QToolButton::clicked, this, &TTaskForm::AddDirClick);
  connect(add_node, &QToolButton::clicked, this, &TTaskForm::AddNodeClick);
  connect(del_dir, &QToolButton::clicked, this, &TTaskForm::DelDirClick);

  TaskDirs =
      new RowGrid(1, QAbstractItemView::SingleSelection, RowGrid::FirstColumn::kNormal, section);
  TaskDirs->setObjectName(QStringLiteral("TaskDirs"));
  TaskDirs->setToolTip(QStringLiteral("Список каталогов для архивации"));
  TaskDirs->horizontalHeader()->hide();
  TaskDirs->horizontalHeader()->setStretchLastSection(true);
  TaskDirs->setFixedHeight(96);

  ExtCheckListBox = new QListWidget(section);
  ExtCheckListBox->setObjectName(QStringLiteral("ExtCheckListBox"));
  ExtCheckListBox->setToolTip(QStringLiteral("Расширения файлов, которые включать в архив"));
  // Unlike activated, itemChanged is also emitted for changes made in code, so
  // RebuildExtensionList has to block it.
  connect(ExtCheckListBox, &QListWidget::itemChanged, this, &TTaskForm::ExtCheckListBoxClickCheck);
  auto* add_ext = NewFlatPictureButton(
      section, "AddExt", QStringLiteral("Добавить расширение вручную"), pictures::kAdd);
  auto* check_all = NewFlatPictureButton(
      section, "CheckAllExt", QStringLiteral("Выбрать все расширения"), pictures::kCheck);
  auto* uncheck_all =
      NewFlatPictureButton(section, "UnCheckAllExt",
                           QStringLiteral("Отменить выбор всех расширений"), pictures::kUncheck);
  connect(add_ext, &QToolButton::clicked, this, &TTaskForm::AddExtClick);
  connect(check_all, &QToolButton::clicked, this, &TTaskForm::CheckAllExtClick);
  connect(uncheck_all, &QToolButton::clicked, this, &TTaskForm::UnCheckAllExtClick);

  // The network path panel lies over the tree, the manual mask panel over the extension list.
  auto* tree = new QVBoxLayout;
  tree->setContentsMargins(0, 0, 0, 0);
  tree->addWidget(DirectoryListBox1, 1);
  tree->addWidget(DriveComboBox1);
  auto* tree_cell = new QGridLayout;
  tree_cell->addLayout(tree, 0, 0);
  // Sharing cell (0, 0) with the tree lets the panel cover it without moving anything when shown.
  // AlignVCenter keeps the panel at its own height instead of stretching it over the cell.
  tree_cell->addWidget(BuildNodePanel(section), 0, 0, Qt::AlignVCenter);
  auto* folder_buttons = new QVBoxLayout;
  folder_buttons->addWidget(add_dir);
  folder_buttons->addWidget(add_node);
  folder_buttons->addWidget(del_dir);
  folder_buttons->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addLayout(tree_cell, 1);
  top->addLayout(folder_buttons);

  auto* ext_cell = new QGridLayout;
  ext_cell->addWidget(ExtCheckListBox, 0, 0);
  ext_cell->addWidget(BuildExtPanel(section), 0, 0, Qt::AlignVCenter);
  auto* ext_buttons = new QVBoxLayout;
  ext_buttons->addWidget(add_ext);
  ext_buttons->addWidget(check_all);
  ext_buttons->addWidget(uncheck_all);
  ext_buttons->addStretch(1);
  auto* masks = new QHBoxLayout;
  masks->addLayout(ext_cell, 1);
  masks->addLayout(ext_buttons);

  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(0, 0, 0, 0);
  // Stretch 3 here and 2 for the file types below: of spare height the tree gets three fifths,
  // while the folder list keeps its fixed height.
  layout->addLayout(top, 3);
  layout->addWidget(new QLabel(QStringLiteral("Каталоги для архивации:"), section));
  layout->addWidget(TaskDirs);
  layout->addWidget(new QLabel(QStringLiteral("Маска:"), section));
  layout->addLayout(masks, 2);
  // Gives the still empty folder list its one blank row; TaskDirs must exist by now.
  RefreshTaskDirs();
  return section;
}

QWidget* TTaskForm::BuildNodePanel(QWidget* parent) {
  AddNewNodePanel = NewOverlayPanel(parent, "AddNewNodePanel");
  Edit3 = NewEdit(AddNewNodePanel, "Edit3", QStringLiteral("Ввод сетевого пути"));
  auto* ok = NewPictureButton(AddNewNodePanel, "BitBtn6", QStringLiteral("OK"),
                              QStringLiteral("Добавить сетевой путь"), pictures::kOk);
  auto* cancel =
      NewPictureButton(AddNewNodePanel, "BitBtn7", QStringLiteral("Отмена"),
                       QStringLiteral("Отмена добавления сетевого пути"), pictures::kClose);
  connect(ok, &QPushButton::clicked, this, &TTaskForm::BitBtn6Click);
  connect(cancel, &QPushButton::clicked, this, &TTaskForm::BitBtn7Click);
  LayOutInputPanel(AddNewNodePanel, QStringLiteral("Введите сетевой путь:"), Edit3, ok, cancel);
  return AddNewNodePanel;
}

QWidget* TTaskForm::BuildExtPanel(QWidget* parent) {
  AddExtPanel = NewOverlayPanel(parent, "AddExtPanel");
  EditExt = NewEdit(AddExtPanel, "EditExt", QStringLiteral("Новое расширение"));
  // setValidator does not take ownership, so the validator is made a child of the edit and is
  // deleted with it.
  EditExt->setValidator(new ExtMaskValidator(EditExt));
  auto* ok = NewPictureButton(AddExtPanel, "BitBtn8", QStringLiteral("OK"),
                              QStringLiteral("Добавление введенной маски"), pictures::kOk);
  auto* cancel = NewPictureButton(AddExtPanel, "BitBtn9", QStringLiteral("Отмена"),
                                  QStringLiteral("Отмена добавления маски"), pictures::kClose);
  connect(ok, &QPushButton::clicked, this, &TTaskForm::BitBtn8Click);
  connect(cancel, &QPushButton::clicked, this, &TTaskForm::BitBtn9Click);
  LayOutInputPanel(AddExtPanel, QStringLiteral("Введите маску исключения:"), EditExt, ok, cancel);
  return AddExtPanel;
}

void TTaskForm::FillDrives() {
  DirectoryListBox1->FillDriveList(*DriveComboBox1, ui_.state.system.CurrentDirectory());
  // With no drive listed there is no current item to read a path from, and the tree is left as it
  // is.
  if (DriveComboBox1->count() > 0) DriveComboBox1Change();
}

void TTaskForm::DriveComboBox1Change() {
  // The path comes from the item's data, not from the text shown in the list.
  DirectoryListBox1->ShowFolder(Utf8(DriveComboBox1->currentData().toString()));
}

void TTaskForm::RefreshTaskDirs() {
  // The grid keeps at least one row, so an empty folder list shows a blank line.
  const int rows = std::max<int>(static_cast<int>(folders_.size()), 1);
  // The row is read before the row count changes. With three folders and row 2 selected, removing
  // the last one gives rows = 2 and the selection moves to row 1; a current row of -1 becomes 0.
  const int selected = std::clamp(TaskDirs->currentRow(), 0, rows - 1);
  TaskDirs->setRowCount(rows);
  // Clears what a removed last folder would leave in row 0. When there are folders, the loop
  // writes over it at once.
  TaskDirs->SetText(0, 0, {});
  for (size_t row = 0; row < folders_.size(); ++row) {
    TaskDirs->SetText(static_cast<int>(row), 0, Text(folders_[row]));
  }
  TaskDirs->setCurrentCell(selected, 0);
}

void TTaskForm::ResetFolderSection() {
  // The folder list and the table are emptied first, because both refreshes below draw from them.
  folders_.clear();
  table_.Clear();
  RefreshTaskDirs();
  RebuildExtensionList();
}

void TTaskForm::ScanFolder(const std::string& folder) {
  // Holds the section disabled until this method returns, also if the scan throws. It must be in
  // place before the first processEvents below.
  BusyScope busy(*this);
  DirScanLabel->setText(Text(folder));
  QElapsedTimer since_shown, since_events;
  since_shown.start();
  since_events.start();
  // The qualified name is needed: the member of the same name hides the free function. The
  // callback runs on the window's thread for the sub-folders entered, and two separate timers
  // throttle its two jobs. If a sub-folder came every 5 ms, events would run at every fourth (20
  // ms) and the label would change at every tenth (50 ms).
  rezerv::ScanFolder(ui_.state.system, folder, table_, [&](const std::string& path) {
    if (since_shown.elapsed() >= kScanLabelIntervalMs) {
      DirScanLabel->setText(Text(path));
      since_shown.restart();
    }
    if (since_events.elapsed() >= kScanEventsIntervalMs) {
      // Slots of this form can run inside this call. OK and Отмена are then only remembered, so
      // the form and the table stay in place until the scan has returned.
      QCoreApplication::processEvents();
      since_events.restart();
    }
  });
}

void TTaskForm::LoadTaskFolders(const std::vector<std::string>& folders) {
  ResetFolderSection();
  for (const std::string& folder : folders) {
    // A repeated folder is skipped before it is scanned: "/a", "/b", "/a" gives two entries and
    // two scans. The comparison is exact, so spellings that differ in case count as different
    // folders.
    if (std::find(folders_.begin(), folders_.end(), folder) != folders_.end()) continue;
    folders_.push_back(folder);
    // Shown before its scan starts, so the list already names the folder being read. The file
    // types follow after each scan and grow folder by folder.
    RefreshTaskDirs();
    ScanFolder(folder);
    RebuildExtensionList();
  }
}

void TTaskForm::ApplyStoredExceptions(const std::string& exceptions) {
  // The table is changed first and the list rebuilt from it; the ticks on screen are never the
  // source for the table here.
  table_.ApplyStoredExceptions(exceptions);
  RebuildExtensionList();
}

void TTaskForm::RebuildExtensionList() {
  // Adding and ticking items would otherwise call ExtCheckListBoxClickCheck, which writes to the
  // table while its rows are being listed. Blocking the widget's own signals does not stop the
  // view from following its model.
  const QSignalBlocker rebuilding(ExtCheckListBox);
  ExtCheckListBox->clear();
  for (const ListedExtension& entry : table_.List()) {
    auto* item = new QListWidgetItem(Text(entry.extension), ExtCheckListBox);
    // Neither editable nor draggable: the item's text is the key by which a tick finds its rows in
    // the table.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(entry.included ? Qt::Checked : Qt::Unchecked);
  }
}

std::string TTaskForm::ComposeExceptions() const {
  std::vector<ListedExtension> list;
  for (int row = 0; row < ExtCheckListBox->count(); ++row) {
    // Reads the ticks from the widget, not the table. The two agree because user ticks go straight
    // to the table and table changes are followed by a rebuild.
    const QListWidgetItem* item = ExtCheckListBox->item(row);
    list.push_back({Utf8(item->text()), item->checkState() == Qt::Checked});
  }
  return rezerv::ComposeExceptions(list);
}

void TTaskForm::ExtCheckListBoxClickCheck(QListWidgetItem* item) {
  // A tick means included while the table stores left out, hence the inversion. No rebuild is
  // needed, since the clicked item already shows its new state.
  table_.SetLeftOut(Utf8(item->text()), item->checkState() != Qt::Checked);
}

void TTaskForm::CheckAllExtClick() {
  // One change to the table and one rebuild, instead of ticking items one by one and running the
  // click handler for each.
  table_.SetAllLeftOut(false);
  RebuildExtensionList();
}

void TTaskForm::UnCheckAllExtClick() {
  table_.SetAllLeftOut(true);
  RebuildExtensionList();
}

void TTaskForm::AddDirClick() { AddFolder(DirectoryListBox1->CurrentFolder()); }

void TTaskForm::AddFolder(const std::string& folder) {
  // An empty path, such as a tree without a current folder would give, ends here without a
  // message.
  if (folder.empty()) return;
  // Checked before the question, so the user is not asked to confirm a folder that is then
  // refused.
  if (CannotStandInDirectory(folder)) {
    ui_.dialogs.ShowNotice("Ошибка! Путь каталога " + folder +
                           " содержит кавычку или управляющий символ и не может быть добавлен.");
    return;
  }
  if (!ui_.dialogs.AskYesNo("Подтверждение",
                            "Вы хотите добавить каталог " + folder + " в список?")) {
    return;
  }
  // A folder already listed is dropped silently after the question; scanning it again would read
  // the same tree twice into the table.
  if (std::find(folders_.begin(), folders_.end(), folder) != folders_.end()) return;
  folders_.push_back(folder);
  RefreshTaskDirs();
  ScanFolder(folder);
  RebuildExtensionList();
  // Has to come last: the busy scope ended with ScanFolder, and an OK or Отмена remembered during
  // the scan may now close the dialog, with the lists complete.
  ActOnPending();
}

void TTaskForm::AddNodeClick() {
  Edit3->clear();
  AddNewNodePanel->show();
  // Lifts the panel above the tree and drive list that share its grid cell.
  AddNewNodePanel->raise();
  Edit3->setFocus();
}

void TTaskForm::BitBtn7Click() { AddNewNodePanel->hide(); }

void TTaskForm::BitBtn6Click() {
  // Hidden first, so the panel is gone before a notice or the question of AddFolder appears. After
  // a refusal the user has to open it again, and it then starts empty.
  AddNewNodePanel->hide();
  Edit3->setText(Text(LowerCasePath(Utf8(Edit3->text()))));
  // A root loses its separator too ("/" becomes "", "C:\" becomes "C:", the working folder of
  // that drive) and is no longer absolute: it is refused like a relative path.
  const std::string path = TypedFolderPath(Utf8(Edit3->text()));
  // The disk is asked only about an absolute path; the order of the two tests matters.
  if (!platform::IsAbsolutePath(path) || !ui_.state.system.DirectoryExists(path)) {
    ui_.dialogs.ShowNotice("Ошибка! Введенный путь не доступен!");
    return;
  }
  AddFolder(path);
}

void TTaskForm::DelDirClick() {
  if (folders_.empty()) return;
  // With no current row (-1) the first folder is taken, and the upper bound keeps the index inside
  // folders_.
  const int row = std::clamp(TaskDirs->currentRow(), 0, static_cast<int>(folders_.size()) - 1);
  // A copy, not a reference: erase moves the later folders down, so a reference would name the
  // next folder when RemoveRoot is called.
  const std::string folder = folders_[static_cast<size_t>(row)];
  if (!ui_.dialogs.AskYesNo("Подтверждение", "Убрать каталог '" + folder + "' из списка?")) return;
  folders_.erase(folders_.begin() + row);
  if (folders_.empty()) {
    // With no folder left the whole table is emptied, whatever its rows came from; otherwise just
    // this folder is handed over for removal.
    table_.Clear();
  } else {
    table_.RemoveRoot(folder);
  }
  RefreshTaskDirs();
  RebuildExtensionList();
}

void TTaskForm::AddExtClick() {
  EditExt->clear();
  AddExtPanel->show();
  AddExtPanel->raise();
  EditExt->setFocus();
}

void TTaskForm::BitBtn9Click() { AddExtPanel->hide(); }

void TTaskForm::BitBtn8Click() {
  AddExtPanel->hide();
  // The text has passed the validator, so it holds no dot, star or separator, but it may be empty.
  // The rebuild then shows the new type as the table lists it.
  table_.AddTyped(Utf8(EditExt->text()));
  RebuildExtensionList();
}

}  // namespace rezerv
