/*
 * Runs SendMail against a test server on the loopback address and compares both ends of the
 * exchange: the MailOutcome the client returns, and the messages, connections and stalls the
 * server recorded. The fixture owns the server and the settings that StartServer points at it, so
 * a test built on them starts the server first, then adjusts the limits if it needs to, sends, and
 * last asks the server what arrived. The test of unreachable servers makes its own settings for
 * each case, because some of its cases have no server at all.
 */
#include "report/smtp_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/text_codec.h"
#include "support/smtp/smtp_test_server.h"
#include "support/test_system.h"

namespace rezerv {
namespace {

using testing::ClosedPort;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ReceivedMessage;
using ::testing::SizeIs;
using testing::SmtpServerOptions;
using testing::SmtpTestServer;
using testing::TempDir;

// Used for both limits where a server stalls on purpose, so that such a case costs about a second
// and not the default 30 or 120.
constexpr auto kShortLimit = std::chrono::seconds(1);

SmtpServerOptions Stalling(SmtpServerOptions::Stall stall) {
  SmtpServerOptions options;
  options.stall = stall;
  return options;
}

// Each test gets a fresh fixture, so a server, its directory and changed limits never carry over
// to the next test. Members are destroyed in reverse order: the server goes before the directory
// whose path it was given.
class SmtpClientTest : public ::testing::Test {
 protected:
  // Must run before SendMail, because the port is known only once the server exists. The reference
  // stays valid until the fixture ends or StartServer is called again, which would replace the
  // server.
  SmtpTestServer& StartServer(SmtpServerOptions options = {}) {
    server_.emplace(dir_.path(), std::move(options));
    smtp_.Host = "127.0.0.1";
    smtp_.Port = server_->port();
    return *server_;
  }

  // Names and subject are given as windows-1251 bytes and Charset keeps its default, so a test
  // that wants another charset has to set Charset and re-encode the texts together.
  static MailMessage Message(std::string from, std::vector<std::string> to) {
    MailMessage message;
    message.FromAddress = std::move(from);
    message.FromName = platform::EncodeWindows1251Lossy("Программа резервного копирования");
    message.ToAddress = std::move(to);
    message.Subject = platform::EncodeWindows1251Lossy(
        "Отчет программы резервного копирования за 05.03.2004.  Время запуска: 14:30");
    // The second line is not valid UTF-8 (0xff never occurs in it), so the body arrives unchanged
    // only if it is carried as bytes and not converted on the way.
    message.Body = {"first line", "\xc0\xe1\xe2 \xff"};
    message.Date = {2004, 3, 5, 14, 30, 7};
    return message;
  }

  // The sent flag of each result.
  static std::vector<bool> SentFlags(const MailOutcome& outcome) {
    std::vector<bool> sent;
    for (const MailResult& result : outcome.Results) sent.push_back(result.Sent);
    return sent;
  }

