// The disks in place and the copies away: the roots' identities told in words, and the copies
// of the disks that are not connected taken from the schedule records.

#include "backup/away_copies.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/disk_id.h"
#include "support/mem_system.h"
#include "support/native_path.h"

namespace rezerv {
namespace {

using ::testing::ElementsAre;
using testing::Native;

constexpr uint64_t kHere = 0x1111222233334444;
constexpr uint64_t kAway = 0xabcd000000000001;
constexpr uint64_t kAlsoAway = 0xabcd000000000002;

class AwayCopiesTest : public ::testing::Test {
 protected:
  AwayCopiesTest() {
    settings.BackupPath = Native("/media/a/");
    system.AddFolder(Native("/media/a"));
    system.AddFile(Native("/media/a/.rezerv-disk"), DiskIdentityText({kHere, "Понедельник"}));
  }

  testing::MemSystem system;
  ProgramSettings settings;
};

TEST_F(AwayCopiesTest, EachRootSaysWhichDiskItHoldsOrWhyItHasNone) {
  struct Case {
    const char* name;
    std::string reserve;
    std::string reserve_file;  // the reserve root's identity file ("-": no folder at all)
    std::vector<std::string> lines;
  };
  const std::string main_line = "Подключен диск: Понедельник (" + DiskIdText(kHere) + ")";
  const Case cases[] = {
      {"main root only", "", "", {main_line}},
      {"a reserve disk of its own",
       Native("/media/b/"),
       DiskIdentityText({kAway, "Вторник"}),
       {main_line, "Резервный корень: Вторник (" + DiskIdText(kAway) + ")"}},
      {"a reserve root not yet used",
       Native("/media/b/"),
       "",
       {main_line, "Резервный корень " + Native("/media/b/") +
                       ": метки диска еще нет (ее запишет первый запуск задач)"}},
      {"a reserve disk not connected",
       Native("/media/b/"),
       "-",
       {main_line, "Резервный корень " + Native("/media/b/") + " не найден: диск не подключен?"}},
      {"a damaged identity file",
       Native("/media/b/"),
       "Id=zz\n",
       {main_line, "Метка диска в " + Native("/media/b/") + " не прочитана: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemSystem fresh;
    fresh.AddFolder(Native("/media/a"));
    fresh.AddFile(Native("/media/a/.rezerv-disk"), DiskIdentityText({kHere, "Понедельник"}));
    if (c.reserve_file != "-" && !c.reserve.empty()) fresh.AddFolder(Native("/media/b"));
    if (c.reserve_file != "-" && !c.reserve_file.empty()) {
      fresh.AddFile(Native("/media/b/.rezerv-disk"), c.reserve_file);
    }
    settings.ReservedPath = c.reserve;
    const std::vector<RootDisk> roots = RootDisksInPlace(fresh, settings, Native("/prog/"));
    const std::vector<std::string> lines = RootDiskLines(roots);
    ASSERT_EQ(lines.size(), c.lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      // A damaged file's line goes on with the reader's own words for the problem.
      EXPECT_TRUE(lines[i].starts_with(c.lines[i])) << lines[i];
    }
  }
}

TEST_F(AwayCopiesTest, CopiesOfDisksNotInPlaceComeFromTheRecordsOncePerDiskFolderAndFile) {
  const std::vector<ScheduleRecord> records = {
      {"1", "3", "20240304_Docs.rar", "20240311", kAway},
      {"1", "0", "20240304_Docs.rar", "20240404", kAway},      // the same copy once more
      {"1", "0", "20240305_Docs.rar", "20240405", kHere},      // in place: found on disk
      {"1", "0", "20240306_Docs.rar", "20240406", 0},          // no disk known
      {"3", "0", "20240226_Docs.rar", "20240527", kAway},      // a weekly copy
      {"1", "0", "20240307_Docs.rar", "20240407", kAlsoAway},  // another disk away
      {"1", "0", "20240307_Other.rar", "20240407", kAway},     // another task
      {"1", "0", "20240307_Docs.rar.bak", "20240407", kAway},  // no copy's name
      {"9", "0", "20240308_Docs.rar", "20240408", kAway},      // no copy folder
  };
  const std::vector<RootDisk> roots = RootDisksInPlace(system, settings, Native("/prog/"));
  const std::vector<FoundCopy> away = AwayCopies(records, "Docs", roots);
  struct Shown {
    std::string stamp;
    CopyFolder folder;
    uint64_t disk;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> shown;
  for (const FoundCopy& copy : away) {
    EXPECT_TRUE(copy.path.empty());
    EXPECT_FALSE(copy.damaged);
    shown.push_back({copy.date_stamp, copy.folder, copy.away_disk});
  }
  EXPECT_THAT(shown, ElementsAre(Shown{"20240307", CopyFolder::kDaily, kAlsoAway},
                                 Shown{"20240304", CopyFolder::kDaily, kAway},
                                 Shown{"20240226", CopyFolder::kWeekly, kAway}));
  EXPECT_EQ(AwayDiskText(kAway), DefaultDiskName(kAway) + " (" + DiskIdText(kAway) + ")");

  // With no identity in place (a new disk without its file yet), every recorded disk is away.
  system.DeleteFile(Native("/media/a/.rezerv-disk"));
  EXPECT_EQ(
      AwayCopies(records, "Docs", RootDisksInPlace(system, settings, Native("/prog/"))).size(), 4u);
}

}  // namespace
}  // namespace rezerv
