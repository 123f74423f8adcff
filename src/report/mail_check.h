#pragma once
// The check behind the settings dialog's button "Проверить" on its page "Оповещение": one short
// test message sent with the values in the dialog's fields, before they are saved.

#include <string>

#include "core/program_state.h"
#include "platform/date_time.h"
#include "report/smtp_client.h"

namespace rezerv {

struct MailCheckResult {
  bool Sent = false;
  // Sent: the server's answer to the message; otherwise the reason it was not sent. Never holds
  // the password.
  std::string Text;
};

// Sends a test message from MailFrom to the recipients of MailTo (to MailPager when MailTo
// names none) over the server of values (SMTPServer, SMTPPort, SMTPSecurity, SMTPUser,
// SMTPPassword, SMTPCAFile), dated now. Logs nothing; waits at most the limits.
MailCheckResult SendTestMail(const ProgramSettings& values, const platform::DateTime& now,
                             const SmtpTimeLimits& limits = {});

}  // namespace rezerv
