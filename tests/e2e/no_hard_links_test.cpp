// Copy folders on file systems without hard links (FAT, exFAT, many network shares): the planned
// moves of a run still put each copy in place, never over another file, with the time the
// archive was made. Once on a real FAT file system (an image made with mkfs.vfat and mounted
// with fusefat, where the machine can), once with hard links and the no-replace rename refused
// everywhere by a preloaded library.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e_fixture.h"
#include "platform/date_time.h"

namespace rezerv::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

enum class Disk { kFat, kInjected };

// 1 January 2020, 00:00:00 UTC: an even second, which FAT keeps exactly.
constexpr time_t kArchiveTime = 1577836800;

class NoHardLinksTest : public ProgramFolder, public ::testing::WithParamInterface<Disk> {
 protected:
  void SetUp() override {
    if (GetParam() == Disk::kFat) {
      MountFat();
      if (!mounted_) return;
      backup_ = path("fat/");
    } else {
      SetEnvironment("LD_PRELOAD", NO_HARD_LINKS);
      backup_ = path("backup/");
    }
    InstallArchiver();
  }

  void TearDown() override {
    if (mounted_) {
      const std::string unmount =
          "fusermount -u '" + path("fat") + "' 2>/dev/null || umount '" + path("fat") + "'";
      EXPECT_EQ(std::system(unmount.c_str()), 0);
    }
  }

  void MountFat() {
    if (std::system("command -v mkfs.vfat >/dev/null 2>&1 && command -v fusefat >/dev/null 2>&1") !=
        0) {
      GTEST_SKIP() << "mkfs.vfat or fusefat is not installed (scripts/bootstrap installs them)";
    }
    MakeDirs(path("fat"));
    const std::string image = path("fat.img");
    const std::string make = "truncate -s 8M '" + image + "' && mkfs.vfat '" + image +
                             "' >/dev/null 2>&1 && fusefat -o rw+ '" + image + "' '" + path("fat") +
                             "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
      GTEST_SKIP() << "no FAT file system can be mounted here (fusefat needs /dev/fuse)";
    }
    mounted_ = true;
  }

  // An archive made long ago, in the given copy folder.
  void OldArchive(const std::string& relative, const std::string& bytes) {
    const std::string file = backup_ + relative;
    WriteFile(file, bytes);
    const struct timespec times[2] = {{kArchiveTime, 0}, {kArchiveTime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  }

  std::string backup_;
  bool mounted_ = false;
};

TEST_P(NoHardLinksTest, MovesPutTheCopyInPlaceAndNeverOverAnotherFile) {
  WriteFile(path("data/a.txt"), "a");
  const std::string stamp = platform::FormatYmd(RealSystem().Now());
  OldArchive("Daily/Docs/20200101_Docs.rar", "the only copy");
  OldArchive("Daily/Docs/20200102_Docs.rar", "new");
  OldArchive("Weekly/Docs/20200102_Docs.rar", "old");
  // Each move is due with the deletion of its source: the move runs first.
  WriteConfig(
      "[Settings]\nBackupPath=" + backup_ +
      "\nReservedPath=\nDailyPath=Daily/\nPeriodicalyPath=Periodicaly/\nWeeklyPath=Weekly/\n"
      "MonthlyPath=Monthly/\nDiskQuota=0\nLogFileRowCount=500\nReportType=0\n"
      "NumberOfTasks=1\nNumberOfSchedules=4\nRAR_CompressMetod=0\nRAR_ShowMessage=0\n"
      "ActivateSort=0\nShowArchErrorOnLog=0\nSMTPPort=25\nMailReportDetails=0\n"
      // The old archives are placeholders, no archives: not re-tested.
      "RecheckMinutes=0\n"
      "[Task1]\nTaskName=Docs\nDirectory=\"" +
      path("data") +
      "\"\nDaily=31\nWeekly=16\nWeeklyDay_Monday=1\nWeeklyDay_Tuesday=1\n"
      "WeeklyDay_Wednesday=1\nWeeklyDay_Thursday=1\nWeeklyDay_Friday=1\n"
      "WeeklyDay_Saturday=1\nWeeklyDay_Sunday=1\nMonthly=12\nMonthlyFirstOrLastWeek=0\n"
      "Yearly=70\nYearlyMounth=0\nTaskOnOff=1\n"
      "[Schedule1]\nDirFrom=1\nDirTo=3\nFileName=20200101_Docs.rar\nDate=" +
      stamp + "\n[Schedule2]\nDirFrom=1\nDirTo=0\nFileName=20200101_Docs.rar\nDate=" + stamp +
      "\n[Schedule3]\nDirFrom=1\nDirTo=3\nFileName=20200102_Docs.rar\nDate=" + stamp +
      "\n[Schedule4]\nDirFrom=1\nDirTo=0\nFileName=20200102_Docs.rar\nDate=20991231\n");

  const ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;

  const std::string moved = backup_ + "Weekly/Docs/20200101_Docs.rar";
  EXPECT_EQ(ReadFile(moved), "the only copy");
  struct stat st;
  ASSERT_EQ(stat(moved.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, kArchiveTime);
  EXPECT_FALSE(fs::exists(backup_ + "Daily/Docs/20200101_Docs.rar"));
  // A move onto an existing copy is refused, and both stay.
  EXPECT_EQ(ReadFile(backup_ + "Weekly/Docs/20200102_Docs.rar"), "old");
  EXPECT_EQ(ReadFile(backup_ + "Daily/Docs/20200102_Docs.rar"), "new");
  // Today's archive was made; no temporary file is left anywhere.
  EXPECT_TRUE(fs::exists(backup_ + "Daily/Docs/" + stamp + "_Docs.rar"));
  for (const auto& entry : fs::recursive_directory_iterator(backup_)) {
    EXPECT_THAT(entry.path().string(), Not(HasSubstr(".tmp-")));
  }
  std::vector<std::string> messages;
  for (const auto& line : LogLines()) messages.push_back(line.size() > 24 ? line.substr(24) : "");
  EXPECT_THAT(messages, Contains("ОШИБКА! Копирование файла " + backup_ +
                                 "Daily/Docs/20200102_Docs.rar в файл " + backup_ +
                                 "Weekly/Docs/20200102_Docs.rar НЕ выполнено!"));
  EXPECT_THAT(
      messages,
      Not(Contains(HasSubstr("ОШИБКА! Копирование файла " + backup_ + "Daily/Docs/20200101"))));
}

INSTANTIATE_TEST_SUITE_P(Disks, NoHardLinksTest, ::testing::Values(Disk::kFat, Disk::kInjected),
                         [](const ::testing::TestParamInfo<Disk>& param) {
                           return param.param == Disk::kFat ? "Fat" : "InjectedRefusal";
                         });

}  // namespace
}  // namespace rezerv::testing
