// The folder tree of the editor and the picker: the walk down to a folder, the order of the
// sub-folders, the dot-folders, and the drive list.

#include "ui/folder_tree.h"

#include <gmock/gmock.h>

#include <QComboBox>

#include "support/native_path.h"
#include "support/ui/ui_test_fixture.h"

namespace rezerv::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The drive that holds the test's folder: "/" on POSIX, "C:\" on Windows.
const std::string kDrive = NativeAbsolute("/");

// The folders of the fixture's home, in the tree's order: "Alpha" and "alpha" are two folders
// where names have a letter case, one on Windows.
std::vector<std::string> HomeFolders(bool dot_folders) {
  std::vector<std::string> names;
  if (dot_folders) names = {".config", ".thunderbird"};
  names.push_back("Alpha");
#ifndef _WIN32
  names.push_back("alpha");
#endif
  names.insert(names.end(), {"b", "Ёлка"});
  return names;
}

class FolderTreeTest : public UiTest {
 protected:
  FolderTreeTest() {
    for (const char* folder : {"home/b", "home/Alpha", "home/alpha", "home/Ёлка", "home/.config",
                               "home/.thunderbird/profile", "mnt/usb/photos"}) {
      MakeDirs(dir / folder);
    }
    WriteFile(dir / "home/file.txt", "");
    system.drives = {kDrive, usb + Native("/")};
  }

  // The folder of the test standing for a second drive.
  const std::string usb = dir / Native("mnt/usb");

  static std::vector<std::string> Children(const QTreeWidgetItem* item) {
    std::vector<std::string> names;
    for (int i = 0; item && i < item->childCount(); ++i) {
      names.push_back(item->child(i)->text(0).toStdString());
    }
    return names;
  }
  // The texts of the items from the top down to the current one.
  static std::vector<std::string> Levels(const QTreeWidget& tree) {
    std::vector<std::string> levels;
    for (const QTreeWidgetItem* item = tree.currentItem(); item; item = item->parent()) {
      levels.insert(levels.begin(), item->text(0).toStdString());
    }
    return levels;
  }
};

TEST_F(FolderTreeTest, TheTreeWalksDownToAFolderAndSortsItsSubFolders) {
  FolderTree tree(system, FolderTree::DotFolders::kShown, nullptr);
  tree.ShowFolder(dir / Native("home/"));
  EXPECT_EQ(tree.CurrentFolder(), dir / "home");
  EXPECT_EQ(tree.topLevelItem(0)->text(0).toStdString(), kDrive);
  EXPECT_EQ(Levels(tree).back(), "home");
  EXPECT_THAT(Children(tree.currentItem()), ElementsAreArray(HomeFolders(true)));

  // A folder that no listing shows is shown all the same.
  tree.ShowFolder(dir / Native("home/gone"));
  EXPECT_EQ(tree.CurrentFolder(), dir / Native("home/gone"));
  std::vector<std::string> with_gone = HomeFolders(true);
  with_gone.push_back("gone");
  EXPECT_THAT(Children(tree.currentItem()->parent()), ElementsAreArray(with_gone));

  // A folder on another drive: the tree starts at that drive.
  tree.ShowFolder(usb + Native("/photos"));
  EXPECT_THAT(Levels(tree), ElementsAre(usb, "photos"));
}

TEST_F(FolderTreeTest, DotFoldersCanBeLeftOut) {
  FolderTree tree(system, FolderTree::DotFolders::kHidden, nullptr);
  tree.ShowFolder(dir / "home");
  EXPECT_THAT(Children(tree.currentItem()), ElementsAreArray(HomeFolders(false)));
}

TEST_F(FolderTreeTest, TheDriveListKeepsItsChoiceWhileTheDriveIsMounted) {
  FolderTree tree(system, FolderTree::DotFolders::kShown, nullptr);
  const std::string photos = usb + Native("/photos");
  EXPECT_EQ(tree.DriveOf(photos), usb);
  EXPECT_EQ(tree.DriveOf(dir / "mnt"), kDrive);
  QComboBox list;
  tree.FillDriveList(list, photos);
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.currentText().toStdString(), usb + Native("/"));
  EXPECT_EQ(list.currentData().toString().toStdString(), usb);
  tree.FillDriveList(list, dir / "home");
  EXPECT_EQ(list.currentIndex(), 1);
  system.drives = {kDrive};
  tree.FillDriveList(list, dir / "home");
  EXPECT_EQ(list.currentText().toStdString(), kDrive);
}

}  // namespace
}  // namespace rezerv::testing
