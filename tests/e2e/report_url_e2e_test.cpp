// The report address of the built program: at the end of a batch run it requests ReportURL on a
// local HTTP server with the run's outcome in the query, logs the host alone (the line also in the
// mail), and a server that never answers is given up after the time limit without changing the
// run's exit code.

#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "platform/text_codec.h"
#include "smtp/smtp_test_server.h"
#include "support/http/http_test_server.h"
#include "support/task_builder.h"

namespace rezerv::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The part of the address that only the watcher may know.
constexpr const char* kToken = "/ping/5ecret-t0ken?key=5ecret-key";

class ReportUrlE2eTest : public ProgramFolder {
 protected:
  ReportUrlE2eTest() { WriteFile(path("data/Docs/a.txt"), "a"); }

  // One task over folders (below data/), requesting url at the end, mailing to port when set.
  std::string Config(const std::string& url, const std::vector<std::string>& folders,
                     int mail_port = 0) const {
    std::string directory;
    for (const std::string& folder : folders) {
      directory += (directory.empty() ? "\"" : " \"") + path("data/" + folder) + "\"";
    }
    std::string mail = "SMTPPort=25\nMailReportDetails=0\n";
    if (mail_port != 0) {
      mail = "SMTPServer=127.0.0.1\nSMTPPort=" + std::to_string(mail_port) +
             "\nMailTo=admin@example.ru\nMailFrom=backup@example.ru\nMailReportDetails=0\n";
    }
    return "[Settings]\nBackupPath=" + path("backup/") +
           "\nDailyPath=Daily/\nPeriodicalyPath=Periodicaly/\nWeeklyPath=Weekly/\n"
           "MonthlyPath=Monthly/\nDiskQuota=0\nLogFileRowCount=500\nReportType=0\n"
           "NumberOfTasks=1\nNumberOfSchedules=0\nRAR_CompressMetod=3\nRAR_ShowMessage=0\n" +
           mail + "ReportURL=" + url + "\n" +
           TaskBuilder("Docs").EditorDefaults().Directory(directory).Section(1);
  }
};

TEST_F(ReportUrlE2eTest, TheRequestCarriesTheOutcomeOfTheRun) {
  const struct {
    const char* what;
    bool archiver;
    std::vector<std::string> folders;
    int exit_code;
    const char* outcome;
  } cases[] = {
      {"every file archived", true, {"Docs"}, 0, "ok"},
      {"a source folder missing", true, {"Docs", "Нет такой"}, 3, "incomplete"},
      {"no archiver", false, {"Docs"}, 2, "failed"},
  };
  StartLikeAScheduler(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.archiver) InstallArchiver();
    HttpTestServer watcher;
    MakeDirs(path(std::string("mail/") + c.outcome));
    SmtpTestServer mail(path(std::string("mail/") + c.outcome));
    WriteConfig(Config(watcher.Url(kToken), c.folders, mail.port()));
    const ProgramRun run = Run();
    EXPECT_EQ(run.exit_code, c.exit_code) << run.standard_error;
    EXPECT_THAT(watcher.RequestLines(),
                ElementsAre("GET /ping/5ecret-t0ken?key=5ecret-key&status=" +
                            std::string(c.outcome) + " HTTP/1.1"));

    // The line names the host alone, in the log and in the mail that follows the request.
    const std::string line =
        "Отчет о запуске (status=" + std::string(c.outcome) + ") передан на 127.0.0.1: ответ 200.";
    const std::vector<std::string> log = LogLines();
    EXPECT_THAT(log, Contains(HasSubstr(line)));
    EXPECT_THAT(log, Not(Contains(HasSubstr("5ecret"))));
    const std::vector<ReceivedMessage> messages = mail.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_THAT(platform::DecodeWindows1251(messages.back().body), HasSubstr(line));
    std::filesystem::remove(program_dir() + "rar");
  }
}

// The one test that waits out the real limit of 10 seconds: the run ends with the archive done,
// its exit code 0, and an error line.
TEST_F(ReportUrlE2eTest, AServerThatNeverAnswersIsGivenUpAfterTheLimit) {
  InstallArchiver();
  HttpTestServer silent(0);
  WriteConfig(Config(silent.Url(kToken), {"Docs"}));
  const ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(silent.ConnectionCount(), 1);
  const std::vector<std::string> log = LogLines();
  EXPECT_THAT(log, Contains(HasSubstr("ОШИБКА! Отчет о запуске (status=ok) не передан на "
                                      "127.0.0.1: Operation timed out after 10")));
  EXPECT_THAT(log, Not(Contains(HasSubstr("5ecret"))));
}

}  // namespace
}  // namespace rezerv::testing
