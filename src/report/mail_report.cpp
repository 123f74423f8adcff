/*
 * Turns the outcome of a batch run into at most two messages, a KOI8-R pager copy and a
 * windows-1251 main report, and hands them to SendMail together. StartMailReport decides whether
 * to mail at all and builds the server from the settings; NMSMTP1Connect then composes from
 * PagerMemo, MemoLog and StatusMemo, leaving the selected text in MailMemo. Failures go back into
 * the same log that feeds the main report, so whatever should be mailed has to be logged before
 * the sending starts, as MailRefusedStart does.
 */
#include "report/mail_report.h"

#include <algorithm>

#include "core/disk_id.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"

namespace rezerv {

namespace {

constexpr std::string_view kPagerFromName = "Резервное копирование: ";
constexpr std::string_view kReportFromName = "Программа резервного копирования";
constexpr std::string_view kPagerCharset = "koi8-r";
constexpr std::string_view kReportCharset = "windows-1251";
constexpr std::string_view kErrorMark = "ОШИБКА!";

// The log line of a message that did not reach the given addresses.
void LogNotSent(ProgramState& state, const std::vector<std::string>& addresses,
                const std::string& reason) {
  std::string recipients;
  for (const std::string& address : addresses) {
    if (!recipients.empty()) recipients += "; ";
    recipients += address;
  }
  state.WriteLog(
      1, "ОШИБКА! Не удалось отправить почтовое сообщение на адрес " + recipients + ": " + reason);
}

// Each refused recipient with the server's answer; the message as a whole when it was not sent
// for another reason too.
void LogResult(ProgramState& state, const MailMessage& message, const MailResult& result) {
  for (const RefusedRecipient& refused : result.Refused) {
    LogNotSent(state, {refused.Address}, refused.Reply);
  }
  // The line for the whole message appears when refusals do not account for all its addresses.
  // With two addresses and both refused, 2 < 2 is false and the two lines above suffice; with one
  // refused and the message failing later, 1 < 2 adds a line naming both.
  if (!result.Sent && result.Refused.size() < message.ToAddress.size()) {
    LogNotSent(state, message.ToAddress, result.Reply);
  }
}

}  // namespace

SmtpServer SmtpServerOf(const ProgramSettings& settings, const SmtpTimeLimits& limits) {
  SmtpServer server;
  server.Host = settings.SMTPServer;
  server.Port = settings.SMTPPort;
  // Clamping comes before the cast so that the enum gets no value outside 0 to 2: 7 becomes 2 and
  // -1 becomes 0.
  server.Security = static_cast<SmtpSecurity>(std::clamp(settings.SMTPSecurity, 0, 2));
  server.User = settings.SMTPUser;
  server.Password = settings.SMTPPassword;
  server.CaFile = settings.SMTPCAFile;
  server.Limits = limits;
  return server;
}

std::vector<std::string> SplitMailTo(std::string_view mail_to) {
  return platform::SplitTrimmed(mail_to, ';');
}

std::string PagerPrefix(const platform::DateTime& report_time) {
  // The first piece ends with a space and the second begins with one, which gives the double space
  // of the prefix.
  return platform::EncodeKoi8rLossy("Резервное копирование ") +
         platform::EncodeKoi8rLossy(" за " + platform::FormatDmy(report_time) + " " +
                                    platform::FormatHm(report_time) + " - ");
}

std::string ReportSubject(const platform::DateTime& report_time) {
  return "Отчет программы резервного копирования за " + platform::FormatDmy(report_time) +
         ".  Время запуска: " + platform::FormatHm(report_time);
}

std::optional<std::string> DiskLine(const RunContext& context) {
  if (context.RunDiskId == 0) return std::nullopt;
  return "Диск копий: " + context.RunDiskName + " (" + DiskIdText(context.RunDiskId) + ")";
}

bool BuildMailBody(ProgramState& state, std::vector<std::string>& target) {
  target.clear();
  const std::vector<std::string>& log = state.log.MemoLog;
  size_t start = 0;
  // i is one past the line examined, so the unsigned index stops at 0 without wrapping. With
  // opening lines at 0, 4 and 8 the scan from the end stops at i = 9 and start becomes 8.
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

void NMSMTP1Connect(ProgramState& state, const SmtpServer& server) {
  // Read once, so that the pager prefix, the subject and both Date fields carry the same time.
  const platform::DateTime report_time = state.system.Now();
  const ProgramSettings& settings = state.settings;
  std::vector<MailMessage> messages;

  // An empty address means no such copy: nothing is sent and nothing logged.
  if (!state.PagerMemo.empty() && !platform::Trim(settings.MailPager).empty()) {
    // The reference lives only in this block: the emplace_back for the main report may move the
    // vector's elements.
    MailMessage& message = messages.emplace_back();
    message.FromAddress = settings.MailFrom;
    message.FromName = platform::EncodeKoi8rLossy(kPagerFromName);
    message.ToAddress = {settings.MailPager};
    // The lines of PagerMemo are already KOI8-R, so they are copied without encoding; front()
    // below relies on the check that PagerMemo is not empty.
    message.Body = state.PagerMemo;
    message.Body.front() = PagerPrefix(report_time) + message.Body.front();
    message.Charset = kPagerCharset;
    message.Date = report_time;
  }

  std::vector<std::string> report_to = SplitMailTo(settings.MailTo);
  // BuildMailBody stands first so that MailMemo is refilled even when there is no recipient.
  // StatusMemo is added after this check, so status lines alone do not cause a report.
  if (BuildMailBody(state, state.MailMemo) && !report_to.empty()) {
    // The status of the tasks after the lines of the run, set apart by an empty line.
    if (!state.StatusMemo.empty()) state.MailMemo.emplace_back();
    state.MailMemo.insert(state.MailMemo.end(), state.StatusMemo.begin(), state.StatusMemo.end());
    MailMessage& message = messages.emplace_back();
    message.FromAddress = settings.MailFrom;
    message.FromName = platform::EncodeWindows1251Lossy(kReportFromName);
    message.ToAddress = std::move(report_to);
    message.Subject = platform::EncodeWindows1251Lossy(ReportSubject(report_time));
    // The disk line goes into the message only; MailMemo does not get it.
    if (std::optional<std::string> disk = DiskLine(state.context)) {
      message.Body.push_back(platform::EncodeWindows1251Lossy(*disk));
    }
    for (const std::string& line : state.MailMemo) {
      message.Body.push_back(platform::EncodeWindows1251Lossy(line));
    }
    message.Charset = kReportCharset;
    message.Date = report_time;
  }

  // Results is read by the index of messages, and only after the unreachable case has returned.
  const MailOutcome outcome = SendMail(server, messages);
  if (outcome.Unreachable) {
    NMSMTP1ConnectionFailed(state);
    return;
  }
  for (size_t i = 0; i < messages.size(); ++i) LogResult(state, messages[i], outcome.Results[i]);
}

void NMSMTP1ConnectionFailed(ProgramState& state) {
  state.WriteLog(1, "ОШИБКА! Немогу подключиться к SMTP серверу для отправки почты");
}

void StartMailReport(ProgramState& state, const SmtpTimeLimits& limits) {
  if (state.settings.SMTPServer.empty()) return;
  if (state.context.InteractiveMode) return;
  NMSMTP1Connect(state, SmtpServerOf(state.settings, limits));
}

void MailRefusedStart(ProgramState& state, const std::string& message,
                      const SmtpTimeLimits& limits) {
  // The mark is added only where it is missing. It also keeps the line in a report with
  // MailReportDetails 1, which drops lines without it.
  const std::string line = message.starts_with("ОШИБКА!") ? message : "ОШИБКА! " + message;
  state.WriteLog(1, line);
  state.PagerMemo.push_back(platform::EncodeKoi8rLossy(line));
  StartMailReport(state, limits);
}

}  // namespace rezerv
