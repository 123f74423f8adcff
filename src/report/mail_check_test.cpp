/*
 * Runs SendTestMail against a local SMTP server and checks both what the caller is told and what
 * the server received. Values gives settings that work, and the tests change the fields they are
 * about. The cases cover a delivery over STARTTLS with a login, the failures before and during the
 * SMTP dialogue, and the fallback to the pager address.
 */
#include "report/mail_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "platform/text_codec.h"
#include "support/smtp/smtp_test_server.h"
#include "support/test_system.h"

namespace rezerv {
namespace {

using testing::ClosedPort;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::ReceivedMessage;
using ::testing::SizeIs;
using testing::SmtpServerOptions;
using testing::SmtpTestServer;
using ::testing::StartsWith;
using testing::TempDir;

// Short limits keep a case that gets no answer from holding up the test run.
const SmtpTimeLimits kLimits{std::chrono::seconds(2), std::chrono::seconds(2)};
// A fixed time makes the subject predictable, down to the minute it shows.
const platform::DateTime kNow{2024, 3, 4, 10, 15, 0};

// MailTo and MailPager are both filled, so a test that expects the pager address must empty MailTo
// first.
ProgramSettings Values(int port) {
  ProgramSettings values;
  values.SMTPServer = testing::kTestServerHost;
  values.SMTPPort = port;
  values.MailFrom = "backup@example.ru";
  values.MailTo = "admin@example.ru; boss@example.ru";
  values.MailPager = "pager@example.ru";
  return values;
}

TEST(MailCheck, SendsOneTestMessageWithTheValuesAndGivesTheServersAnswer) {
  TempDir dir;
  SmtpServerOptions options;
  options.tls = SmtpServerOptions::Tls::kStartTls;
  // The password holds Cyrillic letters, so the login also covers bytes outside ASCII.
  options.login = "backup:Пароль-3";
  SmtpTestServer server(dir.path(), options);
  ProgramSettings values = Values(server.port());
  values.SMTPSecurity = 1;
  values.SMTPUser = "backup";
  values.SMTPPassword = "Пароль-3";
  values.SMTPCAFile = server.ca_file();

  const MailCheckResult result = SendTestMail(values, kNow, kLimits);
  EXPECT_TRUE(result.Sent) << result.Text;
  EXPECT_THAT(result.Text, StartsWith("250"));
  const std::vector<ReceivedMessage> messages = server.Messages();
  ASSERT_THAT(messages, SizeIs(1));
  // The pager address is set too but must not appear, as MailTo names recipients of its own.
  EXPECT_THAT(messages[0].rcpt_to, ElementsAre("admin@example.ru", "boss@example.ru"));
  EXPECT_EQ(messages[0].login, "backup");
  EXPECT_EQ(messages[0].subject,
            "Проверка почты программы резервного копирования 04.03.2024 10:15");
  // The body is compared after decoding because it arrives as Windows-1251 bytes, while the
  // literals here are UTF-8.
  EXPECT_THAT(platform::DecodeWindows1251(messages[0].body), HasSubstr("проверочное сообщение"));
}

TEST(MailCheck, SaysWhyNothingWasSentWithoutThePassword) {
  TempDir dir;
  SmtpServerOptions options;
  options.tls = SmtpServerOptions::Tls::kImplicit;
  options.login = "backup:right";
  // The server repeats the password in its refusal, so the check below that the text lacks it has
  // something to catch.
  options.refusal_echoes_password = true;
  SmtpTestServer server(dir.path(), options);
  ClosedPort closed;
  struct Case {
    const char* name;
    ProgramSettings values;
    std::string text;  // a part of the answer
  };
  ProgramSettings refused = Values(server.port());
  refused.SMTPSecurity = 2;
  refused.SMTPUser = "backup";
  refused.SMTPPassword = "wrong-password";
  refused.SMTPCAFile = server.ca_file();
  // Copied from the refused case with the CA file removed: the TLS handshake fails first, so the
  // wrong password is not what ends this case.
  ProgramSettings untrusted = refused;
  untrusted.SMTPCAFile = "";
  ProgramSettings no_server = Values(server.port());
  no_server.SMTPServer = "";
  ProgramSettings no_recipient = Values(server.port());
  // A lone separator between blanks must count as no recipient, just like an empty field. The
  // pager is emptied as well, or the message would go there.
  no_recipient.MailTo = " ; ";
  no_recipient.MailPager = "";
  const std::vector<Case> cases = {
      {"login refused", refused, "535"},
      // "certificate" from OpenSSL, "CertGetCertificateChain" from Schannel.
      {"certificate not trusted", untrusted, "ertificate"},
      {"nothing listens", Values(closed.port()), "нет соединения с SMTP сервером"},
      {"no server", no_server, "не указан SMTP сервер"},
      {"no recipient", no_recipient, "не указан адрес получателя"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MailCheckResult result = SendTestMail(c.values, kNow, kLimits);
    EXPECT_FALSE(result.Sent);
    EXPECT_THAT(result.Text, HasSubstr(c.text));
    EXPECT_THAT(result.Text, Not(HasSubstr("wrong-password")));
  }
  // Looked at after the loop, so one check covers every case that used this server.
  EXPECT_THAT(server.Messages(), IsEmpty());
}

// The server runs with default options here, so the values need no login or CA file.
TEST(MailCheck, WithoutMailToTheTestGoesToThePager) {
  TempDir dir;
  SmtpTestServer server(dir.path());
  ProgramSettings values = Values(server.port());
  values.MailTo = "";
  EXPECT_TRUE(SendTestMail(values, kNow, kLimits).Sent);
  const std::vector<ReceivedMessage> messages = server.Messages();
  ASSERT_THAT(messages, SizeIs(1));
  EXPECT_THAT(messages[0].rcpt_to, ElementsAre("pager@example.ru"));
}

}  // namespace
}  // namespace rezerv
