// The program folder's lock outlives a killed program while its archiver still works: the next
// start touches no file until the archiver has ended, and runs after that.

#include <gmock/gmock.h>

#include <chrono>
#include <map>
#include <thread>

#include "e2e_fixture.h"
#include "platform/date_time.h"
#include "platform/text_codec.h"
#include "smtp/smtp_test_server.h"
#include "stand_in_rar/hold.h"
#include "stand_in_rar/stand_in_archive.h"
#include "support/task_builder.h"

namespace rezerv::testing {
namespace {

using ::testing::HasSubstr;

class RunLockTest : public ProgramFolder {
 protected:
  // Settings with one task, Docs, that archives data/Docs every day; `extra` goes among the
  // settings after RAR_ShowMessage.
  void WriteDocsConfig(const std::string& extra) {
    WriteFile(path("data/Docs/a.txt"), "a");
    WriteConfig("[Settings]\nBackupPath=" + path("backup/") +
                "\nReservedPath=\nDiskQuota=0\nLogFileRowCount=500\nReportType=0\nNumberOfTasks=1\n"
                "NumberOfSchedules=0\nRAR_CompressMetod=3\nRAR_ShowMessage=0\n" +
                extra + "SMTPPort=25\nMailReportDetails=0\n" +
                Native("DailyPath=Daily/\nPeriodicalyPath=Periodicaly/\nWeeklyPath=Weekly/\n"
                       "MonthlyPath=Monthly/\n") +
                TaskBuilder("Docs")
                    .EditorDefaults()
                    .Directory("\"" + path("data/Docs") + "\"")
                    .Days("1111111")
                    .Section(1));
  }
};

TEST_F(RunLockTest, AKilledRunsArchiverKeepsTheNextStartOutUntilItEnds) {
  InstallArchiver();
  WriteDocsConfig("ActivateSort=0\n");
  ArchiverHold hold(root_.path());
  SetEnvironment(kStartHoldVariable, hold.name());

  // The first run reaches its archiver and is killed there.
  const StartedProgram first = Start();
  hold.WaitUntilStarted();
  Kill(first);
  EXPECT_EQ(Wait(first).exit_code, -1);
  ASSERT_TRUE(Exists("program/Docs.tmp"));  // the archiver's exclusion list

  // While the archiver lives, a start finds the folder taken and touches no file. (Should it
  // get in, its own archiver is not held.)
  SetEnvironment(kStartHoldVariable, "");
  const std::map<std::string, std::string> before = FileTree(root_.path());
  const ProgramRun second = Run();
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_THAT(
      second.standard_error,
      HasSubstr("Программа резервного копирования уже работает с каталогом " + program_dir()));
  std::map<std::string, std::string> after = FileTree(root_.path());
  after.erase("stderr.txt");
  std::map<std::string, std::string> expected = before;
  expected.erase("stderr.txt");
  EXPECT_EQ(after, expected);

  // The archiver is let go; the lock is free once it has ended (the test waits for it, as the
  // next scheduled start would find it), and the next run archives.
  hold.Release();
  LockWaiting(program_dir() + "Backup.lock");  // waits until the orphaned archiver has ended
  const std::string stamp = platform::FormatYmd(RealSystem().Now());
  EXPECT_TRUE(ReadStandInArchive(path("backup/Daily/Docs/" + stamp + "_Docs.rar")).has_value());

  const ProgramRun third = Run();
  EXPECT_EQ(third.exit_code, 0) << third.standard_error;
  EXPECT_FALSE(Exists("program/Docs.tmp"));
}

// A batch run that finds another batch run at work (here: its lock held) is refused at once,
// touches neither file and says so on standard error and in a mail, with the settings read
// without the lock.
TEST_F(RunLockTest, ARefusedBatchRunSaysSoInAMail) {
  InstallArchiver();
  MakeDirs(path("mail"));
  SmtpTestServer server(path("mail"));
  WriteConfig("[Settings]\nBackupPath=" + path("backup/") +
              "\nReservedPath=\nDiskQuota=0\nLogFileRowCount=500\nReportType=0\nNumberOfTasks=0\n"
              "NumberOfSchedules=0\nRAR_CompressMetod=3\nSMTPServer=" +
              std::string(kTestServerHost) + "\nSMTPPort=" + std::to_string(server.port()) +
              "\nMailTo=admin@example.ru\nMailFrom=backup@example.ru\nMailPager=pager@example.ru\n"
              "MailReportDetails=0\n");
  const std::string config_before = RawFile("Backup.cfg");
  std::unique_ptr<platform::FileLock> other = LockWaiting(program_dir() + "Backup.batch.lock");
  const ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 1);
  const std::string busy =
      "Программа резервного копирования уже работает с каталогом " + program_dir();
  EXPECT_THAT(run.standard_error, HasSubstr("rezerv: " + busy));
  EXPECT_EQ(RawFile("Backup.cfg"), config_before);
  EXPECT_FALSE(Exists("program/Backup.log"));
  const std::vector<ReceivedMessage> mail = server.Messages();
  ASSERT_EQ(mail.size(), 2u);
  EXPECT_THAT(mail[0].body, HasSubstr(platform::EncodeKoi8rLossy("ОШИБКА! " + busy)));
  EXPECT_THAT(platform::DecodeWindows1251(mail[1].body), HasSubstr("ОШИБКА! " + busy));
}

// A scheduled run that finds the program folder held by a window (a run by hand, here the test's
// lock of Backup.lock) waits for it, says so on standard error, and runs once it is let go.
TEST_F(RunLockTest, AScheduledRunWaitsForARunByHand) {
  InstallArchiver();
  WriteDocsConfig("");
  std::unique_ptr<platform::FileLock> window = LockWaiting(program_dir() + "Backup.lock");
  const StartedProgram started = Start();
  const std::string waiting = "работает окно программы; задания будут выполнены после него";
  for (int i = 0; i < 300 && ReadFile(path("stderr.txt")).find(waiting) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_THAT(ReadFile(path("stderr.txt")), HasSubstr(waiting));
  EXPECT_FALSE(Exists("program/Backup.log")) << "nothing is read or written while it waits";
  window.reset();
  const ProgramRun run = Wait(started);
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  const std::string stamp = platform::FormatYmd(RealSystem().Now());
  EXPECT_TRUE(ReadStandInArchive(path("backup/Daily/Docs/" + stamp + "_Docs.rar")).has_value());
}

}  // namespace
}  // namespace rezerv::testing
