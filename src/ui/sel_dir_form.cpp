#include "ui/sel_dir_form.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/new_folder_path.h"
#include "platform/paths.h"
#include "ui/header_strip.h"
#include "ui/picture_button.h"
#include "ui/pictures.h"
#include "ui/qt_text.h"

namespace rezerv {

namespace {

constexpr QSize kSize(515, 350);
constexpr QSize kPanelSize(380, 110);
constexpr int kPathRole = Qt::UserRole;
constexpr int kLoadedRole = Qt::UserRole + 1;

std::string PathOf(const QTreeWidgetItem* item) {
  return item->data(0, kPathRole).toString().toStdString();
}

QTreeWidgetItem* NewFolderItem(const QString& text, const std::string& path) {
  auto* item = new QTreeWidgetItem(QStringList{text});
  item->setData(0, kPathRole, Text(path));
  item->setIcon(0, QIcon(pictures::kDirectory));
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

QWidget* Strip(QWidget* parent, QBoxLayout* layout) {
  auto* strip = new QWidget(parent);
  layout->setContentsMargins(0, 0, 0, 0);
  strip->setLayout(layout);
  return strip;
}

}  // namespace

TSelDir::TSelDir(UiContext& ui) : QDialog(nullptr), ui_(ui) {
  setObjectName(QStringLiteral("TSelDir"));
  setWindowTitle(QStringLiteral("Выберите директорию"));
  setAttribute(Qt::WA_QuitOnClose, false);
  setMinimumSize(kSize);
  resize(kSize);

  auto* header =
      new HeaderStrip(pictures::kDirectory,
                      QStringLiteral("Выберите каталог для резервного копирования"), {}, this);
  auto* label = new QLabel(QStringLiteral("Выберите каталог:"), this);

  DirectoryListBox1 = new QTreeWidget(this);
  DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
  DirectoryListBox1->setToolTip(QStringLiteral("Дерево каталогов"));
  DirectoryListBox1->setHeaderHidden(true);
  DirectoryListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(DirectoryListBox1, &QTreeWidget::itemExpanded, this, &TSelDir::LoadChildren);
  connect(DirectoryListBox1, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) {
            if (current) directory_ = PathOf(current);
          });

  auto* create = NewFlatPictureButton(
      this, "SpeedButton1", QStringLiteral("Создание нового каталога"), pictures::kNewFolder);
  auto* remove = NewFlatPictureButton(
      this, "SpeedButton2", QStringLiteral("Удаление пустого каталога"), pictures::kDelete);
  connect(create, &QToolButton::clicked, this, &TSelDir::SpeedButton1Click);
  connect(remove, &QToolButton::clicked, this, &TSelDir::SpeedButton2Click);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(create);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  button_strip_ = Strip(this, buttons);

  DriveComboBox1 = new QComboBox(this);
  DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
  DriveComboBox1->setToolTip(QStringLiteral("Список логических дисков"));
  connect(DriveComboBox1, &QComboBox::currentIndexChanged, this, &TSelDir::DriveComboBox1Change);
  auto* drive = new QHBoxLayout;
  drive->addWidget(DriveComboBox1, 1);
  drive_strip_ = Strip(this, drive);

  auto* ok = NewPictureButton(this, "BitBtn2", QStringLiteral("OK"), {}, pictures::kOk);
  auto* cancel = NewPictureButton(this, "BitBtn1", QStringLiteral("Отмена"), {}, pictures::kClose);
  connect(ok, &QPushButton::clicked, this, &TSelDir::BitBtn2Click);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  bottom_strip_ = Strip(this, bottom);

  auto* tree_and_buttons = new QHBoxLayout;
  tree_and_buttons->addWidget(DirectoryListBox1, 1);
  tree_and_buttons->addWidget(button_strip_);

  auto* middle = new QVBoxLayout;
  middle->setContentsMargins(8, 6, 8, 4);
  middle->addWidget(label);
  middle->addLayout(tree_and_buttons, 1);
  middle->addWidget(drive_strip_);

  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  auto* bottom_margin = new QVBoxLayout;
  bottom_margin->setContentsMargins(8, 6, 8, 8);
  bottom_margin->addWidget(bottom_strip_);

