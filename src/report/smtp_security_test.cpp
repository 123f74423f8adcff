// TLS and login of the mail client against the real test server, which makes its own authority
// and certificate.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/smtp_client.h"
#include "support/smtp/smtp_test_server.h"
#include "support/test_system.h"

namespace rezerv {
namespace {

using ::testing::AllOf;
using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Matcher;
using ::testing::Not;
using testing::ReceivedMessage;
using ::testing::SizeIs;
using testing::SmtpServerOptions;
using testing::SmtpTestServer;
using testing::TempDir;
using Tls = SmtpServerOptions::Tls;

// The letters outside ASCII make the login prove that the password's UTF-8 bytes reach the server
// unchanged.
constexpr const char* kPassword = "s3cret-Пароль";

MailMessage Message() {
  MailMessage message;
  message.FromAddress = "backup@example.ru";
  message.ToAddress = {"admin@example.ru"};
  message.Body = {"test"};
  message.Date = {2024, 3, 4, 10, 0, 0};
  return message;
}

// One server setup, the client settings used against it, and the expected result. The reply
// matcher applies to failures and successes alike, so a case must fail for its own reason and not
// just fail.
struct Case {
  const char* name;
  SmtpServerOptions server;
  SmtpSecurity security;
  bool trust_the_server;  // the client gets the server's authority as its CA file
  std::string user;
  std::string password;
  bool sent;
  Matcher<std::string> reply;
};

// An empty login makes a server that asks for none. Empty names leave the certificate as the
// server makes it by default, which the successful cases accept for kTestServerHost.
SmtpServerOptions Server(Tls tls, std::string login = "", std::vector<std::string> names = {}) {
  SmtpServerOptions options;
  options.tls = tls;
  options.login = std::move(login);
  options.certificate_names = std::move(names);
  return options;
}

// Every case gets its own server and sends one message. Success needs all of it to fit: the TLS
// mode, a known authority, the certificate's name and the login.
TEST(SmtpSecurity, TlsAndLoginAgainstTheRealServer) {
  // The server takes user and password as one string joined by a colon.
  const std::string login = std::string("backup:") + kPassword;
  // This server repeats what the client sent when it refuses a login. PLAIN sends user and
  // password together in one base64 text, LOGIN sends the password in a text of its own, so the
  // reply has to be masked in both encoded forms as well as in the clear one.
  SmtpServerOptions echoing = Server(Tls::kStartTls, login);
  echoing.refusal_echoes_password = true;
  const std::vector<Case> cases = {
      {"STARTTLS", Server(Tls::kStartTls), SmtpSecurity::kStartTls, true, "", "", true,
       HasSubstr("250")},
      {"implicit TLS", Server(Tls::kImplicit), SmtpSecurity::kImplicitTls, true, "", "", true,
       HasSubstr("250")},
      {"STARTTLS and a login accepted", Server(Tls::kStartTls, login), SmtpSecurity::kStartTls,
       true, "backup", kPassword, true, HasSubstr("250")},
      {"implicit TLS and a login accepted", Server(Tls::kImplicit, login),
       SmtpSecurity::kImplicitTls, true, "backup", kPassword, true, HasSubstr("250")},
      {"a login refused", Server(Tls::kStartTls, login), SmtpSecurity::kStartTls, true, "backup",
       "wrong-Пароль", false, AllOf(HasSubstr("535"), Not(HasSubstr("wrong-Пароль")))},
      {"a refusal that repeats the password", echoing, SmtpSecurity::kStartTls, true, "backup",
       "wrong-password", false,
       AllOf(HasSubstr("535"), HasSubstr("PLAIN ***"), HasSubstr("LOGIN ***"),
             Not(HasSubstr("wrong-password")),
             Not(HasSubstr(
                 "AGJmE2j6fMZ0yb5sGh8pEABtq38wQM==")),  // base64 of \0backup\0wrong-password
             Not(HasSubstr("d3AsgkjybTPeu2rgdnZ=")))},  // base64 of wrong-password
      {"no login where one is required", Server(Tls::kStartTls, login), SmtpSecurity::kStartTls,
       true, "", "", false, HasSubstr("530")},
      {"an authority the client does not know", Server(Tls::kStartTls), SmtpSecurity::kStartTls,
       false, "", "", false, AnyOf(HasSubstr("certificate"), HasSubstr("Certificate"))},
      {"an unknown authority with implicit TLS", Server(Tls::kImplicit), SmtpSecurity::kImplicitTls,
       false, "", "", false, AnyOf(HasSubstr("certificate"), HasSubstr("Certificate"))},
      {"a certificate for another name", Server(Tls::kStartTls, "", {"mail.example.test"}),
       SmtpSecurity::kStartTls, true, "", "", false, HasSubstr(testing::kTestServerHost)},
      {"STARTTLS required, not offered", Server(Tls::kNone), SmtpSecurity::kStartTls, true, "", "",
       false, HasSubstr("STARTTLS")},
      {"a login without TLS is not tried", Server(Tls::kNone), SmtpSecurity::kNone, false, "backup",
       kPassword, false, HasSubstr("без шифрования")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    SmtpTestServer server(dir.path(), c.server);
    SmtpServer smtp;
    // The name the certificate is checked against. The case with a certificate for another name
    // trusts the authority, so the name alone makes it fail.
    smtp.Host = testing::kTestServerHost;
    smtp.Port = server.port();
    smtp.Security = c.security;
    smtp.User = c.user;
    smtp.Password = c.password;
    // Otherwise CaFile stays empty and the system's store is used, which does not hold the
    // authority this server has just made.
    if (c.trust_the_server) smtp.CaFile = server.ca_file();
    smtp.Limits = {std::chrono::seconds(5), std::chrono::seconds(5)};

    const MailOutcome outcome = SendMail(smtp, {Message()});
    // The server was reached in every case; a refused certificate, STARTTLS or login must arrive
    // as the message's result, with its reason.
    EXPECT_FALSE(outcome.Unreachable) << outcome.ConnectError;
    ASSERT_THAT(outcome.Results, SizeIs(1));
    EXPECT_EQ(outcome.Results[0].Sent, c.sent) << outcome.Results[0].Reply;
    EXPECT_THAT(outcome.Results[0].Reply, c.reply);
    // Holds for each case, whichever password it used; the cases with a wrong password rule out
    // that one in their own matcher.
    EXPECT_THAT(outcome.Results[0].Reply, Not(HasSubstr(kPassword)));
    const std::vector<ReceivedMessage> received = server.Messages();
    if (c.sent) {
      ASSERT_THAT(received, SizeIs(1));
      // For cases without a login c.user is empty, so this also checks that none took place.
      EXPECT_EQ(received[0].login, c.user);
      EXPECT_THAT(received[0].rcpt_to, ElementsAre("admin@example.ru"));
    } else {
      // A failure reported by the client must mean that no message got through, also where the
      // connection itself was plain.
      EXPECT_THAT(received, IsEmpty());
    }
  }
}

}  // namespace
}  // namespace rezerv
