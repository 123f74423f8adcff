#include "report/mail_report.h"

#include <exception>

#include "platform/error.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"
#include "report/smtp_client.h"

namespace rezerv {

namespace {

constexpr std::string_view kPagerFromName = "Резервное копирование: ";
constexpr std::string_view kReportFromName = "Программа резервного копирования";
constexpr std::string_view kPagerCharset = "koi8-r";
constexpr std::string_view kReportCharset = "windows-1251";
constexpr std::string_view kErrorMark = "ОШИБКА!";

// Sends the client's PostMessage; a refusal or failure becomes a log line.
void Send(ProgramState& state, SmtpClient& client) {
  try {
    client.SendMail();
  } catch (const Error& error) {
    std::string recipients;
    for (const std::string& address : client.PostMessage.ToAddress) {
      if (!recipients.empty()) recipients += "; ";
      recipients += address;
    }
    state.WriteLog(1, "ОШИБКА! Не удалось отправить почтовое сообщение на адрес " + recipients +
                          ": " + error.what());
  }
}

}  // namespace

std::vector<std::string> SplitMailTo(std::string_view mail_to) {
  return platform::SplitTrimmed(mail_to, ';');
}

std::string PagerPrefix(const platform::DateTime& report_time) {
  return platform::EncodeKoi8rLossy("Резервное копирование ") +
         platform::EncodeKoi8rLossy(" за " + platform::FormatDmy(report_time) + " " +
                                    platform::FormatHm(report_time) + " - ");
}

std::string ReportSubject(const platform::DateTime& report_time) {
  return "Отчет программы резервного копирования за " + platform::FormatDmy(report_time) +
         ".  Время запуска: " + platform::FormatHm(report_time);
}

bool BuildMailBody(ProgramState& state, std::vector<std::string>& target) {
  target.clear();
  const std::vector<std::string>& log = state.log.MemoLog;
  size_t start = 0;
  for (size_t i = log.size(); i > 0; --i) {
    if (log[i - 1].find(kBlockOpening) != std::string::npos) {
      start = i - 1;
      break;
    }
  }
  const bool errors_only = state.settings.MailReportDetails == 1;
  for (size_t i = start; i < log.size(); ++i) {
    if (!errors_only || log[i].find(kErrorMark) != std::string::npos) target.push_back(log[i]);
  }
  return !target.empty();
}

void NMSMTP1Connect(ProgramState& state, SmtpClient& client) {
  const platform::DateTime report_time = state.system.Now();
  const ProgramSettings& settings = state.settings;
  MailMessage& message = client.PostMessage;

  if (!state.PagerMemo.empty()) {
    message = MailMessage{};
    message.FromAddress = settings.MailFrom;
    message.FromName = kPagerFromName;
    message.ToAddress = {settings.MailPager};
    message.Body = state.PagerMemo;
    message.Body.front() = PagerPrefix(report_time) + message.Body.front();
    message.Charset = kPagerCharset;
    message.Date = report_time;
    Send(state, client);
  }

  if (BuildMailBody(state, state.MailMemo)) {
    message = MailMessage{};
    message.FromAddress = settings.MailFrom;
    message.FromName = kReportFromName;
    message.ToAddress = SplitMailTo(settings.MailTo);
    message.Subject = ReportSubject(report_time);
    for (const std::string& line : state.MailMemo) {
      message.Body.push_back(platform::EncodeWindows1251Lossy(line));
    }
    message.Charset = kReportCharset;
    message.Date = report_time;
    Send(state, client);
  }

  if (client.Connected()) client.Disconnect();
}

void NMSMTP1ConnectionFailed(ProgramState& state) {
  state.WriteLog(1, "ОШИБКА! Немогу подключиться к SMTP серверу для отправки почты");
}

void StartMailReport(ProgramState& state) {
  SmtpClient client;
  StartMailReport(state, client);
}

void StartMailReport(ProgramState& state, SmtpClient& client) {
  if (state.settings.SMTPServer.empty()) return;
  if (state.context.InteractiveMode) return;
  client.Host = state.settings.SMTPServer;
  client.Port = state.settings.SMTPPort;
  client.OnConnect = [&state, &client] { NMSMTP1Connect(state, client); };
  client.OnConnectionFailed = [&state] { NMSMTP1ConnectionFailed(state); };
  try {
    client.Connect();
  } catch (const Error&) {
    // The connection failed: NMSMTP1ConnectionFailed has logged it; the closing steps go on.
  } catch (const std::exception& error) {
    state.WriteLog(1, std::string("ОШИБКА! ") + error.what());
  }
}

}  // namespace rezerv
