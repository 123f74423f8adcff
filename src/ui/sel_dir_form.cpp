/*
 * Lets the user choose a folder; the choice lives in directory_, which the tree, the drive list
 * and the create panel all change and which OK turns into the result text. Apart from clicks in
 * the tree, a move goes through SetDirectory and Refresh, which show the folder and read back what
 * the tree selected. Each showing resets the result to "!Cancel" and shows drives and folders
 * anew, while the folder carries over. The create panel is a child widget floating over the
 * dialog, so opening it has to disable the other parts by hand.
 */
#include "ui/sel_dir_form.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/new_folder_path.h"
#include "platform/paths.h"
#include "ui/control_makers.h"
#include "ui/dialog_frame.h"
#include "ui/overlay_panel.h"
#include "ui/picture_button.h"
#include "ui/pictures.h"
#include "ui/qt_text.h"

namespace rezerv {

namespace {

constexpr QSize kSize(515, 350);
constexpr QSize kPanelSize(380, 110);
constexpr char kBackupHeading[] = "Выберите каталог для резервного копирования";

// Puts a layout into a widget of its own, because a layout cannot be disabled but a widget can,
// and it passes that on to its children. The controls already in the layout become children of the
// strip.
QWidget* Strip(QWidget* parent, QBoxLayout* layout) {
  auto* strip = new QWidget(parent);
  layout->setContentsMargins(0, 0, 0, 0);
  strip->setLayout(layout);
  return strip;
}

}  // namespace

TSelDir::TSelDir(UiContext& ui) : QDialog(nullptr), ui_(ui) {
  NameDialog(this, "TSelDir", QStringLiteral("Выберите директорию"));
  setMinimumSize(kSize);
  resize(kSize);

  auto* label = new QLabel(QStringLiteral("Выберите каталог:"), this);

  DirectoryListBox1 = Named(new FolderTree(ui_.state.system, FolderTree::DotFolders::kShown, this),
                            "DirectoryListBox1");
  DirectoryListBox1->setToolTip(QStringLiteral("Дерево каталогов"));
  connect(DirectoryListBox1, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) {
            // The signal passes null when no item is current, as when a tree is emptied;
            // directory_ then keeps its last folder.
            if (current) directory_ = DirectoryListBox1->CurrentFolder();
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

  DriveComboBox1 = Named(new QComboBox(this), "DriveComboBox1");
  DriveComboBox1->setToolTip(QStringLiteral("Список логических дисков"));
  // This signal also fires when code changes the index, not only on a choice by the user.
  connect(DriveComboBox1, &QComboBox::currentIndexChanged, this, &TSelDir::DriveComboBox1Change);
  auto* drive = new QHBoxLayout;
  drive->addWidget(DriveComboBox1, 1);
  drive_strip_ = Strip(this, drive);

  auto* ok = NewPictureButton(this, "BitBtn2", QStringLiteral("OK"), {}, pictures::kOk);
  auto* cancel = NewPictureButton(this, "BitBtn1", QStringLiteral("Отмена"), {}, pictures::kClose);
  connect(ok, &QPushButton::clicked, this, &TSelDir::BitBtn2Click);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* tree_and_buttons = new QHBoxLayout;
  tree_and_buttons->addWidget(DirectoryListBox1, 1);
  tree_and_buttons->addWidget(button_strip_);

  auto* middle = new QVBoxLayout;
  middle->setContentsMargins(8, 6, 8, 4);
  middle->addWidget(label);
  middle->addLayout(tree_and_buttons, 1);
  middle->addWidget(drive_strip_);

  bottom_strip_ =
      SetDialogFrame(this, {pictures::kDirectory, QString::fromUtf8(kBackupHeading), {}}, middle,
                     {}, {ok, cancel});
  // Has to come after the frame is built, since SetHeading and hideEvent rely on this pointer.
  header_ = findChild<HeaderStrip*>();
  BuildCreateDirPanel();
}

QWidget* TSelDir::BuildCreateDirPanel() {
  CreateDirPanel = NewOverlayPanel(this, "CreateDirPanel");
  NewDirEdit = NewEdit(CreateDirPanel, "NewDirEdit");
  connect(NewDirEdit, &QLineEdit::returnPressed, this, &TSelDir::BitBtn3Click);
  auto* ok = NewPictureButton(CreateDirPanel, "BitBtn3", QStringLiteral("OK"),
                              QStringLiteral("Создание каталога"), pictures::kOk);
  auto* cancel = NewPictureButton(CreateDirPanel, "BitBtn4", QStringLiteral("Отмена"),
                                  QStringLiteral("Отмена создания каталога"), pictures::kClose);
  connect(ok, &QPushButton::clicked, this, &TSelDir::BitBtn3Click);
  connect(cancel, &QPushButton::clicked, this, &TSelDir::BitBtn4Click);
  LayOutInputPanel(CreateDirPanel, QStringLiteral("Введите название нового каталога:"), NewDirEdit,
                   ok, cancel);
  CreateDirPanel->layout()->setContentsMargins(12, 10, 12, 10);
  CreateDirPanel->resize(kPanelSize);
  return CreateDirPanel;
}

void TSelDir::SetDirectory(const std::string& folder) {
  directory_ = platform::NormalFolder(folder);
  Refresh();
}

void TSelDir::SetHeading(const QString& heading) { header_->SetTitle(heading); }

void TSelDir::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // A spontaneous hide comes from the window system, for example on minimizing; the caller's
  // heading must survive it.
  if (!event->spontaneous()) header_->SetTitle(QString::fromUtf8(kBackupHeading));
}

void TSelDir::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Restoring a minimized window is not a new showing, so the result, the panel and the tree stay
  // as they are.
  if (event->spontaneous()) return;
  // The instance is reused: without this line a cancelled showing would return the folder accepted
  // in the one before.
  result_ = "!Cancel";
  SetPanelOpen(false);
  if (directory_.empty()) directory_ = platform::NormalFolder(ui_.state.system.CurrentDirectory());
  DirectoryListBox1->FillDriveList(*DriveComboBox1, directory_);
  Refresh();  // the folders may have changed since the last opening
}