  TempDir dir_;
  // Optional because the options are chosen inside the test, after the fixture has been
  // constructed.
  std::optional<SmtpTestServer> server_;
  SmtpServer smtp_;
};

// The two messages differ in sender, charset and subject, so a setting of the first that leaked
// into the second over the shared connection would show.
TEST_F(SmtpClientTest, SendsEveryMessageOverOneConnection) {
  SmtpTestServer& server = StartServer();
  // An empty sender address is allowed, unlike an empty recipient: it goes out as the null reverse
  // path, MAIL FROM:<>.
  MailMessage pager = Message("", {"pager@example.ru"});
  pager.FromName = platform::EncodeKoi8rLossy("Резервное копирование: ");
  pager.Subject.clear();
  pager.Charset = "koi8-r";
  const MailOutcome outcome =
      SendMail(smtp_, {Message("backup@example.ru", {"a@example.ru", "b@example.ru"}), pager});
  EXPECT_FALSE(outcome.Unreachable);
  EXPECT_THAT(SentFlags(outcome), ElementsAre(true, true));
  EXPECT_THAT(outcome.Results[0].Reply, HasSubstr("250"));

  const std::vector<ReceivedMessage> messages = server.Messages();
  // A fatal check, since the references below index both elements.
  ASSERT_THAT(messages, SizeIs(2));
  EXPECT_EQ(server.ConnectionCount(), 1);
  const ReceivedMessage& report = messages[0];
  const ReceivedMessage& received_pager = messages[1];
  EXPECT_EQ(report.connection, 1);
  EXPECT_EQ(received_pager.connection, 1);

  EXPECT_EQ(report.mail_from, "backup@example.ru");
  EXPECT_THAT(report.rcpt_to, ElementsAre("a@example.ru", "b@example.ru"));
  EXPECT_EQ(report.subject,
            "Отчет программы резервного копирования за 05.03.2004.  Время запуска: 14:30");
  EXPECT_EQ(report.from_name, "Программа резервного копирования");
  EXPECT_EQ(report.legacy_from_name, "Программа резервного копирования");
  EXPECT_EQ(report.legacy_subject, report.subject);
  EXPECT_EQ(report.Header("To"), "a@example.ru, b@example.ru");
  EXPECT_EQ(report.Header("Content-Type"), "text/plain; charset=windows-1251");
  EXPECT_EQ(report.Header("Content-Transfer-Encoding"), "base64");
  EXPECT_EQ(report.Header("MIME-Version"), "1.0");
  // The fields of Date appear unshifted, 14:30:07 in and 14:30:07 out, and the weekday is worked
  // out from the date. The zone -0000 is the mail format's way to say that nothing is known about
  // the local zone.
  EXPECT_EQ(report.Header("Date"), "Fri, 05 Mar 2004 14:30:07 -0000");
  // Compared after decoding: each element of Body becomes one line ended by CRLF, the last one
  // included.
  EXPECT_EQ(report.body, "first line\r\n\xc0\xe1\xe2 \xff\r\n");

  EXPECT_EQ(received_pager.mail_from, "");  // the null sender
  EXPECT_THAT(received_pager.rcpt_to, ElementsAre("pager@example.ru"));
  EXPECT_EQ(received_pager.from_name, "Резервное копирование: ");
  EXPECT_EQ(received_pager.legacy_from_name, "Резервное копирование: ");
  EXPECT_EQ(received_pager.subject, "");
  EXPECT_EQ(received_pager.Header("Content-Type"), "text/plain; charset=koi8-r");
  EXPECT_NE(received_pager.Header("Message-ID"), "");
  // Both messages carry the same Date to the second, so the identifier cannot depend on that
  // alone.
  EXPECT_NE(received_pager.Header("Message-ID"), report.Header("Message-ID"));

  for (const ReceivedMessage& message : messages) {
    // The added 2 keeps the CRLF that ends the last header line. Without it the loop below, which
    // looks for a CRLF after each line, would skip that line.
    const std::string head = message.raw.substr(0, message.raw.find("\r\n\r\n") + 2);
    for (size_t start = 0, end; (end = head.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      EXPECT_LE(end - start, 76u) << head.substr(start, end - start);
      // Lines were split at CRLF, so a line feed still found inside one is a bare one.
      EXPECT_EQ(head.substr(start, end - start).find('\n'), std::string::npos);
    }
  }
}

// Covers an empty list, a list holding one empty address, and a line break in a recipient and in
// the sender. Such a break would otherwise end the SMTP command early and turn the rest into a
// line of its own. The connection is still opened, so the refusals are results of the messages and
// not Unreachable.
TEST_F(SmtpClientTest, RefusesMessageWithoutRecipientOrWithLineBreakInAddress) {
  SmtpTestServer& server = StartServer();
  const MailOutcome outcome =
      SendMail(smtp_, {Message("backup@example.ru", {}), Message("backup@example.ru", {""}),
                       Message("backup@example.ru", {"a@example.ru\r\nBcc: b@example.ru"}),
                       Message("backup@example.ru\r\nRCPT TO:<b@example.ru>", {"a@example.ru"})});
  EXPECT_FALSE(outcome.Unreachable);
  EXPECT_THAT(SentFlags(outcome), ElementsAre(false, false, false, false));
  EXPECT_EQ(outcome.Results[0].Reply, "не указан адрес получателя");
  EXPECT_THAT(outcome.Results[2].Reply, HasSubstr("недопустимый адрес"));
  EXPECT_THAT(server.Messages(), IsEmpty());
}

// Names too long for one encoded word must be split. The split has to fall between words where
// there are blanks, and between whole characters where there are none, or a decoder working word
// by word would meet half of a two-byte UTF-8 letter.
TEST_F(SmtpClientTest, NamesLongerThanOneEncodedWordAreCutOnlyBetweenWords) {
  SmtpTestServer& server = StartServer();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"windows-1251", "Программа резервного копирования отдела бухгалтерии и склада"},
      {"koi8-r", "Резервное копирование сервера бухгалтерии и склада: "},
      {"utf-8", "Программа резервного копирования отдела"},
      {"utf-8", "Резервноекопированиесервера"},  // no blank: cut between characters
  };
  std::vector<MailMessage> messages;
  for (const auto& [charset, name] : cases) {
    MailMessage& message = messages.emplace_back(Message("backup@example.ru", {"a@example.ru"}));
    message.Charset = charset;
    // The case texts are UTF-8 literals. They are turned into bytes of the charset that the
    // message declares, and the server's decoded values are compared with the UTF-8 original.
    message.FromName = charset == "koi8-r"         ? platform::EncodeKoi8rLossy(name)
                       : charset == "windows-1251" ? platform::EncodeWindows1251Lossy(name)
                                                   : name;
    message.Subject = message.FromName;
  }
  SendMail(smtp_, messages);
  const std::vector<ReceivedMessage> received = server.Messages();
  // One message lost would shift the others against their cases, so the count is settled before
  // indexing.
  ASSERT_THAT(received, SizeIs(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first + " " + cases[i].second);
    EXPECT_EQ(received[i].subject, cases[i].second);
    EXPECT_EQ(received[i].legacy_subject, cases[i].second);
    EXPECT_EQ(received[i].legacy_from_name, cases[i].second);
    if (i < 2) {
      // A reader that keeps the blanks between encoded words sees one more blank at each cut,
      // never a word cut apart.
      std::string spaced = received[i].from_name;
      // Removes one blank of each pair until no pair is left, so "a  b" becomes "a b". The names
      // contain no double blank themselves. A cut inside a word would leave a single blank there,
      // which this loop keeps and the comparison then catches.
      for (size_t at; (at = spaced.find("  ")) != std::string::npos;) spaced.erase(at, 1);
      EXPECT_EQ(spaced, cases[i].second);
    }
    // The start of an encoded word, such as =?koi8-r?B?, shows that the header names the message's
    // own charset and uses base64.
    for (const std::string& word : {"=?" + cases[i].first + "?B?"}) {
      EXPECT_THAT(received[i].Header("From"), HasSubstr(word));
    }
  }
}

// The accepted address stands between the two refused ones, so the client has to go on after a
// refusal, and Refused must keep the order of the recipient list.
TEST_F(SmtpClientTest, RefusedRecipientIsReportedAndTheOthersGetTheMessage) {
  SmtpServerOptions options;
  options.refused_recipients = {"nobody@example.ru", "gone@example.ru"};
  SmtpTestServer& server = StartServer(options);
  const MailOutcome outcome = SendMail(
      smtp_,
      {Message("backup@example.ru", {"nobody@example.ru", "admin@example.ru", "gone@example.ru"})});
  ASSERT_THAT(SentFlags(outcome), ElementsAre(true));
  const std::vector<RefusedRecipient>& refused = outcome.Results[0].Refused;
  ASSERT_THAT(refused, SizeIs(2));
  EXPECT_EQ(refused[0].Address, "nobody@example.ru");
  EXPECT_EQ(refused[0].Reply, "550 5.1.1 <nobody@example.ru>: Recipient address rejected");
  EXPECT_EQ(refused[1].Address, "gone@example.ru");
  const std::vector<ReceivedMessage> messages = server.Messages();
  ASSERT_THAT(messages, SizeIs(1));
  EXPECT_THAT(messages[0].rcpt_to, ElementsAre("admin@example.ru"));
}

// With its only recipient refused the message fails as a whole, and the server's reply moves into
// Reply. The second message shows that this failure does not end the list.
TEST_F(SmtpClientTest, RefusedRecipientReportsServerReplyAndNextMessageStillGoes) {
  SmtpServerOptions options;
  options.refused_recipients = {"nobody@example.ru"};
  SmtpTestServer& server = StartServer(options);
  const MailOutcome outcome = SendMail(smtp_, {Message("backup@example.ru", {"nobody@example.ru"}),
                                               Message("backup@example.ru", {"admin@example.ru"})});
  EXPECT_THAT(SentFlags(outcome), ElementsAre(false, true));
  EXPECT_THAT(outcome.Results[0].Reply, HasSubstr("550"));
  EXPECT_THAT(outcome.Results[0].Reply, HasSubstr("Recipient address rejected"));
  const std::vector<ReceivedMessage> messages = server.Messages();
  ASSERT_THAT(messages, SizeIs(1));
  EXPECT_THAT(messages[0].rcpt_to, ElementsAre("admin@example.ru"));
}

TEST_F(SmtpClientTest, ServerThatCannotBeReachedIsNoConnectionAndNothingIsTried) {
  struct Case {
    const char* name;
    // kNever starts a server that answers normally, so in that case only the host name can be the
    // reason for the failure.
    std::optional<SmtpServerOptions::Stall> server;  // no server: a closed port
    std::string host;
  };
  const std::vector<Case> cases = {
      {"nothing listens", std::nullopt, "127.0.0.1"},
      {"server never greets", SmtpServerOptions::Stall::kOnConnect, "127.0.0.1"},
      {"malformed host name", SmtpServerOptions::Stall::kNever, "127.0.0.1 x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::optional<SmtpTestServer> server;
    ClosedPort closed;
    SmtpServer smtp;
    smtp.Limits = {kShortLimit, kShortLimit};
    // Stays in force only for the case without a server; the others overwrite it with a port that
    // does listen.
    smtp.Port = closed.port();
    if (c.server) {
      server.emplace(dir.path(), Stalling(*c.server));
      smtp.Port = server->port();
    }
    smtp.Host = c.host;
    const MailOutcome outcome = SendMail(smtp, {Message("backup@example.ru", {"a@example.ru"})});
    EXPECT_TRUE(outcome.Unreachable);
    EXPECT_THAT(outcome.ConnectError, HasSubstr("нет соединения с SMTP сервером"));
    // No result per message here: callers must look at Unreachable before they index Results.
    EXPECT_THAT(outcome.Results, IsEmpty());
  }
}

// A server that takes the message data and then says nothing for longer than the message limit:
// the client gives up that message at the limit and waits a second at most for the answer to
// its QUIT, so it has hung up when the server speaks again (after twice the limit and a bit,
// when a farewell that waited as long as the message limit would still be waiting).
TEST_F(SmtpClientTest, FarewellAfterAStalledMessageWaitsASecondAtMost) {
  SmtpServerOptions options = Stalling(SmtpServerOptions::Stall::kOnData);
  // The numbers separate the two behaviours: giving up after 4 seconds plus at most 1 for QUIT
  // ends near 5, before the server speaks at 6, while a farewell of another 4 would last until 8.
  options.stall_seconds = 6;
  SmtpTestServer& server = StartServer(options);
  smtp_.Limits = {std::chrono::seconds(4), std::chrono::seconds(4)};
  const MailOutcome outcome = SendMail(smtp_, {Message("backup@example.ru", {"admin@example.ru"})});
  EXPECT_THAT(SentFlags(outcome), ElementsAre(false));
  // The server ends its stall on its own; wait for its word on it.
  std::vector<std::string> stalls;
  // Asks up to 100 times at intervals of 100 ms, about 10 seconds, which outlasts the stall of 6.
  // If no word comes, the list stays empty and the check below fails.
  for (int i = 0; i < 100 && (stalls = server.Stalls()).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_THAT(stalls, ElementsAre("gone"));
}

// The server has greeted and taken the recipient by then, so the expired limit belongs to the
// message: it is a failed result and not Unreachable.
TEST_F(SmtpClientTest, ServerThatStallsOnMessageEndsThatMessageWithError) {
  StartServer(Stalling(SmtpServerOptions::Stall::kOnData));
  smtp_.Limits = {kShortLimit, kShortLimit};
  const MailOutcome outcome = SendMail(smtp_, {Message("backup@example.ru", {"admin@example.ru"})});
  EXPECT_FALSE(outcome.Unreachable);
  EXPECT_THAT(SentFlags(outcome), ElementsAre(false));
  EXPECT_THAT(outcome.Results[0].Reply, HasSubstr("timeout"));
}

}  // namespace
}  // namespace rezerv
