/*
 * Serves a two-level tree from one vector of found versions without building node objects: an
 * index's internal id alone tells its level and the version it belongs to. index() and parent()
 * write and read that id, VersionOf() and CopyOf() turn an index back into data, and data() builds
 * its texts on those two. SetVersions() swaps the whole vector inside a model reset, so indexes
 * and CopyOf() pointers taken before it must not be used afterwards.
 */
#include "ui/version_model.h"

#include <utility>

#include "core/copy_folder.h"
#include "platform/date_time.h"
#include "ui/entry_texts.h"
#include "ui/qt_text.h"

namespace rezerv {

namespace {

constexpr int kColumns = 5;

// A version row's internal id is 0; a copy row's is its version's position + 1.
constexpr quintptr kVersionRow = 0;

}  // namespace

QString CopyRootText(const FoundCopy& copy) {
  return (copy.root == CopyRoot::kMain ? QStringLiteral("основной: ")
                                       : QStringLiteral("резервный: ")) +
         Text(copy.root_path);
}

// Only a reference to the settings is kept, and data() reads it whenever a copy's folder is shown,
// so the settings must outlive the model.
VersionModel::VersionModel(const ProgramSettings& settings, QObject* parent)
    : QAbstractItemModel(parent), settings_(settings) {}

void VersionModel::SetVersions(std::vector<FileVersionFound> versions) {
  beginResetModel();
  versions_ = std::move(versions);
  endResetModel();
}

std::optional<size_t> VersionModel::VersionOf(const QModelIndex& index) const {
  if (!index.isValid()) return std::nullopt;
  if (index.internalId() == kVersionRow) return static_cast<size_t>(index.row());
  // Undoes the + 1 of index(): id 3 is version 2, whatever row the copy itself has.
  return static_cast<size_t>(index.internalId() - 1);
}

const FoundCopy* VersionModel::CopyOf(const QModelIndex& index) const {
  const std::optional<size_t> version = VersionOf(index);
  if (!version) return nullptr;
  const std::vector<FoundCopy>& copies = versions_[*version].copies;
  // A version row stands for its first copy, a copy row for the one at its own row. The bounds
  // check below gives nullptr for a version without copies.
  const size_t at = index.internalId() == kVersionRow ? 0 : static_cast<size_t>(index.row());
  return at < copies.size() ? &copies[at] : nullptr;
}

QModelIndex VersionModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= kColumns) return {};
  if (!parent.isValid()) {
    if (row >= static_cast<int>(versions_.size())) return {};
    return createIndex(row, column, kVersionRow);
  }
  if (parent.internalId() != kVersionRow) return {};
  const size_t version = static_cast<size_t>(parent.row());
  if (row >= static_cast<int>(versions_[version].copies.size())) return {};
  // The second copy of the third version gets row 1 and id 3, from which parent() finds its way
  // back to row 2.
  return createIndex(row, column, static_cast<quintptr>(version + 1));
}

QModelIndex VersionModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == kVersionRow) return {};
  // The parent is given in column 0, the only column under which rowCount() reports children.
  return createIndex(static_cast<int>(child.internalId() - 1), 0, kVersionRow);
}

int VersionModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(versions_.size());
  if (parent.column() > 0 || parent.internalId() != kVersionRow) return 0;
  return static_cast<int>(versions_[static_cast<size_t>(parent.row())].copies.size());
}

int VersionModel::columnCount(const QModelIndex&) const { return kColumns; }

QVariant VersionModel::data(const QModelIndex& index, int role) const {
  const std::optional<size_t> at = VersionOf(index);
  if (!at) return {};
  const FileVersionFound& version = versions_[*at];
  const bool version_row = index.internalId() == kVersionRow;
  if (role == Qt::TextAlignmentRole && index.column() == 1) {
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  }
  if (role == Qt::ToolTipRole && index.column() == 0) {
    return version_row ? Text(version.path) : Text(CopyOf(index)->path);
  }
  if (role != Qt::DisplayRole) return {};
  // Size and time stand on the version row, shared by its copies; a copy row leaves them blank and
  // fills the root column instead, which is blank for a version.
  if (version_row) {
    switch (index.column()) {
      case 0:
        return Text(version.path);
      case 1:
        return ShownBytes(version.size);
      case 2:
        return ShownModified(version.modified);
      case 3:
        return QStringLiteral("копий: ") + QString::number(version.copies.size());
    }
    return {};
  }
  const FoundCopy& copy = *CopyOf(index);
  switch (index.column()) {
    case 0:
      return Text(platform::ShownDate(copy.date_stamp));
    case 3:
      return Text(SubPath(settings_, copy.folder));
    case 4:
      return CopyRootText(copy);
  }
  return {};
}

QVariant VersionModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kHeaders[kColumns] = {"Файл / копия", "Размер", "Изменен",
                                                 "Каталог копий", "Корень"};
  return section >= 0 && section < kColumns ? QString::fromUtf8(kHeaders[section]) : QVariant();
}

}  // namespace rezerv
