/*
 * Presents a ContentTree to a Qt view. Each index carries a node number as its internal id and -1
 * stands for the invisible root, so NodeOf and IndexOf translate between the two sides and the
 * other methods ask the tree by node. A tick set by the user goes through setData into the tree;
 * dataChanged then makes the view read the new states back through data. Without a tree the model
 * has no rows.
 */
#include "ui/content_model.h"

#include <string_view>
#include <utility>

#include "ui/entry_texts.h"
#include "ui/qt_text.h"

namespace rezerv {

namespace {

constexpr int kColumns = 3;

}  // namespace

ContentModel::ContentModel(QObject* parent) : QAbstractItemModel(parent) {}

void ContentModel::SetTree(std::unique_ptr<ContentTree> tree) {
  // Indexes hold node numbers of the old tree, so the swap stays inside a model reset, which makes
  // views drop them.
  beginResetModel();
  tree_ = std::move(tree);
  endResetModel();
}

int ContentModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<int>(index.internalId()) : -1;
}

QModelIndex ContentModel::IndexOf(int node, int column) const {
  if (!tree_ || node < 0) return {};
  return createIndex(tree_->node(node).row, column, static_cast<quintptr>(node));
}

QModelIndex ContentModel::index(int row, int column, const QModelIndex& parent) const {
  if (!tree_ || column < 0 || column >= kColumns || row < 0) return {};
  const std::vector<int>& children = tree_->Children(NodeOf(parent));
  if (row >= static_cast<int>(children.size())) return {};
  return createIndex(row, column, static_cast<quintptr>(children[static_cast<size_t>(row)]));
}

QModelIndex ContentModel::parent(const QModelIndex& child) const {
  if (!tree_ || !child.isValid()) return {};
  return IndexOf(tree_->node(NodeOf(child)).parent);
}

int ContentModel::rowCount(const QModelIndex& parent) const {
  // Only column 0 has children, as Qt views expect. The root's invalid index has column -1 and so
  // passes this test.
  if (!tree_ || parent.column() > 0) return 0;
  return static_cast<int>(tree_->Children(NodeOf(parent)).size());
}

int ContentModel::columnCount(const QModelIndex&) const { return kColumns; }

QVariant ContentModel::data(const QModelIndex& index, int role) const {
  if (!tree_ || !index.isValid()) return {};
  const int node = NodeOf(index);
  const ContentTree::Node& shown = tree_->node(node);
  const ArchiveEntry* entry = tree_->EntryOf(node);
  if (role == Qt::CheckStateRole && index.column() == 0) {
    switch (tree_->TickOf(node)) {
      case ContentTree::Tick::kNone:
        return Qt::Unchecked;
      case ContentTree::Tick::kSome:
        return Qt::PartiallyChecked;
      case ContentTree::Tick::kAll:
        return Qt::Checked;
    }
  }
  if (role == Qt::ToolTipRole && index.column() == 0) return Text(shown.path);
  if (role == Qt::TextAlignmentRole && index.column() == 1) {
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  }
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case 0:
      // shown.name is an offset into the path: "docs/a.txt" with offset 5 shows "a.txt".
      return Text(std::string_view(shown.path).substr(shown.name));
    case 1:
      return entry && !shown.folder ? ShownBytes(entry->size) : QString();
    case 2:
      return entry ? ShownModified(entry->modified) : QString();
  }
  return {};
}

bool ContentModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!tree_ || !index.isValid() || role != Qt::CheckStateRole) return false;
  const int node = NodeOf(index);
  // A partial tick counts as ticked here; only Unchecked clears.
  tree_->SetTicked(node, value.value<Qt::CheckState>() != Qt::Unchecked);
  TicksChangedAround(node);
  emit TicksChanged();
  return true;
}

// A tick on a folder can alter the state of its descendants and ancestors. The first loop walks
// down with its own stack instead of recursion and sends one signal per group of siblings, since a
// dataChanged range must share one parent. The second climbs from the node itself to the top.
void ContentModel::TicksChangedAround(int node) {
  const QList<int> roles = {Qt::CheckStateRole};
  std::vector<int> below = {node};
  while (!below.empty()) {
    const int next = below.back();
    below.pop_back();
    const std::vector<int>& children = tree_->Children(next);
    if (children.empty()) continue;
    emit dataChanged(IndexOf(children.front()), IndexOf(children.back()), roles);
    for (int child : children) {
      if (!tree_->Children(child).empty()) below.push_back(child);
    }
  }
  for (int up = node; up >= 0; up = tree_->node(up).parent) {
    emit dataChanged(IndexOf(up), IndexOf(up), roles);
  }
}

Qt::ItemFlags ContentModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0) flags |= Qt::ItemIsUserCheckable;
  if (tree_ && tree_->Children(NodeOf(index)).empty()) flags |= Qt::ItemNeverHasChildren;
  return flags;
}

QVariant ContentModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kHeaders[kColumns] = {"Имя", "Размер", "Изменен"};
  return section >= 0 && section < kColumns ? QString::fromUtf8(kHeaders[section]) : QVariant();
}

}  // namespace rezerv
