#pragma once
// The folder tree of the task editor and of the folder picker (DirectoryListBox1), with the
// drive list beside it (DriveComboBox1). The tree shows one drive (on POSIX a mounted file
// system): its root folder and, level by level down to the selected folder, each folder with
// its sub-folders; a folder's sub-folders are read from the system once, when it is first
// opened, and sorted by name, letter case ignored. The current folder is the selected one.

#include <QComboBox>
#include <QTreeWidget>
#include <string>

#include "platform/system.h"

namespace rezerv {

class FolderTree : public QTreeWidget {
  Q_OBJECT

 public:
  // Whether folders whose names begin with "." are shown.
  enum class DotFolders { kShown, kHidden };

  FolderTree(platform::System& system, DotFolders dot_folders, QWidget* parent);

  // Rebuilds the tree for folder (an absolute path, a trailing separator allowed): the drive
  // that holds it, the levels down to it opened, folder selected. A level that the listing of
  // its parent does not show (gone, or the parent unreadable) is shown all the same. Emits no
  // change of the current item.
  void ShowFolder(const std::string& folder);
  // The selected folder: an absolute path without trailing separator, except for a root ("/").
  // Empty before a folder is shown.
  std::string CurrentFolder() const;
  // The drive whose tree shows a folder: the longest mounted drive that holds it, else its
  // root.
  std::string DriveOf(const std::string& folder) const;

  // Fills a drive list with the mounted drives (as the system names them; the item data is
  // the drive as a folder). The drive chosen before stays chosen while it is mounted, else the
  // drive that holds folder is chosen. Emits no change.
  void FillDriveList(QComboBox& list, const std::string& folder) const;

 private:
  QTreeWidgetItem* NewItem(const std::string& path, const QString& name) const;
  // Reads the sub-folders of an item once.
  void Fill(QTreeWidgetItem* item);

  platform::System& system_;
  DotFolders dot_folders_;
};

}  // namespace rezerv
