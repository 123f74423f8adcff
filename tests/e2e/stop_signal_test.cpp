// A batch run as a service manager sees it: the archiver's command line that every local user
// can read, and a stop (SIGTERM) while the archiver works. The stand-in archiver is held at its
// start, so the test looks at it while it runs.

#include <gmock/gmock.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "e2e_fixture.h"
#include "platform/date_time.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"
#include "smtp/smtp_test_server.h"
#include "stand_in_rar/hold.h"
#include "stand_in_rar/stand_in_archive.h"
#include "support/task_builder.h"

namespace rezerv::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

// The processes whose parent is pid, by their command lines (the arguments joined by NUL bytes).
std::vector<std::string> ChildCommandLines(pid_t pid) {
  std::vector<std::string> lines;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string stat = ReadFile(entry.path().string() + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    // "<pid> (<name>) <state> <ppid> ..."
    int parent = 0;
    if (std::sscanf(stat.c_str() + close + 2, "%*c %d", &parent) == 1 && parent == pid) {
      lines.push_back(ReadFile(entry.path().string() + "/cmdline"));
    }
  }
  return lines;
}

class StopSignalTest : public ProgramFolder {
 protected:
  StopSignalTest() {
    InstallArchiver();
    WriteFile(path("data/Docs/a.txt"), "a");
    MakeDirs(path("mail"));
    SetEnvironment(kStartHoldVariable, hold_.name());
  }

  // The held archiver holds every start: a run with one task and no test of the archive starts
  // it once.
  std::string Config(int smtp_port, int tasks) const {
    return "[Settings]\nBackupPath=" + path("backup/") +
           "\nReservedPath=\nDailyPath=Daily/\nPeriodicalyPath=Periodicaly/\nWeeklyPath=Weekly/\n"
           "MonthlyPath=Monthly/\nDiskQuota=0\nLogFileRowCount=500\nReportType=0\n"
           "NumberOfTasks=" +
           std::to_string(tasks) +
           "\nNumberOfSchedules=0\nRAR_CompressMetod=3\nRAR_ShowMessage=0\nVerifyArchives=0\n"
           "SMTPServer=127.0.0.1\nSMTPPort=" +
           std::to_string(smtp_port) +
           "\nMailTo=admin@example.ru\nMailFrom=backup@example.ru\nMailReportDetails=0\n" +
           Task("Docs").Password("hunter2 x").Section(1) +
           (tasks > 1 ? Task("Mail").Section(2) : "");
  }

  TaskBuilder Task(const std::string& name) const {
    return std::move(TaskBuilder(name)
                         .EditorDefaults()
                         .Directory("\"" + path("data/Docs") + "\"")
                         .Days("1111111"));
  }

  std::string Archive(const std::string& task) const {
    return path("backup/Daily/" + task + "/" + platform::FormatYmd(RealSystem().Now()) + "_" +
                task + ".rar");
  }

  ArchiverHold hold_{root_.path()};
};

// While the archiver packs a task with a password, its command line carries "-p" alone: the
// password reaches it on its standard input, and the archive is encrypted with it.
TEST_F(StopSignalTest, ThePasswordIsNotInTheArchiversCommandLine) {
  WriteConfig(Config(25, 1));
  const StartedProgram started = Start();
  hold_.WaitUntilStarted();
  const std::vector<std::string> children = ChildCommandLines(started.pid);
  hold_.Release();
  ASSERT_EQ(children.size(), 1u);
  const std::string& archiver = children[0];
  EXPECT_THAT(archiver, HasSubstr(std::string("\0-p\0", 4)));
  EXPECT_EQ(archiver.find("hunter2"), std::string::npos) << archiver;
  const ProgramRun run = Wait(started);
  // The mail server is not there; the tasks are done.
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  const std::optional<StandInArchive> archive = ReadStandInArchive(Archive("Docs"));
  ASSERT_TRUE(archive.has_value());
  EXPECT_EQ(archive->runs.at(0).password_hash, StandInPasswordHash("hunter2 x"));
}

// SIGTERM while the archiver works (a service's stop, a time limit): the archiver is ended, the
// task fails with a line that names the signal, the next task is not started, the mail goes out,
// Backup.log and Backup.cfg are written, and the run ends with 2. Each log line was on standard
// error too. (Should the run not end, a watchdog kills it after half a minute, and the test
// fails on its exit code.)
TEST_F(StopSignalTest, SigtermEndsTheArchiverAndTheRunClosesItsFiles) {
  SmtpTestServer server(path("mail"));
  WriteConfig(Config(server.port(), 2));
  const StartedProgram started = Start();
  hold_.WaitUntilStarted();
  ASSERT_EQ(::kill(started.pid, SIGTERM), 0);
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!ended.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) Kill(started);
  });
  const ProgramRun run = Wait(started);
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  ended.notify_all();
  watchdog.join();

  EXPECT_EQ(run.exit_code, 2) << run.standard_error;
  const std::vector<std::string> log = LogLines();
  std::vector<std::string> messages;
  for (const std::string& line : log) messages.push_back(line.size() > 24 ? line.substr(24) : "");
  const std::string stopped =
      "ОШИБКА! Задача: Docs прервана: программа получила сигнал SIGTERM, архиватор остановлен!";
  EXPECT_THAT(messages, Contains(stopped));
  EXPECT_THAT(messages,
              Contains("ОШИБКА! Выполнение задач прервано: программа получила сигнал SIGTERM"));
  EXPECT_THAT(messages, Contains("Завершение работы программы ---"));
  EXPECT_FALSE(fs::exists(Archive("Mail")));
  for (const std::string& line : log) EXPECT_THAT(run.standard_error, HasSubstr(line));
  // Written at the end: the configuration holds the keys the hand-written one left out.
  EXPECT_EQ(IniValue(ConfigLines(), "Settings", "ShowFreeSpaceOnStartup"), "0");
  const std::vector<ReceivedMessage> mail = server.Messages();
  ASSERT_EQ(mail.size(), 1u);
  EXPECT_THAT(platform::DecodeWindows1251(mail[0].body), HasSubstr(stopped));
}

}  // namespace
}  // namespace rezerv::testing