  auto* window = new QVBoxLayout(this);
  window->setContentsMargins(0, 0, 0, 0);
  window->setSpacing(0);
  window->addWidget(header);
  window->addLayout(middle, 1);
  window->addWidget(rule);
  window->addLayout(bottom_margin);

  BuildCreateDirPanel();
}

QWidget* TSelDir::BuildCreateDirPanel() {
  CreateDirPanel = new QFrame(this);
  CreateDirPanel->setObjectName(QStringLiteral("CreateDirPanel"));
  CreateDirPanel->setFrameShape(QFrame::StyledPanel);
  CreateDirPanel->setFrameShadow(QFrame::Raised);
  CreateDirPanel->setAutoFillBackground(true);

  auto* label = new QLabel(QStringLiteral("Введите название нового каталога:"), CreateDirPanel);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  NewDirEdit = new QLineEdit(CreateDirPanel);
  NewDirEdit->setObjectName(QStringLiteral("NewDirEdit"));
  connect(NewDirEdit, &QLineEdit::returnPressed, this, &TSelDir::BitBtn3Click);
  auto* ok = NewPictureButton(CreateDirPanel, "BitBtn3", QStringLiteral("OK"),
                              QStringLiteral("Создание каталога"), pictures::kOk);
  auto* cancel = NewPictureButton(CreateDirPanel, "BitBtn4", QStringLiteral("Отмена"),
                                  QStringLiteral("Отмена создания каталога"), pictures::kClose);
  connect(ok, &QPushButton::clicked, this, &TSelDir::BitBtn3Click);
  connect(cancel, &QPushButton::clicked, this, &TSelDir::BitBtn4Click);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* panel = new QVBoxLayout(CreateDirPanel);
  panel->setContentsMargins(12, 10, 12, 10);
  panel->addWidget(label);
  panel->addWidget(NewDirEdit);
  panel->addLayout(buttons);

  CreateDirPanel->resize(kPanelSize);
  CreateDirPanel->hide();
  return CreateDirPanel;
}

void TSelDir::SetDirectory(const std::string& folder) {
  directory_ = platform::NormalFolder(folder);
  Refresh();
}

void TSelDir::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  result_ = "!Cancel";
  SetPanelOpen(false);
  FillDrives();
  if (directory_.empty()) {
    SetDirectory(ui_.state.system.CurrentDirectory());
  } else {
    Refresh();  // the folders may have changed since the last opening
  }
}

void TSelDir::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  CreateDirPanel->move((width() - CreateDirPanel->width()) / 2,
                       (height() - CreateDirPanel->height()) / 2);
}

