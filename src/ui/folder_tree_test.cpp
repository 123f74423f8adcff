// The folder tree of the editor and the picker: the walk down to a folder, the order of the
// sub-folders, the dot-folders, and the drive list.

#include "ui/folder_tree.h"

#include <gmock/gmock.h>

#include <QComboBox>

#include "support/ui/ui_test_fixture.h"

namespace rezerv::testing {
namespace {

using ::testing::ElementsAre;

class FolderTreeTest : public UiTest {
 protected:
  FolderTreeTest() {
    for (const char* folder : {"home/b", "home/Alpha", "home/alpha", "home/Ёлка", "home/.config",
                               "home/.thunderbird/profile", "mnt/usb/photos"}) {
      MakeDirs(dir / folder);
    }
    WriteFile(dir / "home/file.txt", "");
    system.drives = {"/", dir / "mnt/usb/"};
  }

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
  tree.ShowFolder(dir / "home/");
  EXPECT_EQ(tree.CurrentFolder(), dir / "home");
  EXPECT_EQ(tree.topLevelItem(0)->text(0).toStdString(), "/");
  EXPECT_EQ(Levels(tree).back(), "home");
  EXPECT_THAT(Children(tree.currentItem()),
              ElementsAre(".config", ".thunderbird", "Alpha", "alpha", "b", "Ёлка"));

  // A folder that no listing shows is shown all the same.
  tree.ShowFolder(dir / "home/gone");
  EXPECT_EQ(tree.CurrentFolder(), dir / "home/gone");
  EXPECT_THAT(Children(tree.currentItem()->parent()),
              ElementsAre(".config", ".thunderbird", "Alpha", "alpha", "b", "Ёлка", "gone"));

  // A folder on another drive: the tree starts at that drive.
  tree.ShowFolder(dir / "mnt/usb/photos");
  EXPECT_THAT(Levels(tree), ElementsAre(dir / "mnt/usb", "photos"));
}

TEST_F(FolderTreeTest, DotFoldersCanBeLeftOut) {
  FolderTree tree(system, FolderTree::DotFolders::kHidden, nullptr);
  tree.ShowFolder(dir / "home");
  EXPECT_THAT(Children(tree.currentItem()), ElementsAre("Alpha", "alpha", "b", "Ёлка"));
}

TEST_F(FolderTreeTest, TheDriveListKeepsItsChoiceWhileTheDriveIsMounted) {
  FolderTree tree(system, FolderTree::DotFolders::kShown, nullptr);
  EXPECT_EQ(tree.DriveOf(dir / "mnt/usb/photos"), dir / "mnt/usb");
  EXPECT_EQ(tree.DriveOf(dir / "mnt"), "/");
  QComboBox list;
  tree.FillDriveList(list, dir / "mnt/usb/photos");
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.currentText().toStdString(), dir / "mnt/usb/");
  EXPECT_EQ(list.currentData().toString().toStdString(), dir / "mnt/usb");
  tree.FillDriveList(list, dir / "home");
  EXPECT_EQ(list.currentIndex(), 1);
  system.drives = {"/"};
  tree.FillDriveList(list, dir / "home");
  EXPECT_EQ(list.currentText().toStdString(), "/");
}

}  // namespace
}  // namespace rezerv::testing
