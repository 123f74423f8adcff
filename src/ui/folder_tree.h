#pragma once
// The folder tree of one drive: the drive's root folder with its sub-folders, read from the
// system one level at a time as the user opens them. Folders whose names begin with "." are
// not shown. The current folder is the selected one.

#include <QTreeWidget>
#include <string>

#include "platform/system.h"

namespace rezerv {

class FolderTree : public QTreeWidget {
  Q_OBJECT

 public:
  FolderTree(platform::System& system, QWidget* parent);

  // Shows the tree of a drive (a mount point, with or without its trailing separator), its
  // root folder opened and selected.
  void ShowDrive(const std::string& drive);
  // The selected folder's path: the drive's root as the drive names it without its trailing
  // separator ("/" stays "/"), a sub-folder as its parent's path, the separator and its name.
  // Empty before a drive is shown.
  std::string CurrentFolder() const;
  // Opens the folders down to path (a folder below the shown drive) and selects it; false
  // when it is not in the tree.
  bool SelectFolder(const std::string& path);

 private:
  QTreeWidgetItem* NewItem(const std::string& path, const QString& name);
  // Reads the sub-folders of an item once.
  void Fill(QTreeWidgetItem* item);

  platform::System& system_;
};

}  // namespace rezerv
