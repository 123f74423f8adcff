#include "ui/folder_tree.h"

#include <QHeaderView>
#include <algorithm>
#include <vector>

#include "platform/paths.h"
#include "platform/text_codec.h"
#include "ui/qt_text.h"

namespace rezerv {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;

std::string PathOf(const QTreeWidgetItem* item) {
  return item->data(0, kPathRole).toString().toStdString();
}

std::string Child(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!platform::EndsWithSeparator(path)) path += platform::kPathSeparator;
  path += name;
  return path;
}

}  // namespace

FolderTree::FolderTree(platform::System& system, QWidget* parent)
    : QTreeWidget(parent), system_(system) {
  setColumnCount(1);
  header()->hide();
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QTreeWidget::itemExpanded, this, &FolderTree::Fill);
}

QTreeWidgetItem* FolderTree::NewItem(const std::string& path, const QString& name) {
  auto* item = new QTreeWidgetItem(QStringList{name});
  item->setData(0, kPathRole, Text(path));
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

void FolderTree::Fill(QTreeWidgetItem* item) {
  if (item->data(0, kFilledRole).toBool()) return;
  item->setData(0, kFilledRole, true);
  const std::string folder = PathOf(item);
  std::vector<std::string> names;
  for (const platform::DirEntry& entry : system_.ListDirectory(folder)) {
    if (entry.is_directory && !entry.name.starts_with('.')) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = platform::AnsiLowerCase(a), lb = platform::AnsiLowerCase(b);
    return la != lb ? la < lb : a < b;
  });
  for (const std::string& name : names) item->addChild(NewItem(Child(folder, name), Text(name)));
  if (names.empty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void FolderTree::ShowDrive(const std::string& drive) {
  clear();
  std::string root = drive;
  while (root.size() > 1 && platform::EndsWithSeparator(root)) root.pop_back();
  QTreeWidgetItem* item = NewItem(root, Text(root));
  addTopLevelItem(item);
  item->setExpanded(true);
  setCurrentItem(item);
}

std::string FolderTree::CurrentFolder() const {
  const QTreeWidgetItem* item = currentItem();
  return item ? PathOf(item) : std::string();
}

bool FolderTree::SelectFolder(const std::string& path) {
  QTreeWidgetItem* item = topLevelItem(0);
  while (item != nullptr) {
    const std::string folder = PathOf(item);
    if (folder == path) {
      setCurrentItem(item);
      scrollToItem(item);
      return true;
    }
    item->setExpanded(true);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < item->childCount() && next == nullptr; ++i) {
      const std::string child = PathOf(item->child(i));
      if (path == child || path.starts_with(Child(child, ""))) next = item->child(i);
    }
    item = next;
  }
  return false;
}

}  // namespace rezerv
