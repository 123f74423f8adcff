#include "backup/copy_finder.h"

#include <gtest/gtest.h>

#include "support/mem_system.h"

namespace rezerv {
namespace {

using testing::MemSystem;

class CopyFinderTest : public ::testing::Test {
 protected:
  CopyFinderTest() {
    settings.BackupPath = "/backup/";
    settings.ReservedPath = "/reserve/";
  }

  std::vector<FoundCopy> Find(const std::string& task = "Docs") {
    return FindCopies(system, settings, "/prog/", task);
  }

  MemSystem system;
  ProgramSettings settings;
};

TEST_F(CopyFinderTest, FindsEveryCopyOfTheTaskInEveryFolderOfBothRootsNewestFirst) {
  system.AddFile("/backup/Daily/Docs/20240304_Docs.rar", "1234");
  system.AddFile("/backup/Weekly/Docs/20240226_Docs.rar", "12");
  system.AddFile("/backup/Monthly/Docs/20240205_Docs.rar");
  system.AddFile("/backup/Yearly/Docs/20230306_Docs.rar");
  system.AddFile("/reserve/Periodicaly/Docs/20240301_Docs.rar", "123");
  system.AddFile("/reserve/Daily/Docs/20240304_Docs.rar", "1");  // same date, other root

  const std::vector<FoundCopy> copies = Find();
  std::vector<std::string> paths;
  for (const FoundCopy& copy : copies) paths.push_back(copy.path);
  EXPECT_EQ(paths, (std::vector<std::string>{
                       "/backup/Daily/Docs/20240304_Docs.rar",
                       "/reserve/Daily/Docs/20240304_Docs.rar",
                       "/reserve/Periodicaly/Docs/20240301_Docs.rar",
                       "/backup/Weekly/Docs/20240226_Docs.rar",
                       "/backup/Monthly/Docs/20240205_Docs.rar",
                       "/backup/Yearly/Docs/20230306_Docs.rar",
                   }));
  EXPECT_EQ(copies[0], (FoundCopy{"20240304", CopyFolder::kDaily, CopyRoot::kMain, "/backup/",
                                  "/backup/Daily/Docs/20240304_Docs.rar", 4}));
  EXPECT_EQ(copies[2].folder, CopyFolder::kPeriodicaly);
  EXPECT_EQ(copies[2].root, CopyRoot::kReserve);
  EXPECT_EQ(copies[2].root_path, "/reserve/");
  EXPECT_EQ(copies[2].size, 3u);
}

TEST_F(CopyFinderTest, OnlyArchivesNamedByDateAndTaskCount) {
  for (const char* name : {
           "20240304_Docs.rar",      // counts
           "20240304_docs.rar",      // another task's letter case
           "20240304_Docs.rar.tmp",  // a move's temporary file
           "2024030_Docs.rar",       // seven digits
           "2024030x_Docs.rar",      // not digits
           "20230229_Docs.rar",      // no such day
           "20241301_Docs.rar",      // no such month
           "20240304_Docs2.rar",     // another task's name
           "20240304_Docs.RAR",
       }) {
    system.AddFile(std::string("/backup/Daily/Docs/") + name);
  }
  system.AddFolder("/backup/Daily/Docs/20240305_Docs.rar");  // a folder of that name
  system.AddFile("/backup/Daily/Other/20240304_Docs.rar");   // another task's folder
  const std::vector<FoundCopy> copies = Find();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].path, "/backup/Daily/Docs/20240304_Docs.rar");
}

TEST_F(CopyFinderTest, ARelativeRootCountsFromTheProgramFolderAndOneFolderIsSearchedOnce) {
  settings.BackupPath = "./";
  settings.ReservedPath = "/prog/";
  settings.WeeklyPath = "Неделя/";
  system.AddFile("/prog/Неделя/Документы/20240226_Документы.rar", "x");
  const std::vector<FoundCopy> copies = Find("Документы");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].path, "/prog/Неделя/Документы/20240226_Документы.rar");
  EXPECT_EQ(copies[0].root, CopyRoot::kMain);
  EXPECT_EQ(copies[0].root_path, "./");
}

TEST_F(CopyFinderTest, ANameThatIsNoSinglePartOfAPathFindsNothing) {
  system.AddFile("/backup/Daily/Docs/20240304_Docs.rar");
  system.AddFile("/backup/Daily/../20240304_...rar");
  EXPECT_TRUE(Find("..").empty());
  EXPECT_TRUE(Find("Daily/Docs").empty());
  EXPECT_TRUE(Find("").empty());
  EXPECT_TRUE(Find("Missing").empty());
}

}  // namespace
}  // namespace rezerv
