// The request of the report address against a local HTTP server: the outcome in the query, the
// log lines that name the host alone, the answers and failures, the time limit and the TLS rules.

#include "report/report_url.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/event_log.h"
#include "support/http/http_test_server.h"
#include "support/mem_system.h"
#include "support/smtp/smtp_test_server.h"
#include "support/test_system.h"

namespace rezerv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::HttpTestServer;
using ::testing::Not;

class ReportUrlTest : public ::testing::Test {
 protected:
  ReportUrlTest() : state_(system_) {}

  // The texts of the lines logged by one request of url.
  std::vector<std::string> Logged(const std::string& url, std::string_view outcome,
                                  std::chrono::milliseconds limit = kReportUrlTimeLimit) {
    state_.settings.ReportURL = url;
    state_.log.MemoLog.clear();
    RequestReportUrl(state_, outcome, limit);
    std::vector<std::string> texts;
    for (const std::string& line : state_.log.MemoLog) texts.push_back(line.substr(24));
    return texts;
  }

  testing::MemSystem system_;
  ProgramState state_;
};

TEST_F(ReportUrlTest, TheOutcomeGoesInTheQueryAndTheLogNamesTheHostAlone) {
  const struct {
    const char* rest;
    std::string_view outcome;
    const char* request_line;
  } cases[] = {
      {"/ping/c0ffee-token", kOutcomeDone, "GET /ping/c0ffee-token?status=ok HTTP/1.1"},
      {"/ping?key=s3cret", kOutcomeFailed, "GET /ping?key=s3cret&status=failed HTTP/1.1"},
      {"/p#part", kOutcomeIncomplete, "GET /p?status=incomplete HTTP/1.1"},
      {"", kOutcomeDone, "GET /?status=ok HTTP/1.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rest);
    HttpTestServer server;
    const std::vector<std::string> logged = Logged(server.Url(c.rest), c.outcome);
    EXPECT_THAT(server.RequestLines(), ElementsAre(c.request_line));
    EXPECT_THAT(logged, ElementsAre("Отчет о запуске (status=" + std::string(c.outcome) +
                                    ") передан на 127.0.0.1: ответ 200."));
  }

  // A user part in the address reaches the server as a login and no log line.
  HttpTestServer server;
  const std::vector<std::string> logged = Logged(
      "http://watcher:pa55word@127.0.0.1:" + std::to_string(server.port()) + "/x", kOutcomeDone);
  ASSERT_EQ(server.Heads().size(), 1u);
  EXPECT_THAT(server.Heads()[0], HasSubstr("Authorization: Basic d2F0Y2hlcjpwYTU1d29yZA=="));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_THAT(logged[0], Not(HasSubstr("watcher")));
  EXPECT_THAT(logged[0], Not(HasSubstr("pa55word")));
}

// Every way the request can fail is one error line naming the host, and never the path, the
// query or the user part, which may hold the watcher's token.
TEST_F(ReportUrlTest, AFailureIsAnErrorLineWithoutTheSecretParts) {
  HttpTestServer refusing(503);
  HttpTestServer silent(0);
  testing::ClosedPort closed;
  const std::string token = "/t0ken-path?key=t0ken-query";
  const struct {
    std::string url;
    std::chrono::milliseconds limit;
    std::string expected;  // the start of the line, then a reason of curl's
  } cases[] = {
      {refusing.Url(token), kReportUrlTimeLimit,
       "ОШИБКА! Отчет о запуске (status=ok) не принят сервером 127.0.0.1: ответ 503."},
      {silent.Url(token), std::chrono::milliseconds(300),
       "ОШИБКА! Отчет о запуске (status=ok) не передан на 127.0.0.1: Operation timed out"},
      {"http://u:t0ken-pass@127.0.0.1:" + std::to_string(closed.port()) + token,
       kReportUrlTimeLimit, "ОШИБКА! Отчет о запуске (status=ok) не передан на 127.0.0.1: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const std::vector<std::string> logged = Logged(c.url, kOutcomeDone, c.limit);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_THAT(logged[0], ::testing::StartsWith(c.expected));
    EXPECT_THAT(logged[0], Not(HasSubstr("t0ken")));
  }
  EXPECT_EQ(silent.ConnectionCount(), 1) << "the silent server was reached, then given up";
}

TEST_F(ReportUrlTest, AnAddressThatIsNoWebAddressIsNotRequested) {
  HttpTestServer server;
  const std::string port = std::to_string(server.port());
  for (const std::string& url : {"ftp://127.0.0.1:" + port + "/x", "127.0.0.1:" + port + "/x",
                                 std::string("http://"), std::string("file:///etc/passwd")}) {
    SCOPED_TRACE(url);
    const std::vector<std::string> logged = Logged(url, kOutcomeFailed);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_THAT(logged[0], ::testing::StartsWith("ОШИБКА! Отчет о запуске (status=failed) не "
                                                 "передан: ReportURL не адрес http:// или "
                                                 "https:// ("));
    EXPECT_THAT(logged[0], Not(HasSubstr("passwd")));
  }
  EXPECT_EQ(server.ConnectionCount(), 0);
  EXPECT_TRUE(Logged("", kOutcomeFailed).empty()) << "an empty address is never requested";
}

// https with the mail's TLS rules, against the TLS of the SMTP test server (which answers no
// HTTP): its certificate is refused unless SMTPCAFile names its authority, and then its name
// must match the host.
TEST_F(ReportUrlTest, HttpsChecksTheCertificateAgainstTheMailsAuthorities) {
  testing::TempDir dir;
  testing::SmtpServerOptions tls;
  tls.tls = testing::SmtpServerOptions::Tls::kImplicit;
  testing::SmtpTestServer server(dir.path(), tls);
  const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/ping";

  std::vector<std::string> logged = Logged(url, kOutcomeDone);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_THAT(logged[0], HasSubstr("не передан на 127.0.0.1: SSL certificate problem"));

  state_.settings.SMTPCAFile = server.ca_file();
  logged = Logged(url, kOutcomeDone);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_THAT(logged[0], HasSubstr("ОШИБКА! Отчет о запуске (status=ok) не "));
  EXPECT_THAT(logged[0], Not(HasSubstr("certificate"))) << "the TLS was accepted";

  testing::TempDir other_dir;
  tls.certificate_names = {"elsewhere.example"};
  testing::SmtpTestServer elsewhere(other_dir.path(), tls);
  state_.settings.SMTPCAFile = elsewhere.ca_file();
  logged = Logged("https://127.0.0.1:" + std::to_string(elsewhere.port()) + "/ping", kOutcomeDone);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_THAT(logged[0], HasSubstr("не передан на 127.0.0.1: SSL: "));
}

}  // namespace
}  // namespace rezerv
