// The path helpers of the folder settings and the folder picker, written in the POSIX form and
// run in the form of the system (Native).

#include "platform/paths.h"

#include <gtest/gtest.h>

#include "platform/text_codec.h"
#include "support/native_path.h"

namespace rezerv::platform {
namespace {

using testing::Native;

TEST(Paths, UnderFolderPutsOnlyRelativePathsBelowTheFolder) {
  const std::string folder = Native("/opt/rezerv/");
  EXPECT_EQ(UnderFolder(folder, Native("./")), Native("/opt/rezerv/./"));
  EXPECT_EQ(UnderFolder(folder, Native("backup/")), Native("/opt/rezerv/backup/"));
  EXPECT_EQ(UnderFolder(folder, Native("/srv/backup/")), Native("/srv/backup/"));
  EXPECT_FALSE(IsAbsolutePath(""));
#ifdef _WIN32
  EXPECT_TRUE(IsAbsolutePath("C:\\Data"));
  EXPECT_TRUE(IsAbsolutePath("\\\\server\\share"));
  EXPECT_FALSE(IsAbsolutePath("C:Data"));  // relative to the working directory of drive C
  EXPECT_EQ(UnderFolder("C:\\Program Files\\rezerv\\", "D:\\Backup\\"), "D:\\Backup\\");
#else
  EXPECT_FALSE(IsAbsolutePath("C:\\Data"));  // a file name like any other on POSIX
#endif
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
  for (const auto& [path, folder] : cases) {
    EXPECT_EQ(NormalFolder(Native(path)), Native(folder)) << path;
  }
#ifdef _WIN32
  EXPECT_EQ(NormalFolder("C:\\"), "C:\\");
  EXPECT_EQ(NormalFolder("C:\\Data\\..\\.."), "C:\\");
  EXPECT_EQ(NormalFolder("D:\\Резерв\\\\Копии\\"), "D:\\Резерв\\Копии");
#endif
}

TEST(Paths, ParentAndTrailingSeparatorStopAtTheRoot) {
  EXPECT_EQ(ParentFolder(Native("/data/x")), Native("/data"));
  EXPECT_EQ(ParentFolder(Native("/data")), Native("/"));
  EXPECT_EQ(ParentFolder(Native("/")), Native("/"));
  EXPECT_EQ(FolderWithSeparator(Native("/data")), Native("/data/"));
  EXPECT_EQ(FolderWithSeparator(Native("/")), Native("/"));
  EXPECT_EQ(FolderWithSeparator(Native("Daily/")), Native("Daily/"));
#ifdef _WIN32
  EXPECT_EQ(ParentFolder("C:\\Data"), "C:\\");
  EXPECT_EQ(ParentFolder("C:\\"), "C:\\");
  EXPECT_EQ(FolderWithSeparator("C:\\"), "C:\\");
#endif
}

TEST(Paths, SubPathsAreComparedInOneForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"Daily/", "Daily/"},
      {"./Daily", "Daily/"},
      {"Daily//", "Daily/"},
      {"Daily/.", "Daily/"},
      {"./Daily/./", "Daily/"},
      {"a//b/./c", "a/b/c/"},
      {".", ""},
      {"./", ""},
      {"", ""},
      {"Daily/..", "Daily/../"},  // ".." is refused elsewhere, never resolved here
  };
  // Where letter case does not count, the one form is in lower case.
  for (const auto& [path, normal] : cases) {
    const std::string expected = Native(kCaseSensitiveNames ? normal : AnsiLowerCase(normal));
    EXPECT_EQ(NormalSubPath(Native(path)), expected) << path;
  }
  EXPECT_TRUE(SameSubPath(Native("./Weekly/"), Native("Weekly//")));
  EXPECT_FALSE(SameSubPath(Native("Weekly/"), Native("Weekly2/")));
  // Letter case counts where file names are case-sensitive.
  EXPECT_EQ(SameSubPath(Native("Weekly/"), Native("weekly/")), !kCaseSensitiveNames);
#ifdef _WIN32
  // Windows reads "/" as "\": a setting stored with either names one folder.
  EXPECT_EQ(NormalSubPath("./Copies/Weekly/"), "copies\\weekly\\");
  EXPECT_TRUE(SameSubPath("Daily/", "Daily\\"));
  EXPECT_TRUE(SameSubPath("Copies/./Weekly", ".\\Copies\\Weekly\\"));
#else
  // "\\" is a letter of a POSIX name.
  EXPECT_FALSE(SameSubPath("Daily\\", "Daily/"));
#endif
}

#ifdef _WIN32
TEST(Paths, WindowsTakesTheSlashForTheSeparator) {
  for (const char* absolute : {"C:/Data", "/Data", "//server/share"}) {
    EXPECT_TRUE(IsAbsolutePath(absolute)) << absolute;
  }
  EXPECT_FALSE(IsAbsolutePath("C:Data/x"));
  EXPECT_EQ(UnderFolder("C:\\rezerv\\", "D:/Backup/"), "D:/Backup/");
  EXPECT_EQ(NormalFolder("C:/Data/x/../y/"), "C:\\Data\\y");
  EXPECT_EQ(NormalFolder("C:/"), "C:\\");
  EXPECT_EQ(FindPathSeparator("a/b\\c"), 1u);
  EXPECT_EQ(FindPathSeparator("a/b\\c", 2), 3u);
}
#endif

// The mark must stay the same from one version to the next: a leftover of the version before an
// update is still known as this program folder's.
TEST(Paths, TemporaryNamesCarryTheMarkOfTheirProgramFolder) {
  EXPECT_EQ(ProgramFolderMark("/opt/rezerv/"), "01a44691");
  EXPECT_NE(ProgramFolderMark("/opt/rezerv2/"), ProgramFolderMark("/opt/rezerv/"));
  const std::string name = TemporaryNameBeside("Backup.cfg", "01a44691", 0xff);
  EXPECT_EQ(name, "Backup.cfg.tmp-01a44691-00000000000000ff");
  EXPECT_EQ(name.size(), std::string("Backup.cfg").size() + kTemporarySuffixLength);
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Backup.cfg.tmp-01a44691-00000000000000ff", "01a44691"},
      {"a.rar.tmp-0123456789abcdef", ""},  // the earlier form, without a mark
      {".tmp-01a44691-00000000000000ff", std::nullopt},
      {".tmp-0123456789abcdef", std::nullopt},
      {"a.tmp-01A44691-00000000000000ff", std::nullopt},
      {"a.tmp-01a44691-00000000000000FF", std::nullopt},
      {"a.tmp-01a4469-00000000000000ff", std::nullopt},
      {"a.tmp-draft", std::nullopt},
      {"Backup.cfg", std::nullopt},
  };
  for (const auto& [file, owner] : cases) EXPECT_EQ(TemporaryFileOwner(file), owner) << file;
}

}  // namespace
}  // namespace rezerv::platform