void TSelDir::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && CreateDirPanel->isVisible()) {
    BitBtn4Click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TSelDir::FillDrives() {
  const QString chosen = DriveComboBox1->currentText();
  drives_.clear();
  const QSignalBlocker filling_is_no_choice(DriveComboBox1);
  DriveComboBox1->clear();
  for (const std::string& drive : ui_.state.system.MountedDrives()) {
    drives_.push_back(platform::NormalFolder(drive));
    DriveComboBox1->addItem(Text(drive), Text(drives_.back()));
  }
  int index = DriveComboBox1->findText(chosen);
  if (index < 0) {
    const std::string top =
        TopOf(directory_.empty() ? ui_.state.system.CurrentDirectory() : directory_);
    index = DriveComboBox1->findData(Text(top));
  }
  DriveComboBox1->setCurrentIndex(std::max(index, 0));
}

std::string TSelDir::TopOf(const std::string& folder) const {
  const std::string normal = platform::NormalFolder(folder);
  const std::string* best = nullptr;
  for (const std::string& drive : drives_) {
    const bool holds = normal == drive || normal.starts_with(platform::FolderWithSeparator(drive));
    if (holds && (best == nullptr || drive.size() > best->size())) best = &drive;
  }
  if (best != nullptr) return *best;
  std::string root = normal;
  while (platform::ParentFolder(root) != root) root = platform::ParentFolder(root);
  return root;
}

void TSelDir::Refresh() {
  const QSignalBlocker rebuild_is_no_choice(DirectoryListBox1);
  DirectoryListBox1->clear();
  const std::string top = TopOf(directory_);
  if (directory_.empty()) directory_ = top;
  QTreeWidgetItem* item = NewFolderItem(Text(top), top);
  DirectoryListBox1->addTopLevelItem(item);

  // The levels below the drive, one by one.
  std::string_view rest = std::string_view(directory_).substr(top.size());
  std::string path = top;
  while (!rest.empty()) {
    if (rest.front() == platform::kPathSeparator) rest.remove_prefix(1);
    const size_t end = rest.find(platform::kPathSeparator);
    const std::string name(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    if (name.empty()) continue;
    path = platform::FolderWithSeparator(path) + name;
    LoadChildren(item);
    item->setExpanded(true);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < item->childCount() && next == nullptr; ++i) {
      if (PathOf(item->child(i)) == path) next = item->child(i);
    }
    if (next == nullptr) {  // a folder the listing does not show (gone, or unreadable parent)
      next = NewFolderItem(Text(name), path);
      item->addChild(next);
    }
    item = next;
  }
  LoadChildren(item);
  item->setExpanded(true);
  DirectoryListBox1->setCurrentItem(item);
  DirectoryListBox1->scrollToItem(item);
}

void TSelDir::LoadChildren(QTreeWidgetItem* item) {
  if (item->data(0, kLoadedRole).toBool()) return;
  item->setData(0, kLoadedRole, true);
  const std::string folder = PathOf(item);
  std::vector<QString> names;
  for (const platform::DirEntry& entry : ui_.state.system.ListDirectory(folder)) {
    if (entry.is_directory) names.push_back(Text(entry.name));
  }
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  const std::string prefix = platform::FolderWithSeparator(folder);
  for (const QString& name : names)
    item->addChild(NewFolderItem(name, prefix + name.toStdString()));
  if (names.empty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void TSelDir::SetPanelOpen(bool open) {
  for (QWidget* part :
       {bottom_strip_, button_strip_, drive_strip_, static_cast<QWidget*>(DirectoryListBox1)}) {
    part->setEnabled(!open);
  }
  CreateDirPanel->setVisible(open);
  if (open) {
    CreateDirPanel->raise();
    NewDirEdit->clear();
    NewDirEdit->setFocus();
  }
}

void TSelDir::DriveComboBox1Change() {
  const int index = DriveComboBox1->currentIndex();
  if (index >= 0) SetDirectory(DriveComboBox1->itemData(index).toString().toStdString());
}

void TSelDir::SpeedButton1Click() { SetPanelOpen(true); }

void TSelDir::BitBtn3Click() {
  CreateDirPanel->hide();
  const std::string typed = NewDirEdit->text().toStdString();
  const std::optional<std::string> folder = NewFolderPath(directory_, typed);
  platform::System& system = ui_.state.system;
  if (folder && (system.DirectoryExists(*folder) || system.CreateDirectory(*folder))) {
    SetDirectory(*folder);
  } else {
    ui_.dialogs.ShowNotice("Не могу создать директорию: " +
                           (folder ? *folder : RefusedFolderPath(directory_, typed)));
  }
  SetPanelOpen(false);
}

void TSelDir::BitBtn4Click() { SetPanelOpen(false); }

void TSelDir::SpeedButton2Click() {
  const std::string folder = directory_;
  if (!ui_.dialogs.AskYesNo("Подтверждение",
                            "Вы уверены, что хотите удалить каталог " + folder + "?")) {
    return;
  }
  const std::string shown = platform::FolderWithSeparator(folder);
  if (ui_.state.system.RemoveDirectory(folder)) {
    ui_.dialogs.ShowNotice("Директория " + shown + " успешно удалена!");
  } else {
    ui_.dialogs.ShowNotice("Немогу удалить директорию " + shown + " Возможно она НЕ пуста!");
  }
  SetDirectory(platform::ParentFolder(folder));
}

void TSelDir::BitBtn2Click() {
  result_ = platform::FolderWithSeparator(directory_);
  accept();
}

}  // namespace rezerv
