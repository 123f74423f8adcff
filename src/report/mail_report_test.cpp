/*
 * Checks the mail report from the program state to the bytes a local SMTP test server receives.
 * The fixture prepares settings, one pager line and a log block without errors; a test changes
 * what it needs, calls StartMailReport and compares the received messages, MailMemo and the lines
 * added to the log. The functions that select lines, split addresses and format the time are also
 * called directly, without a server. Tests that loop over cases reuse one state_, so each case
 * sets the fields it depends on, and those that send start a new server per case to count its
 * messages alone.
 */
#include "report/mail_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/event_log.h"
#include "platform/text_codec.h"
#include "support/smtp/smtp_test_server.h"
#include "support/test_system.h"

namespace rezerv {
namespace {

using testing::ClosedPort;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Matcher;
using ::testing::Not;
using testing::ReceivedMessage;
using ::testing::SizeIs;
using testing::SmtpServerOptions;
using testing::SmtpTestServer;
using ::testing::StartsWith;
using testing::TempDir;

// Ends just before the address; the tests append the address or the joined addresses, then ": "
// and the reason.
constexpr std::string_view kSendFailed =
    "ОШИБКА! Не удалось отправить почтовое сообщение на адрес ";
// The complete text of the line, so it is compared as a whole and not as a prefix.
constexpr std::string_view kConnectFailed =
    "ОШИБКА! Немогу подключиться к SMTP серверу для отправки почты";

// KOI8-R (RFC 1489) of "Резервное копирование  за 01.02.2004 09:05 - Резервное копирование
// выполнено!", written out byte for byte.
constexpr std::string_view kPagerLine =
    "\xf2\xc5\xda\xc5\xd2\xd7\xce\xcf\xc5 \xcb\xcf\xd0\xc9\xd2\xcf\xd7\xc1\xce\xc9\xc5  \xda\xc1 "
    "01.02.2004 09:05 - \xf2\xc5\xda\xc5\xd2\xd7\xce\xcf\xc5 \xcb\xcf\xd0\xc9\xd2\xcf\xd7\xc1\xce"
    "\xc9\xc5 \xd7\xd9\xd0\xcf\xcc\xce\xc5\xce\xcf!";

// Log lines are stamped 09:00 while the fixture's clock says 09:05, so a report time taken from
// the log instead of the clock would show up.
std::string Line(std::string_view text) { return FormatLogLine({2004, 2, 1, 9, 0, 0}, text); }

// The last line gets its CRLF too, as in the body the server receives.
std::string CrlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Member order matters here: state_ is built from system_, and server_ comes after dir_, so the
// server is destroyed before the directory whose path it was given.
class MailReportTest : public ::testing::Test {
 protected:
  MailReportTest() : state_(system_) {
    system_.SetNow({2004, 2, 1, 9, 5, 0});
    ProgramSettings& settings = state_.settings;
    settings.SMTPServer = testing::kTestServerHost;
    settings.MailFrom = "backup@example.ru";
    settings.MailTo = "admin@example.ru; boss@example.ru";
    settings.MailPager = "pager@example.ru";
    // PagerMemo holds encoded bytes, so the fixture encodes the line just as MailRefusedStart
    // does.
    state_.PagerMemo = {platform::EncodeKoi8rLossy("Резервное копирование выполнено!")};
    // One open block without an error mark: MailReportDetails 0 selects both lines and 1 selects
    // none, which several tests below rely on.
    state_.log.MemoLog = {Line(kBlockOpening), Line("Задача «Документы» выполнена успешно")};
  }

  // Starts the server and points the settings at its port. A second call in the same test would
  // destroy the first server and leave the earlier reference dangling.
  SmtpTestServer& StartServer(SmtpServerOptions options = {}) {
    server_.emplace(dir_.path(), std::move(options));
    state_.settings.SMTPPort = server_->port();
    return *server_;
  }

  // The texts of the log lines written since the log had `before` lines.
  std::vector<std::string> TextsLoggedSince(size_t before) const {
    std::vector<std::string> texts;
    const std::vector<std::string>& log = state_.log.MemoLog;
    // The text begins after 24 bytes of line prefix. A change of the log line format has to be
    // followed here; substr throws for a line shorter than that.
    for (size_t i = before; i < log.size(); ++i) texts.push_back(log[i].substr(24));
    return texts;
  }

