/*
 * Runs the copy search over an in-memory file system and checks which files count as copies, in
 * what order they come and what is recorded of each. Each test lays out files under the two roots,
 * adjusts the settings where needed and calls Find. The last test also reads the journal of file
 * system calls to see how often a file is looked at.
 */
#include "backup/copy_finder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "support/mem_system.h"
#include "support/native_path.h"

namespace rezerv {
namespace {

using testing::Native;

using testing::MemSystem;

// Both roots are absolute here, so the program folder "/prog/" given by Find matters only in a
// test that sets a relative root.
class CopyFinderTest : public ::testing::Test {
 protected:
  CopyFinderTest() {
    settings.BackupPath = Native("/backup/");
    settings.ReservedPath = Native("/reserve/");
  }

  std::vector<FoundCopy> Find(const std::string& task = "Docs") {
    return FindCopies(system, settings, Native("/prog/"), task);
  }

  MemSystem system;
  ProgramSettings settings;
};

TEST_F(CopyFinderTest, FindsEveryCopyOfTheTaskInEveryFolderOfBothRootsNewestFirst) {
  // The contents differ in length so that the size found tells which file was read.
  system.AddFile(Native("/backup/Daily/Docs/20240304_Docs.rar"), "1234");
  system.AddFile(Native("/backup/Weekly/Docs/20240226_Docs.rar"), "12");
  system.AddFile(Native("/backup/Monthly/Docs/20240205_Docs.rar"));
  system.AddFile(Native("/backup/Yearly/Docs/20230306_Docs.rar"));
  system.AddFile(Native("/reserve/Periodicaly/Docs/20240301_Docs.rar"), "123");
  system.AddFile(Native("/reserve/Daily/Docs/20240304_Docs.rar"), "1");  // same date, other root

  const std::vector<FoundCopy> copies = Find();
  std::vector<std::string> paths;
  for (const FoundCopy& copy : copies) paths.push_back(copy.path);
  // The date decides first, so the reserve root's copy of 1 March comes before the main root's
  // copy of 26 February. The two copies of 4 March keep the search order, main root first.
  EXPECT_EQ(paths, (std::vector<std::string>{
                       Native("/backup/Daily/Docs/20240304_Docs.rar"),
                       Native("/reserve/Daily/Docs/20240304_Docs.rar"),
                       Native("/reserve/Periodicaly/Docs/20240301_Docs.rar"),
                       Native("/backup/Weekly/Docs/20240226_Docs.rar"),
                       Native("/backup/Monthly/Docs/20240205_Docs.rar"),
                       Native("/backup/Yearly/Docs/20230306_Docs.rar"),
                   }));
  // Size 4 is the length of "1234"; the fields left out keep their defaults, not damaged and no
  // away disk.
  EXPECT_EQ(copies[0],
            (FoundCopy{"20240304", CopyFolder::kDaily, CopyRoot::kMain, Native("/backup/"),
                       Native("/backup/Daily/Docs/20240304_Docs.rar"), 4}));
  EXPECT_EQ(copies[2].folder, CopyFolder::kPeriodicaly);
  EXPECT_EQ(copies[2].root, CopyRoot::kReserve);
  EXPECT_EQ(copies[2].root_path, Native("/reserve/"));
  EXPECT_EQ(copies[2].size, 3u);
}

TEST_F(CopyFinderTest, OnlyArchivesNamedByDateAndTaskCount) {
  // A name must be 17 characters long here: 8 digits and the 9 of "_Docs.rar". "20230229_Docs.rar"
  // has the right length and ending and falls only at the calendar check.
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
    system.AddFile(std::string(Native("/backup/Daily/Docs/")) + name);
  }
  system.AddFolder(Native("/backup/Daily/Docs/20240305_Docs.rar"));  // a folder of that name
  system.AddFile(Native("/backup/Daily/Other/20240304_Docs.rar"));   // another task's folder
  const std::vector<FoundCopy> copies = Find();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].path, Native("/backup/Daily/Docs/20240304_Docs.rar"));
}

TEST_F(CopyFinderTest, ARelativeRootCountsFromTheProgramFolderAndOneFolderIsSearchedOnce) {
  // "./" taken from "/prog/" is "/prog/" itself, the same folder as the reserve root. Searched
  // under both roots, the one file would be found twice.
  settings.BackupPath = Native("./");
  settings.ReservedPath = Native("/prog/");
  settings.WeeklyPath = Native("Неделя/");
  system.AddFile(Native("/prog/Неделя/Документы/20240226_Документы.rar"), "x");
  const std::vector<FoundCopy> copies = Find("Документы");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].path, Native("/prog/Неделя/Документы/20240226_Документы.rar"));
  EXPECT_EQ(copies[0].root, CopyRoot::kMain);
  // The path is resolved, but root_path keeps the setting's own text.
  EXPECT_EQ(copies[0].root_path, Native("./"));
}

TEST_F(CopyFinderTest, ANameThatIsNoSinglePartOfAPathFindsNothing) {
  system.AddFile(Native("/backup/Daily/Docs/20240304_Docs.rar"));
  // For the task "..", the ending looked for is "_...rar", so this file would match if the name
  // were joined to the path. Only the check of the name beforehand keeps it out.
  system.AddFile(Native("/backup/Daily/../20240304_...rar"));
  EXPECT_TRUE(Find("..").empty());
  EXPECT_TRUE(Find(Native("Daily/Docs")).empty());
  EXPECT_TRUE(Find("").empty());
  EXPECT_TRUE(Find("Missing").empty());
}

// A copy is looked at once (the restore window lists thousands of them): one look tells that it
// is a file and gives its size; a folder named like a copy is passed over by its entry alone.
TEST_F(CopyFinderTest, EachCopyIsLookedAtOnce) {
  system.AddFile(Native("/backup/Daily/Docs/20240304_Docs.rar"), "1234");
  system.AddFile(Native("/backup/Daily/Docs/20240305_Docs.rar"), "12");
  system.AddFile(Native("/reserve/Weekly/Docs/20240226_Docs.rar"), "1");
  system.AddFolder(Native("/backup/Daily/Docs/20240306_Docs.rar"));
  // The journal starts after the files are laid out, so that it covers the search alone.
  system.KeepJournal();
  const std::vector<FoundCopy> copies = Find();
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(copies[0].size, 2u);
  std::map<std::string, int> looks;  // path -> look-ups of a single file
  for (const std::string& call : system.journal()) {
    for (const char* look : {"FileExists ", "FileSize ", "FileVersionOf "}) {
      // The key drops the kind of call but keeps the path and the result, so a second look of
      // another kind either raises a count or adds a key, and the comparison fails both ways.
      if (call.starts_with(look)) ++looks[call.substr(std::strlen(look))];
    }
  }
  EXPECT_EQ(looks, (std::map<std::string, int>{
                       {Native("/backup/Daily/Docs/20240304_Docs.rar") + " = yes", 1},
                       {Native("/backup/Daily/Docs/20240305_Docs.rar") + " = yes", 1},
                       {Native("/reserve/Weekly/Docs/20240226_Docs.rar") + " = yes", 1},
                   }));
}

}  // namespace
}  // namespace rezerv
