// The mail a batch run sends, as a real SMTP server on loopback receives it.

#include <gmock/gmock.h>

#include <algorithm>

#include "e2e_fixture.h"
#include "platform/date_time.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"
#include "smtp/smtp_test_server.h"
#include "support/task_builder.h"

namespace rezerv::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Each test writes the same configuration and varies only the SMTP port and whether the archiver
// is installed, so a difference in mail, log or exit code comes from one of those two.
class MailReportE2eTest : public ProgramFolder {
 protected:
  MailReportE2eTest() {
    WriteFile(path("data/Docs/a.txt"), "a");
    MakeDirs(path("mail"));
  }
  // MailTo names two recipients of one report, while MailPager gets a message of its own: two
  // messages in all, not three. The task's password is there so that a test can look for it in the
  // mail.
  std::string Config(int port) const {
    return "[Settings]\nBackupPath=" + path("backup/") +
           Native(
               "\nDailyPath=Daily/\nPeriodicalyPath=Periodicaly/\nWeeklyPath=Weekly/\n"
               "MonthlyPath=Monthly/\n") +
           "DiskQuota=0\nLogFileRowCount=500\nReportType=0\nNumberOfTasks=1\n"
           "NumberOfSchedules=0\nRAR_CompressMetod=3\nRAR_ShowMessage=0\nSMTPServer=127.0.0.1\n"
           "SMTPPort=" +
           std::to_string(port) +
           "\nMailTo=admin@example.ru; boss@example.ru\nMailFrom=backup@example.ru\n"
           "MailPager=pager@example.ru\nMailReportDetails=0\n" +
           TaskBuilder("Docs")
               .EditorDefaults()
               .Directory("\"" + path("data/Docs") + "\"")
               .Password("hunter2")
               .Section(1);
  }
};

TEST_F(MailReportE2eTest, ASuccessfulRunMailsThePagerCopyAndTheWholeBlock) {
  InstallArchiver();
  SmtpTestServer server(path("mail"));
  WriteConfig(Config(server.port()));
  ASSERT_EQ(Run().exit_code, 0);

  const std::vector<ReceivedMessage> mail = server.Messages();
  ASSERT_EQ(mail.size(), 2u);
  const ReceivedMessage& pager = mail[0];
  EXPECT_THAT(pager.rcpt_to, ElementsAre("pager@example.ru"));
  EXPECT_EQ(pager.mail_from, "backup@example.ru");
  EXPECT_THAT(pager.Header("Content-Type"), HasSubstr("koi8-r"));
  // One line: "Резервное копирование  за dd.mm.yyyy hh:mm - Резервное копирование выполнено!"
  const std::string body = pager.body.substr(0, pager.body.find_last_not_of("\r\n") + 1);
  EXPECT_EQ(body.find('\n'), std::string::npos);
  EXPECT_THAT(body, StartsWith(platform::EncodeKoi8rLossy("Резервное копирование  за ")));
  EXPECT_THAT(body, EndsWith(platform::EncodeKoi8rLossy(" - Резервное копирование выполнено!")));

  const ReceivedMessage& report = mail[1];
  EXPECT_THAT(report.rcpt_to, ElementsAre("admin@example.ru", "boss@example.ru"));
  EXPECT_THAT(report.subject, StartsWith("Отчет программы резервного копирования за "));
  EXPECT_THAT(report.subject, HasSubstr(".  Время запуска: "));
  EXPECT_EQ(report.from_name, "Программа резервного копирования");
  const std::vector<std::string> all =
      platform::SplitLines(platform::DecodeWindows1251(report.body));
  // The lines of the run, an empty line, then the status of the tasks.
  const auto gap = std::find(all.begin(), all.end(), "");
  ASSERT_NE(gap, all.end());
  const std::vector<std::string> lines(all.begin(), gap);
  const std::vector<std::string> status(gap + 1, all.end());
  ASSERT_GE(lines.size(), 2u);
  // The report opens with the disk of the run, as the identity the run gave the root names it.
  const std::vector<std::string> identity =
      platform::SplitLines(ReadFile(path("backup/.rezerv-disk")));
  ASSERT_EQ(identity.size(), 3u);
  const std::string id = identity[1].substr(3), name = identity[2].substr(5);
  EXPECT_EQ(lines[0], "Диск копий: " + name + " (" + id + ")");
  EXPECT_THAT(lines[1], EndsWith("     --- Начало работы программы"));
  // The closing lines come after the mail.
  EXPECT_THAT(lines.back(), HasSubstr("  Архив проверен: ошибок нет."));
  ASSERT_EQ(status.size(), 4u);
  EXPECT_THAT(status[0], StartsWith("Состояние задач на "));
  // Today's copy on the disk of the run: no day missed; the default counts keep 60 copies.
  // (No regular expression: the one of the Windows build knows no character classes.)
  EXPECT_THAT(status[2],
              ::testing::AllOf(StartsWith("Docs "), HasSubstr("  " + name + " "),
                               HasSubstr(" 0 дн. "), HasSubstr(" нет "), HasSubstr(" 60 x ")));
  EXPECT_THAT(status[3], StartsWith("Свободно на диске " + path("backup/") + ": "));
  // Every mailed line of the block stands in the log, and no secret is in any message.
  const std::vector<std::string> log = LogLines();
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_THAT(log, ::testing::Contains(lines[i]));
  for (const auto& message : mail) EXPECT_THAT(message.raw, ::testing::Not(HasSubstr("hunter2")));
  EXPECT_EQ(server.ConnectionCount(), 1);
}

TEST_F(MailReportE2eTest, ARunWithoutArchiverMailsTheReportAndTheOverdueTask) {
  SmtpTestServer server(path("mail"));
  WriteConfig(Config(server.port()));
  ASSERT_EQ(Run().exit_code, 2);  // the run did not do its job
  const std::vector<ReceivedMessage> mail = server.Messages();
  // The run adds no pager line, but the task without any copy is overdue.
  ASSERT_EQ(mail.size(), 2u);
  EXPECT_THAT(mail[0].body,
              EndsWith(platform::EncodeKoi8rLossy(" - ПРОСРОЧЕНО: Docs нет копий") + "\r\n"));
  const std::vector<std::string> lines =
      platform::SplitLines(platform::DecodeWindows1251(mail[1].body));
  const auto gap = std::find(lines.begin(), lines.end(), "");
  ASSERT_NE(gap, lines.begin());
  EXPECT_THAT(*(gap - 1), HasSubstr("ОШИБКА! Не найден файл архиватора RAR.EXE!"));
}

TEST_F(MailReportE2eTest, AServerThatIsDownIsLoggedAndTheFilesAreWritten) {
  InstallArchiver();
  ClosedPort closed;
  WriteConfig(Config(closed.port()));
  ASSERT_EQ(Run().exit_code, 0);
  const std::vector<std::string> log = LogLines();
  // The size is unsigned: with two lines, 2 - 3 would wrap round to a huge index below.
  ASSERT_GE(log.size(), 3u);
  EXPECT_THAT(log[log.size() - 3],
              EndsWith("     ОШИБКА! Немогу подключиться к SMTP серверу для отправки почты"));
  // The failed mail leaves the task's result intact: its run date is still saved, and the exit
  // code stays 0.
  EXPECT_EQ(IniValue(ConfigLines(), "Task1", "TaskLastRun"),
            platform::FormatDmy(RealSystem().Now()));
}

}  // namespace
}  // namespace rezerv::testing