  testing::TestSystem system_;
  TempDir dir_;
  ProgramState state_;
  // One second each, so that the cases with a silent server finish quickly.
  const SmtpTimeLimits limits_{std::chrono::seconds(1), std::chrono::seconds(1)};
  std::optional<SmtpTestServer> server_;
};

TEST_F(MailReportTest, MailsPagerCopyAndCurrentLogBlockOverOneConnection) {
  SmtpTestServer& server = StartServer();
  const std::vector<std::string> current = {
      Line(kBlockOpening),
      Line("Задача «Документы» выполнена успешно"),
      Line("ОШИБКА! Не найден каталог «Почта»"),
  };
  // Two finished blocks of four lines come before the current one, so its opening line is at index
  // 8 and the report must start there, leaving out "первый запуск" and "второй запуск".
  state_.log.MemoLog = {Line(kBlockOpening), Line("первый запуск"), Line(kBlockClosing), Line(" "),
                        Line(kBlockOpening), Line("второй запуск"), Line(kBlockClosing), Line(" ")};
  state_.log.MemoLog.insert(state_.log.MemoLog.end(), current.begin(), current.end());
  // Copied after the current block is added, to show that successful sending leaves the log as it
  // was.
  const std::vector<std::string> log_before = state_.log.MemoLog;

  StartMailReport(state_);

  EXPECT_EQ(state_.log.MemoLog, log_before);  // nothing logged
  // MailMemo keeps the selected lines as they stand in the log; only the copy in the message is
  // encoded.
  EXPECT_EQ(state_.MailMemo, current);
  const std::vector<ReceivedMessage> messages = server.Messages();
  ASSERT_THAT(messages, SizeIs(2));
  // Both messages must share a connection, so the count is 1 although two messages arrived.
  EXPECT_EQ(server.ConnectionCount(), 1);

  const ReceivedMessage& pager = messages[0];
  EXPECT_EQ(pager.connection, 1);
  EXPECT_EQ(pager.mail_from, "backup@example.ru");
  EXPECT_THAT(pager.rcpt_to, ElementsAre("pager@example.ru"));
  EXPECT_EQ(pager.from_name, "Резервное копирование: ");
  EXPECT_EQ(pager.legacy_from_name, "Резервное копирование: ");
  EXPECT_EQ(pager.subject, "");
  EXPECT_EQ(pager.Header("Content-Type"), "text/plain; charset=koi8-r");
  // Compared as raw bytes, not decoded, so that a mistake shared by the encoder and the decoder
  // cannot hide. The time prefix belongs to this first line only.
  EXPECT_EQ(pager.body, std::string(kPagerLine) + "\r\n");

  const ReceivedMessage& report = messages[1];
  EXPECT_EQ(report.connection, 1);
  EXPECT_EQ(report.mail_from, "backup@example.ru");
  // The two addresses of MailTo become two recipients of one message, without the space that
  // follows the semicolon.
  EXPECT_THAT(report.rcpt_to, ElementsAre("admin@example.ru", "boss@example.ru"));
  EXPECT_EQ(report.from_name, "Программа резервного копирования");
  EXPECT_EQ(report.legacy_from_name, "Программа резервного копирования");
  EXPECT_EQ(report.subject,
            "Отчет программы резервного копирования за 01.02.2004.  Время запуска: 09:05");
  EXPECT_EQ(report.Header("Content-Type"), "text/plain; charset=windows-1251");
  EXPECT_EQ(platform::DecodeWindows1251(report.body), CrlfLines(current));
}

// The status of the tasks ends the main report, after an empty line; with MailReportDetails 1
// too, whose other lines are only the errors.
TEST_F(MailReportTest, TheTaskStatusEndsTheMainReport) {
  SmtpTestServer& server = StartServer();
  // The opening line and "успешно" hold no error mark and drop out. The status lines hold none
  // either but stay, because they are appended after the selection.
  state_.settings.MailReportDetails = 1;
  state_.log.MemoLog = {Line(kBlockOpening), Line("ОШИБКА! Задача:Почта"), Line("успешно")};
  state_.StatusMemo = {"Состояние задач на 01.02.2004:", "Почта 31.01.2004"};

  StartMailReport(state_);

  const std::vector<std::string> body = {Line("ОШИБКА! Задача:Почта"), "",
                                         "Состояние задач на 01.02.2004:", "Почта 31.01.2004"};
  // The separator and the status lines are added to MailMemo itself, so the state and the received
  // body show the same four lines.
  EXPECT_EQ(state_.MailMemo, body);
  const std::vector<ReceivedMessage> messages = server.Messages();
  ASSERT_THAT(messages, SizeIs(2));
  EXPECT_EQ(platform::DecodeWindows1251(messages[1].body), CrlfLines(body));
}

TEST_F(MailReportTest, BuildMailBodySelectsLinesOfCurrentBlock) {
  const std::string old_error = Line("ОШИБКА! старая");
  const std::string opening = Line(kBlockOpening);
  const std::string done = Line("Задача выполнена");
  const std::string error = Line("ОШИБКА! Не могу создать директорию");
  // The mark is searched for anywhere in a line, so a line that merely mentions it counts as an
  // error line.
  const std::string mention = Line("строка, где ОШИБКА! не в начале");
  struct Case {
    const char* name;
    std::vector<std::string> log;
    int details;
    std::vector<std::string> expected;
  };
  // In the errors-only cases old_error stands before the opening line and must be left out despite
  // its mark: the block is chosen first, the mark is looked for afterwards. The case without an
  // opening line also shows that a closing line does not start a block.
  const std::vector<Case> cases = {
      {"three blocks: the last one",
       {opening, old_error, Line(kBlockClosing), Line(" "), opening, done, Line(kBlockClosing),
        Line(" "), opening, done, error},
       0,
       {opening, done, error}},
      {"no opening line: every line",
       {old_error, done, Line(kBlockClosing)},
       0,
       {old_error, done, Line(kBlockClosing)}},
      {"errors only, anywhere in the line",
       {old_error, opening, done, error, mention, done},
       1,
       {error, mention}},
      {"errors only, none", {old_error, opening, done}, 1, {}},
      {"empty log", {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_.log.MemoLog = c.log;
    state_.settings.MailReportDetails = c.details;
    // Starts with a stale line so that the cases expecting an empty result fail if target is not
    // cleared first.
    std::vector<std::string> target = {"left over"};
    // The return value must agree with the contents: true exactly when a line was selected.
    EXPECT_EQ(BuildMailBody(state_, target), !c.expected.empty());
    EXPECT_EQ(target, c.expected);
  }
}

TEST(MailReport, SplitMailToCutsAtEverySemicolon) {
  struct Case {
    std::string mail_to;
    std::vector<std::string> expected;
  };
  // The cases cover separators with and without spaces, a tab at the end, and pieces that are
  // empty or blank. Two semicolons in a row or a last one add no empty recipient.
  const std::vector<Case> cases = {
      {"a@x.ru; b@y.ru", {"a@x.ru", "b@y.ru"}},
      {"a@x.ru;b@y.ru", {"a@x.ru", "b@y.ru"}},
      {"a@x.ru", {"a@x.ru"}},
      {"  a@x.ru\t", {"a@x.ru"}},
      {" a@x.ru ;; ;b@y.ru;  c@z.ru ; ", {"a@x.ru", "b@y.ru", "c@z.ru"}},
      {"", {}},
      {" ; ", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitMailTo(c.mail_to), c.expected) << '"' << c.mail_to << '"';
  }
}

TEST(MailReport, SubjectAndPagerPrefixCarryReportTime) {
  // The seconds are cut off, not rounded: 14:30:59 gives 14:30. Day 5 and month 3 show the leading
  // zeros and the order of day and month.
  const platform::DateTime time{2004, 3, 5, 14, 30, 59};
  EXPECT_EQ(ReportSubject(time),
            "Отчет программы резервного копирования за 05.03.2004.  Время запуска: 14:30");
  EXPECT_EQ(platform::DecodeKoi8r(PagerPrefix(time)),
            "Резервное копирование  за 05.03.2004 14:30 - ");
}

TEST_F(MailReportTest, SendsOnlyMessagesThatHaveLines) {
  struct Case {
    const char* name;
    bool pager_lines;
    int details;
    std::vector<std::vector<std::string>> recipients;  // of the messages, in order
  };
  // The fixture's log has no error line, so details 1 leaves no main report whatever PagerMemo
  // holds. The error mark in the pager line of the second case does not count, since only MemoLog
  // is searched.
  const std::vector<Case> cases = {
      {"no pager lines: the report alone", false, 0, {{"admin@example.ru", "boss@example.ru"}}},
      {"no error line with details 1: the pager copy alone", true, 1, {{"pager@example.ru"}}},
      {"nothing to send", false, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // A new server for each case, so that Messages holds nothing from the case before.
    SmtpTestServer server(dir.path());
    state_.settings.SMTPPort = server.port();
    state_.PagerMemo.clear();
    if (c.pager_lines)
      state_.PagerMemo = {platform::EncodeKoi8rLossy("ОШИБКА! Задача не выполнена")};
    state_.settings.MailReportDetails = c.details;
    StartMailReport(state_, limits_);
    std::vector<std::vector<std::string>> recipients;
    for (const ReceivedMessage& message : server.Messages()) recipients.push_back(message.rcpt_to);
    EXPECT_EQ(recipients, c.recipients);
  }
}

TEST_F(MailReportTest, EmptyMailFromGoesAsNullSender) {
  SmtpTestServer& server = StartServer();
  // An empty sender does not stop the mail: both messages still arrive, with an empty envelope
  // sender.
  state_.settings.MailFrom = "";
  StartMailReport(state_, limits_);
  const std::vector<ReceivedMessage> messages = server.Messages();
  ASSERT_THAT(messages, SizeIs(2));
  EXPECT_EQ(messages[0].mail_from, "");
  EXPECT_EQ(messages[1].mail_from, "");
}

TEST_F(MailReportTest, UnreachableOrStalledServerIsLogged) {
  using Stall = SmtpServerOptions::Stall;
  struct Case {
    const char* name;
    std::optional<Stall> stall;  // no server: nothing listens on the port
    std::vector<Matcher<std::string>> logged;
  };
  // A server that cannot be reached gives one line for the whole sending, because NMSMTP1Connect
  // returns before looking at single messages. A stall after the connection is made gives one line
  // per message, the second naming both report addresses joined by "; ".
  const std::vector<Case> cases = {
      {"nothing listens", std::nullopt, {Eq(std::string(kConnectFailed))}},
      {"never greets", Stall::kOnConnect, {Eq(std::string(kConnectFailed))}},
      {"never acknowledges a message",
       Stall::kOnData,
       {StartsWith(std::string(kSendFailed) + "pager@example.ru: "),
        StartsWith(std::string(kSendFailed) + "admin@example.ru; boss@example.ru: ")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ClosedPort closed;
    std::optional<SmtpTestServer> server;
    // The closed port is the default of a case; a case with a stall replaces it with the port of
    // its server.
    state_.settings.SMTPPort = closed.port();
    if (c.stall) {
      SmtpServerOptions options;
      options.stall = *c.stall;
      server.emplace(dir.path(), options);
      state_.settings.SMTPPort = server->port();
    }
    // Taken anew for each case, since the error lines of earlier cases stay in the log.
    const size_t before = state_.log.MemoLog.size();
    StartMailReport(state_, limits_);
    EXPECT_THAT(TextsLoggedSince(before), ElementsAreArray(c.logged));
  }
}

TEST_F(MailReportTest, RefusedRecipientsAreLoggedEachAndTheOthersGetTheirMessage) {
  // Builds the expected line from the fixed prefix, the address and the server's whole reply, so
  // that the reply must reach the log unshortened.
  auto refused = [](const std::string& address) {
    return std::string(kSendFailed) + address + ": 550 5.1.1 <" + address +
           ">: Recipient address rejected";
  };
  struct Case {
    const char* name;
    std::vector<std::string> refused;                  // by the server
    std::vector<std::string> logged;                   // the texts of the log lines
    std::vector<std::vector<std::string>> recipients;  // of the messages received
  };
  // When all addresses of a message are refused, no further line for the message follows: in the
  // last case two refusals for two addresses give exactly two lines. In the second case the report
  // still goes to the address that was accepted.
  const std::vector<Case> cases = {
      {"pager address refused",
       {"pager@example.ru"},
       {refused("pager@example.ru")},
       {{"admin@example.ru", "boss@example.ru"}}},
      {"one report address refused",
       {"boss@example.ru"},
       {refused("boss@example.ru")},
       {{"pager@example.ru"}, {"admin@example.ru"}}},
      {"every report address refused",
       {"admin@example.ru", "boss@example.ru"},
       {refused("admin@example.ru"), refused("boss@example.ru")},
       {{"pager@example.ru"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    SmtpServerOptions options;
    options.refused_recipients = c.refused;
    SmtpTestServer server(dir.path(), options);
    state_.settings.SMTPPort = server.port();
    // The refusals logged by earlier cases join the current block, so the later report bodies
    // grow; only new log lines and recipients are compared.
    const size_t before = state_.log.MemoLog.size();
    StartMailReport(state_, limits_);
    EXPECT_EQ(TextsLoggedSince(before), c.logged);
    std::vector<std::vector<std::string>> recipients;
    for (const ReceivedMessage& message : server.Messages()) recipients.push_back(message.rcpt_to);
    EXPECT_EQ(recipients, c.recipients);
  }
}

TEST_F(MailReportTest, EmptyAddressMeansNoSuchMessageAndNothingLogged) {
  struct Case {
    const char* name;
    std::string mail_pager;
    std::string mail_to;
    int details;
    std::vector<std::vector<std::string>> recipients;  // of the messages received
  };
  // Blank counts as empty: MailPager "  " is trimmed to nothing and MailTo " ; " splits into no
  // recipients. The last case leaves nothing to send, as the pager has no address and the log no
  // error line.
  const std::vector<Case> cases = {
      {"no pager address", "", "admin@example.ru", 0, {{"admin@example.ru"}}},
      {"blank pager address", "  ", "admin@example.ru", 0, {{"admin@example.ru"}}},
      {"no report address", "pager@example.ru", "", 0, {{"pager@example.ru"}}},
      {"only separators", "pager@example.ru", " ; ", 0, {{"pager@example.ru"}}},
      {"no pager address, all done, errors only", "", "admin@example.ru", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    SmtpTestServer server(dir.path());
    state_.settings.SMTPPort = server.port();
    state_.settings.MailPager = c.mail_pager;
    state_.settings.MailTo = c.mail_to;
    state_.settings.MailReportDetails = c.details;
    const std::vector<std::string> log_before = state_.log.MemoLog;
    StartMailReport(state_, limits_);
    // Checked in every case, which also keeps the log free of error lines for the last one, where
    // details is 1.
    EXPECT_EQ(state_.log.MemoLog, log_before);
    std::vector<std::vector<std::string>> recipients;
    for (const ReceivedMessage& message : server.Messages()) recipients.push_back(message.rcpt_to);
    EXPECT_EQ(recipients, c.recipients);
  }
}

TEST_F(MailReportTest, LoginAndTlsSettingsReachTheServer) {
  SmtpServerOptions options;
  options.tls = SmtpServerOptions::Tls::kImplicit;
  // The login has the form user:password and must match SMTPUser and SMTPPassword below; the
  // password is not ASCII, so its encoding on the way to the server is covered too.
  options.login = "backup:Пароль-1";
  SmtpTestServer& server = StartServer(options);
  // The value 2 goes with the implicit TLS of the test server and is the upper end of the range
  // that SmtpServerOf lets through.
  state_.settings.SMTPSecurity = 2;
  state_.settings.SMTPUser = "backup";
  state_.settings.SMTPPassword = "Пароль-1";
  // The certificate file comes from the running server, so it can be set only after StartServer.
  state_.settings.SMTPCAFile = server.ca_file();
  StartMailReport(state_, limits_);
  const std::vector<ReceivedMessage> messages = server.Messages();
  ASSERT_THAT(messages, SizeIs(2));
  EXPECT_EQ(messages[0].login, "backup");

  // A refused login is logged like any failed message, without the password.
  TempDir dir;
  SmtpTestServer refusing(dir.path(), options);
  state_.settings.SMTPPort = refusing.port();
  // The second server has its own directory, so port and certificate file are both switched; what
  // remains wrong is the password alone.
  state_.settings.SMTPCAFile = refusing.ca_file();
  state_.settings.SMTPPassword = "Неверный-2";
  const size_t before = state_.log.MemoLog.size();
  StartMailReport(state_, limits_);
  const std::vector<std::string> logged = TextsLoggedSince(before);
  // A refused login is not treated as an unreachable server: there is one line for each of the two
  // messages.
  ASSERT_THAT(logged, SizeIs(2));
  EXPECT_THAT(logged[0], StartsWith(std::string(kSendFailed) + "pager@example.ru: "));
  EXPECT_THAT(logged[0], HasSubstr("Login denied"));
  // Goes through the entire log, not just the new lines, and looks for both the accepted and the
  // rejected password.
  for (const std::string& line : state_.log.MemoLog) {
    EXPECT_THAT(line, Not(HasSubstr("Неверный-2")));
    EXPECT_THAT(line, Not(HasSubstr("Пароль-1")));
  }
  EXPECT_THAT(refusing.Messages(), IsEmpty());
}

TEST_F(MailReportTest, InteractiveModeOrNoServerSendsAndLogsNothing) {
  SmtpTestServer& server = StartServer();
  // Each turn leaves a single reason not to send: first interactive mode with a server set, then a
  // batch run with an empty SMTPServer. Either condition must be enough by itself.
  for (const bool interactive : {true, false}) {
    state_.context.InteractiveMode = interactive;
    state_.settings.SMTPServer = interactive ? "127.0.0.1" : "";
    const std::vector<std::string> log_before = state_.log.MemoLog;
    StartMailReport(state_, limits_);
    EXPECT_EQ(state_.log.MemoLog, log_before) << "interactive " << interactive;
  }
  // The server was listening on the configured port all along, so zero connections shows that no
  // attempt was made, not merely that no message got through.
  EXPECT_EQ(server.ConnectionCount(), 0);
  EXPECT_THAT(server.Messages(), IsEmpty());
}

}  // namespace
}  // namespace rezerv
