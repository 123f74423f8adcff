/*
 * Sends one short message with the settings passed in and turns the outcome into a flag and a text
 * to show. A missing server or recipient ends the check before any connection is tried. Otherwise
 * the message goes through SmtpServerOf and SendMail, the same way as the report of a run.
 */
#include "report/mail_check.h"

#include <vector>

#include "platform/text_codec.h"
#include "platform/text_rules.h"
#include "report/mail_report.h"

namespace rezerv {

MailCheckResult SendTestMail(const ProgramSettings& values, const platform::DateTime& now,
                             const SmtpTimeLimits& limits) {
  if (values.SMTPServer.empty()) return {false, "не указан SMTP сервер"};
  std::vector<std::string> to = SplitMailTo(values.MailTo);
  if (to.empty() && !platform::Trim(values.MailPager).empty()) {
    to.push_back(std::string(platform::Trim(values.MailPager)));
  }
  if (to.empty()) return {false, "не указан адрес получателя"};

  MailMessage message;
  message.FromAddress = values.MailFrom;
  message.FromName = platform::EncodeWindows1251Lossy("Программа резервного копирования");
  message.ToAddress = std::move(to);
  message.Subject =
      platform::EncodeWindows1251Lossy("Проверка почты программы резервного копирования " +
                                       platform::FormatDmy(now) + " " + platform::FormatHm(now));
  message.Body = {platform::EncodeWindows1251Lossy(
      "Это проверочное сообщение: почтовые настройки программы резервного копирования "
      "работают.")};
  message.Charset = "windows-1251";
  message.Date = now;

  const MailOutcome outcome = SendMail(SmtpServerOf(values, limits), {message});
  if (outcome.Unreachable) return {false, outcome.ConnectError};
  // One message went in, so its result is the first. It is read after the Unreachable check, which
  // has its own text.
  const MailResult& result = outcome.Results.front();
  std::string text = result.Reply;
  // Refusals are added even when Sent is true, so a partly delivered test still names the address
  // that failed.
  for (const RefusedRecipient& refused : result.Refused) {
    text += "\n" + refused.Address + ": " + refused.Reply;
  }
  return {result.Sent, text};
}

}  // namespace rezerv