void TSelDir::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The panel is in no layout and is centred by hand: in a 515 by 350 dialog the 380 by 110 panel
  // goes to 67, 120. The constructor's resize does not get here before the panel exists, because
  // Qt holds the event back until the dialog is shown.
  CreateDirPanel->move((width() - CreateDirPanel->width()) / 2,
                       (height() - CreateDirPanel->height()) / 2);
}

void TSelDir::keyPressEvent(QKeyEvent* event) {
  // QDialog answers Escape by rejecting, which would close the whole picker instead of just the
  // panel.
  if (event->key() == Qt::Key_Escape && CreateDirPanel->isVisible()) {
    BitBtn4Click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TSelDir::Refresh() {
  DirectoryListBox1->ShowFolder(directory_);
  // Read back rather than assumed, so that OK returns the folder the tree really selects, whatever
  // ShowFolder made of the path.
  directory_ = DirectoryListBox1->CurrentFolder();
}

void TSelDir::SetPanelOpen(bool open) {
  // The panel is a child of the dialog and of none of these parts, so it stays usable while they
  // are disabled.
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
  // Only the panel goes now; the other parts stay disabled until SetPanelOpen(false) at the end,
  // after a notice has been answered.
  CreateDirPanel->hide();
  const std::string typed = NewDirEdit->text().toStdString();
  // No value means that the text is refused. With /data selected, "New" and "/data/New" both give
  // /data/New, while "../x" and "a/b" give nothing.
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
  // Also reached when the removal failed: the tree goes from /data/Archive to /data either way,
  // and only the answer "no" keeps the selection.
  SetDirectory(platform::ParentFolder(folder));
}

void TSelDir::BitBtn2Click() {
  result_ = platform::FolderWithSeparator(directory_);
  accept();
}

}  // namespace rezerv
