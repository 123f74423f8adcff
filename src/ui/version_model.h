#pragma once
// The versions a search across copies found, for a tree view: one row per version (equal ones
// once) with the stored path, size and modification time, and below it one row per copy that
// holds it, with the copy's date, copy folder and root. Columns "Файл / копия", "Размер",
// "Изменен", "Каталог копий", "Корень".

#include <QAbstractItemModel>
#include <optional>
#include <vector>

#include "backup/version_search.h"
#include "core/program_state.h"

namespace rezerv {

class VersionModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  VersionModel(const ProgramSettings& settings, QObject* parent);

  void SetVersions(std::vector<FileVersionFound> versions);
  const std::vector<FileVersionFound>& versions() const { return versions_; }

  // The version an index shows, or the version of the copy it shows.
  std::optional<size_t> VersionOf(const QModelIndex& index) const;
  // The copy an index shows: the one of a copy row, the newest holding it for a version row.
  const FoundCopy* CopyOf(const QModelIndex& index) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const ProgramSettings& settings_;
  std::vector<FileVersionFound> versions_;
};

// How the restore window names a copy's root: "основной: <path>" or "резервный: <path>".
QString CopyRootText(const FoundCopy& copy);

}  // namespace rezerv
