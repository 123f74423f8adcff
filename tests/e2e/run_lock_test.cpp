// The program folder's lock outlives a killed program while its archiver still works: the next
// start touches no file until the archiver has ended, and runs after that.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "e2e_fixture.h"
#include "platform/date_time.h"
#include "stand_in_rar/hold.h"
#include "stand_in_rar/stand_in_archive.h"
#include "support/task_builder.h"

namespace rezerv::testing {
namespace {

using ::testing::HasSubstr;

namespace fs = std::filesystem;

// Every file below a folder with its contents.
std::map<std::string, std::string> FilesBelow(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path().string());
  }
  return files;
}

class RunLockTest : public ProgramFolder {};

TEST_F(RunLockTest, AKilledRunsArchiverKeepsTheNextStartOutUntilItEnds) {
  InstallArchiver();
  WriteFile(path("data/Docs/a.txt"), "a");
  WriteConfig("[Settings]\nBackupPath=" + path("backup/") +
              "\nReservedPath=\nDiskQuota=0\nLogFileRowCount=500\nReportType=0\nNumberOfTasks=1\n"
              "NumberOfSchedules=0\nRAR_CompressMetod=3\nRAR_ShowMessage=0\nActivateSort=0\n"
              "SMTPPort=25\nMailReportDetails=0\nDailyPath=Daily/\nPeriodicalyPath=Periodicaly/\n"
              "WeeklyPath=Weekly/\nMonthlyPath=Monthly/\n" +
              TaskBuilder("Docs")
                  .EditorDefaults()
                  .Directory("\"" + path("data/Docs") + "\"")
                  .Days("1111111")
                  .Section(1));
  const std::string hold = path("hold");
  ASSERT_EQ(mkfifo(hold.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((hold + ".started").c_str(), 0600), 0);
  SetEnvironment(kHoldFifoVariable, hold);

  // The first run reaches its archiver and is killed there.
  const pid_t first = Start();
  { std::ifstream(hold + ".started").ignore(1 << 20); }  // returns once the archiver runs
  ASSERT_EQ(kill(first, SIGKILL), 0);
  EXPECT_EQ(Wait(first).exit_code, -1);
  ASSERT_TRUE(fs::exists(program_dir() + "Docs.tmp"));  // the archiver's exclusion list

  // While the archiver lives, a start finds the folder taken and touches no file. (Should it
  // get in, its own archiver is not held.)
  SetEnvironment(kHoldFifoVariable, "");
  const std::map<std::string, std::string> before = FilesBelow(root_.path());
  const ProgramRun second = Run();
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_THAT(
      second.standard_error,
      HasSubstr("Программа резервного копирования уже работает с каталогом " + program_dir()));
  std::map<std::string, std::string> after = FilesBelow(root_.path());
  after.erase(path("stderr.txt"));
  std::map<std::string, std::string> expected = before;
  expected.erase(path("stderr.txt"));
  EXPECT_EQ(after, expected);

  // The archiver is let go; the lock is free once it has ended (the test waits for it, as the
  // next scheduled start would find it), and the next run archives.
  { std::ofstream(hold).put('\n'); }
  const int fd = open((program_dir() + "Backup.lock").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);  // waits until the orphaned archiver has ended
  close(fd);
  const std::string stamp = platform::FormatYmd(RealSystem().Now());
  EXPECT_TRUE(ReadStandInArchive(path("backup/Daily/Docs/" + stamp + "_Docs.rar")).has_value());

  const ProgramRun third = Run();
  EXPECT_EQ(third.exit_code, 0) << third.standard_error;
  EXPECT_FALSE(fs::exists(program_dir() + "Docs.tmp"));
}

}  // namespace
}  // namespace rezerv::testing
