#include "report/smtp_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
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

constexpr auto kShortLimit = std::chrono::seconds(1);

SmtpServerOptions Stalling(SmtpServerOptions::Stall stall) {
  SmtpServerOptions options;
  options.stall = stall;
  return options;
}

class SmtpClientTest : public ::testing::Test {
 protected:
  SmtpTestServer& StartServer(SmtpServerOptions options = {}) {
    server_.emplace(dir_.path(), std::move(options));
    client_.Host = "127.0.0.1";
    client_.Port = server_->port();
    return *server_;
  }

  static MailMessage Message(std::string from, std::vector<std::string> to) {
    MailMessage message;
    message.FromAddress = std::move(from);
    message.FromName = "Программа резервного копирования";
    message.ToAddress = std::move(to);
    message.Subject = "Отчет программы резервного копирования за 05.03.2004.  Время запуска: 14:30";
    message.Body = {"first line", "\xc0\xe1\xe2 \xff"};
    message.Date = {2004, 3, 5, 14, 30, 7};
    return message;
  }

  TempDir dir_;
  std::optional<SmtpTestServer> server_;
  SmtpClient client_;
};

TEST_F(SmtpClientTest, SendsEveryMessageOverOneConnection) {
  SmtpTestServer& server = StartServer();
  std::vector<std::string> events;
  client_.OnConnectionFailed = [&] { events.push_back("failed"); };
  client_.OnConnect = [&] {
    events.push_back(client_.Connected() ? "connect" : "connect without connection");
    client_.PostMessage = Message("backup@example.ru", {"a@example.ru", "b@example.ru"});
    client_.SendMail();
    client_.PostMessage = Message("", {"pager@example.ru"});
    client_.PostMessage.FromName = "Резервное копирование: ";
    client_.PostMessage.Subject.clear();
    client_.PostMessage.Charset = "koi8-r";
    client_.SendMail();
    client_.Disconnect();
    events.push_back(client_.Connected() ? "still connected" : "disconnected");
  };
  client_.Connect();
  EXPECT_THAT(events, ElementsAre("connect", "disconnected"));

  const std::vector<ReceivedMessage> messages = server.Messages();
  ASSERT_THAT(messages, SizeIs(2));
  EXPECT_EQ(server.ConnectionCount(), 1);
  const ReceivedMessage& report = messages[0];
  const ReceivedMessage& pager = messages[1];
  EXPECT_EQ(report.connection, 1);
  EXPECT_EQ(pager.connection, 1);

  EXPECT_EQ(report.mail_from, "backup@example.ru");
  EXPECT_THAT(report.rcpt_to, ElementsAre("a@example.ru", "b@example.ru"));
  EXPECT_EQ(report.subject,
            "Отчет программы резервного копирования за 05.03.2004.  Время запуска: 14:30");
  EXPECT_EQ(report.from_name, "Программа резервного копирования");
  EXPECT_EQ(report.Header("To"), "a@example.ru, b@example.ru");
  EXPECT_EQ(report.Header("Content-Type"), "text/plain; charset=windows-1251");
  EXPECT_EQ(report.Header("Content-Transfer-Encoding"), "base64");
  EXPECT_EQ(report.Header("MIME-Version"), "1.0");
  EXPECT_EQ(report.Header("Date"), "Fri, 05 Mar 2004 14:30:07 -0000");
  EXPECT_EQ(report.body, "first line\r\n\xc0\xe1\xe2 \xff\r\n");

  EXPECT_EQ(pager.mail_from, "");  // the null sender
  EXPECT_THAT(pager.rcpt_to, ElementsAre("pager@example.ru"));
  EXPECT_EQ(pager.from_name, "Резервное копирование: ");
  EXPECT_EQ(pager.subject, "");
  EXPECT_EQ(pager.Header("Content-Type"), "text/plain; charset=koi8-r");
  EXPECT_NE(pager.Header("Message-ID"), "");
  EXPECT_NE(pager.Header("Message-ID"), report.Header("Message-ID"));

  for (const ReceivedMessage& message : messages) {
    const std::string head = message.raw.substr(0, message.raw.find("\r\n\r\n") + 2);
    for (size_t start = 0, end; (end = head.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      EXPECT_LE(end - start, 78u) << head.substr(start, end - start);
      EXPECT_EQ(head.substr(start, end - start).find('\n'), std::string::npos);
    }
  }
}

TEST_F(SmtpClientTest, RefusesMessageWithoutRecipientWithoutTransfer) {
  SmtpTestServer& server = StartServer();
  const std::vector<std::vector<std::string>> cases = {{}, {""}};
  for (const std::vector<std::string>& to : cases) {
    client_.PostMessage = Message("backup@example.ru", to);
    EXPECT_THROW(client_.SendMail(), Error) << to.size() << " empty addresses";
  }
  EXPECT_THAT(server.Messages(), IsEmpty());
  EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST_F(SmtpClientTest, RefusedRecipientReportsServerReplyAndNextMessageStillGoes) {
  SmtpServerOptions options;
  options.refused_recipients = {"nobody@example.ru"};
  SmtpTestServer& server = StartServer(options);
  client_.OnConnect = [&] {
    client_.PostMessage = Message("backup@example.ru", {"nobody@example.ru"});
    try {
      client_.SendMail();
      ADD_FAILURE() << "the refused recipient was accepted";
    } catch (const Error& error) {
      EXPECT_THAT(error.what(), HasSubstr("550"));
      EXPECT_THAT(error.what(), HasSubstr("Recipient address rejected"));
    }
    client_.PostMessage = Message("backup@example.ru", {"admin@example.ru"});
    client_.SendMail();
  };
  client_.Connect();
  const std::vector<ReceivedMessage> messages = server.Messages();
  ASSERT_THAT(messages, SizeIs(1));
  EXPECT_THAT(messages[0].rcpt_to, ElementsAre("admin@example.ru"));
}

TEST_F(SmtpClientTest, RefusesAddressWithLineBreak) {
  SmtpTestServer& server = StartServer();
  client_.PostMessage = Message("backup@example.ru", {"a@example.ru\r\nBcc: b@example.ru"});
  EXPECT_THROW(client_.SendMail(), Error);
  client_.PostMessage = Message("backup@example.ru\r\nRCPT TO:<b@example.ru>", {"a@example.ru"});
  EXPECT_THROW(client_.SendMail(), Error);
  EXPECT_THAT(server.Messages(), IsEmpty());
}

TEST_F(SmtpClientTest, FailedConnectionRaisesOnConnectionFailedThenThrows) {
  struct Case {
    const char* name;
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
    SmtpClient client;
    client.ConnectTimeLimit = kShortLimit;
    client.MessageTimeLimit = kShortLimit;
    client.Port = closed.port();
    if (c.server) {
      server.emplace(dir.path(), Stalling(*c.server));
      client.Port = server->port();
    }
    client.Host = c.host;
    std::vector<std::string> events;
    client.OnConnect = [&] { events.push_back("connect"); };
    client.OnConnectionFailed = [&] { events.push_back("failed"); };
    EXPECT_THROW(client.Connect(), Error);
    EXPECT_THAT(events, ElementsAre("failed"));
    EXPECT_FALSE(client.Connected());
  }
}

TEST_F(SmtpClientTest, ServerThatStallsOnMessageEndsSendWithError) {
  StartServer(Stalling(SmtpServerOptions::Stall::kOnData));
  client_.ConnectTimeLimit = kShortLimit;
  client_.MessageTimeLimit = kShortLimit;
  client_.OnConnect = [&] {
    client_.PostMessage = Message("backup@example.ru", {"admin@example.ru"});
    EXPECT_THROW(client_.SendMail(), Error);
    EXPECT_FALSE(client_.Connected());
  };
  client_.Connect();
}

}  // namespace
}  // namespace rezerv
