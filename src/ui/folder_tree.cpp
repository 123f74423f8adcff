/*
 * Keeps a tree of folders that is read from the system level by level, each item carrying its full
 * path and a mark once its sub-folders have been read. Opening an item by hand reaches Fill
 * through the itemExpanded signal; ShowFolder works with signals blocked and so calls Fill itself
 * on the way down. DriveOf chooses the top item there and the fallback choice in FillDriveList.
 */
#include "ui/folder_tree.h"

#include <QHeaderView>
#include <QIcon>
#include <QSignalBlocker>
#include <algorithm>
#include <vector>

#include "platform/paths.h"
#include "platform/text_codec.h"
#include "ui/pictures.h"
#include "ui/qt_text.h"

namespace rezerv {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;

std::string PathOf(const QTreeWidgetItem* item) {
  return item->data(0, kPathRole).toString().toStdString();
}

}  // namespace

FolderTree::FolderTree(platform::System& system, DotFolders dot_folders, QWidget* parent)
    : QTreeWidget(parent), system_(system), dot_folders_(dot_folders) {
  setColumnCount(1);
  header()->hide();
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QTreeWidget::itemExpanded, this, &FolderTree::Fill);
}

QTreeWidgetItem* FolderTree::NewItem(const std::string& path, const QString& name) const {
  auto* item = new QTreeWidgetItem(QStringList{name});
  item->setData(0, kPathRole, Text(path));
  item->setIcon(0, QIcon(pictures::kDirectory));
  // Shows the opening arrow before anything is known about sub-folders; without it an unread item
  // could not be opened by hand. Fill takes the arrow away when it finds none.
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

void FolderTree::Fill(QTreeWidgetItem* item) {
  if (item->data(0, kFilledRole).toBool()) return;
  // Set even if the listing proves empty, so such a folder is not read again until ShowFolder
  // rebuilds the tree.
  item->setData(0, kFilledRole, true);
  const std::string folder = PathOf(item);
  std::vector<std::string> names;
  for (const platform::DirEntry& entry : system_.ListDirectory(folder)) {
    const bool shown = dot_folders_ == DotFolders::kShown || !entry.name.starts_with('.');
    if (entry.is_directory && shown) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = platform::AnsiLowerCase(a), lb = platform::AnsiLowerCase(b);
    // Names equal but for letter case fall back to byte order, which gives "Alpha" before "alpha"
    // whatever order the listing had.
    return la != lb ? la < lb : a < b;
  });
  const std::string prefix = platform::FolderWithSeparator(folder);
  for (const std::string& name : names) item->addChild(NewItem(prefix + name, Text(name)));
  if (names.empty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void FolderTree::ShowFolder(const std::string& folder) {
  const QSignalBlocker rebuild_is_no_choice(this);
  clear();
  const std::string target = platform::NormalFolder(folder);
  const std::string top = DriveOf(target);
  QTreeWidgetItem* item = NewItem(top, Text(top));
  addTopLevelItem(item);

  // The levels below the drive, one by one.
  std::string_view rest = std::string_view(target).substr(std::min(top.size(), target.size()));
  std::string path = top;
  while (!rest.empty()) {
    // On POSIX, "/home/b" below the top "/" leaves "home/b", with no separator in front, while
    // "/mnt/usb/photos" below "/mnt/usb" leaves "/photos".
    if (rest.front() == platform::kPathSeparator) rest.remove_prefix(1);
    const size_t end = rest.find(platform::kPathSeparator);
    const std::string name(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    if (name.empty()) continue;
    path = platform::FolderWithSeparator(path) + name;
    Fill(item);
    item->setExpanded(true);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < item->childCount() && next == nullptr; ++i) {
      // Works because Fill joins folder and name just as path is joined here; the comparison is
      // exact, letter case included.
      if (PathOf(item->child(i)) == path) next = item->child(i);
    }
    if (next == nullptr) {
      next = NewItem(path, Text(name));
      // Added after the sorted names, so a folder missing from the listing comes last.
      item->addChild(next);
    }
    item = next;
  }
  Fill(item);
  item->setExpanded(true);
  setCurrentItem(item);
  scrollToItem(item);
}

std::string FolderTree::CurrentFolder() const {
  const QTreeWidgetItem* item = currentItem();
  return item ? PathOf(item) : std::string();
}

std::string FolderTree::DriveOf(const std::string& folder) const {
  const std::string normal = platform::NormalFolder(folder);
  std::string best;
  for (const std::string& mounted : system_.MountedDrives()) {
    const std::string drive = platform::NormalFolder(mounted);
    // The separator keeps "/mnt/usb" from claiming "/mnt/usb2".
    const bool holds = normal == drive || normal.starts_with(platform::FolderWithSeparator(drive));
    if (holds && drive.size() > best.size()) best = drive;
  }
  if (!best.empty()) return best;
  std::string root = normal;
  while (platform::ParentFolder(root) != root) root = platform::ParentFolder(root);
  return root;
}

void FolderTree::FillDriveList(QComboBox& list, const std::string& folder) const {
  // Read before clear(), which would lose it.
  const QString chosen = list.currentText();
  const QSignalBlocker filling_is_no_choice(&list);
  list.clear();
  for (const std::string& drive : system_.MountedDrives()) {
    list.addItem(Text(drive), Text(platform::NormalFolder(drive)));
  }
  int index = list.findText(chosen);
  // Matches the item data, not the text: a drive listed as "/mnt/usb/" carries "/mnt/usb", the
  // form DriveOf returns.
  if (index < 0) index = list.findData(Text(DriveOf(folder)));
  list.setCurrentIndex(std::max(index, 0));
}

}  // namespace rezerv
