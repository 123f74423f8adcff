// The path helpers of the folder settings and the folder picker (POSIX forms).

#include "platform/paths.h"

#include <gtest/gtest.h>

namespace rezerv::platform {
namespace {

TEST(Paths, UnderFolderPutsOnlyRelativePathsBelowTheFolder) {
  EXPECT_EQ(UnderFolder("/opt/rezerv/", "./"), "/opt/rezerv/./");
  EXPECT_EQ(UnderFolder("/opt/rezerv/", "backup/"), "/opt/rezerv/backup/");
  EXPECT_EQ(UnderFolder("/opt/rezerv/", "/srv/backup/"), "/srv/backup/");
  EXPECT_FALSE(IsAbsolutePath(""));
  EXPECT_FALSE(IsAbsolutePath("C:\\Data"));  // a file name like any other on POSIX
}

TEST(Paths, NormalFolderHasSingleSeparatorsAndNoDotLevels) {
  const std::pair<const char*, const char*> cases[] = {
      {"/", "/"},
      {"//", "/"},
      {"/data/", "/data"},
      {"/data//x/./", "/data/x"},
      {"/data/x/../y", "/data/y"},
      {"/../..", "/"},
      {"/opt/rezerv/./", "/opt/rezerv"},
      {"relative/./x", "relative/./x"},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(NormalFolder(path), folder) << path;
}

TEST(Paths, ParentAndTrailingSeparatorStopAtTheRoot) {
  EXPECT_EQ(ParentFolder("/data/x"), "/data");
  EXPECT_EQ(ParentFolder("/data"), "/");
  EXPECT_EQ(ParentFolder("/"), "/");
  EXPECT_EQ(FolderWithSeparator("/data"), "/data/");
  EXPECT_EQ(FolderWithSeparator("/"), "/");
  EXPECT_EQ(FolderWithSeparator("Daily/"), "Daily/");
}

}  // namespace
}  // namespace rezerv::platform
