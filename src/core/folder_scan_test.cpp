#include "core/folder_scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/native_path.h"
#include "support/test_system.h"

namespace rezerv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::MakeDirs;
using testing::Native;
using testing::TempDir;
using testing::WriteFile;

// The real system, with folders that cannot be read (tests may run as root, who reads all).
class UnreadableFolders : public platform::SystemWrapper {
 public:
  UnreadableFolders() : SystemWrapper(testing::RealSystem()) {}
  std::vector<platform::DirEntry> ListDirectory(const std::string& path) override {
    listed.push_back(path);
    if (unreadable.count(path)) return {};
    return target().ListDirectory(path);
  }
  std::set<std::string> unreadable;
  std::vector<std::string> listed;
};

std::set<std::string> Extensions(const ExtensionTable& table, const std::string& root) {
  std::set<std::string> found;
  for (const ExtensionRow& row : table.rows()) {
    EXPECT_EQ(row.root, root);
    EXPECT_FALSE(row.left_out);
    found.insert(row.extension);
  }
  return found;
}

TEST(FolderScanTest, ListsTheTypesOfTheWholeTreeOnce) {
  TempDir dir;
  const std::string root = dir / "docs";
  for (const char* file : {"a.DOC", "b.doc", "c.txt", "Makefile", ".profile", "archive.tar.gz",
                           "sub/deeper/report.Pdf", "sub/.hidden/secret.key", ".git/config.lock",
                           "sub/semi;colon.a;b", "locked/inside.bin"}) {
    WriteFile(dir / Native("docs/" + std::string(file)), "");
  }
  MakeDirs(dir / Native("docs/empty"));
#ifdef _WIN32
  // Windows names hold no control character and no byte that is not UTF-8, and the C++ library
  // of the Windows build makes no symbolic links: the link's name is a plain file there.
  WriteFile(dir / "docs\\link.lnk", "");
#else
  for (const char* file : {"sub/line\nbreak.x\ny", "sub/odd.\xff"}) {
    WriteFile(dir / ("docs/" + std::string(file)), "");
  }
  // A loop through a symbolic link, and a link to a folder outside the tree.
  std::filesystem::create_directory_symlink(root, dir / "docs/sub/loop");
  WriteFile(dir / "elsewhere/outside.iso", "");
  std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "docs/elsewhere");
  std::filesystem::create_symlink(dir / "docs/c.txt", dir / "docs/link.lnk");
#endif

  UnreadableFolders system;
  system.unreadable.insert(root + Native("/locked"));
  const std::string cwd = system.CurrentDirectory();
  ExtensionTable table;
  std::vector<std::string> entered;
  ScanFolder(system, root, table, [&](const std::string& path) { entered.push_back(path); });

#ifdef _WIN32
  const std::set<std::string> expected = {"doc", "txt", "gz", "pdf", "lnk"};
#else
  const std::set<std::string> expected = {"DOC", "doc", "txt", "gz", "Pdf", "lnk"};
#endif
  EXPECT_EQ(Extensions(table, root), expected);
  EXPECT_EQ(table.rows().size(), expected.size());
  const std::set<std::string> entered_set(entered.begin(), entered.end());
  EXPECT_EQ(entered_set,
            (std::set<std::string>{root + Native("/sub"), root + Native("/sub/deeper"),
                                   root + Native("/empty"), root + Native("/locked")}));
  EXPECT_EQ(entered.size(), entered_set.size());
  EXPECT_EQ(system.listed.size(), 5u);  // the root and each folder entered, once each
  EXPECT_EQ(system.CurrentDirectory(), cwd);
}

TEST(FolderScanTest, AFolderReachedTwiceThroughABindMountIsEnteredOnce) {
  // A bind mount shows the same folder (device and inode) under a second path; a system that
  // says so stands in for one.
  class BoundTwice : public platform::SystemWrapper {
   public:
    BoundTwice() : SystemWrapper(testing::RealSystem()) {}
    std::optional<platform::FolderId> FolderIdentity(const std::string& path) override {
      if (path.ends_with(Native("/mnt"))) return target().FolderIdentity(root);
      return target().FolderIdentity(path);
    }
    std::string root;
  };
  TempDir dir;
  WriteFile(dir / Native("t/a.txt"), "");
  WriteFile(dir / Native("t/mnt/b.bin"), "");
  BoundTwice system;
  system.root = dir / "t";
  ExtensionTable table;
  std::vector<std::string> entered;
  ScanFolder(system, system.root, table, [&](const std::string& path) { entered.push_back(path); });
  EXPECT_THAT(entered, IsEmpty());
  EXPECT_EQ(Extensions(table, system.root), (std::set<std::string>{"txt"}));
}

TEST(FolderScanTest, AMissingOrUnreadableRootAddsNothing) {
  TempDir dir;
  UnreadableFolders system;
  ExtensionTable table;
  ScanFolder(system, dir / "missing", table, {});
  WriteFile(dir / Native("locked/a.txt"), "");
  system.unreadable.insert(dir / "locked");
  ScanFolder(system, dir / "locked", table, {});
  EXPECT_TRUE(table.empty());
}

TEST(FolderScanTest, ARootWithATrailingSeparatorGetsNoDoubleSeparator) {
  TempDir dir;
  WriteFile(dir / Native("sub/a.txt"), "");
  ExtensionTable table;
  std::vector<std::string> entered;
  ScanFolder(testing::RealSystem(), dir.path(), table,
             [&](const std::string& path) { entered.push_back(path); });
  EXPECT_THAT(entered, ElementsAre(dir / "sub"));
  EXPECT_THAT(table.rows(), ElementsAre(ExtensionRow{dir.path(), "txt", false}));
}

}  // namespace
}  // namespace rezerv
