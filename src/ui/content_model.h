#pragma once
// The tree of a copy's contents for a tree view: columns "Имя", "Размер", "Изменен", and a tick
// before each name that the user sets on files and folders. It reads the Qt-free ContentTree,
// which holds the rows and the ticks, and asks nothing of it but what the view shows, so a copy
// of 100,000 entries is shown at once.

#include <QAbstractItemModel>
#include <memory>

#include "backup/content_tree.h"

namespace rezerv {

class ContentModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit ContentModel(QObject* parent);

  // Shows tree (std::nullptr: nothing); the ticks start cleared.
  void SetTree(std::unique_ptr<ContentTree> tree);
  const ContentTree* tree() const { return tree_.get(); }
  // The node an index shows; -1 for the invisible root.
  int NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(int node, int column = 0) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 signals:
  // A tick was set or cleared.
  void TicksChanged();

 private:
  // Tells the view that the ticks of node, of all below it and of all above it changed.
  void TicksChangedAround(int node);

  std::unique_ptr<ContentTree> tree_;
};

}  // namespace rezerv
