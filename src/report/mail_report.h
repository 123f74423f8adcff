#pragma once
// The mail report of a batch run: the pager copy to MailPager and the main report to MailTo.

#include "core/program_state.h"

namespace rezerv {

class SmtpClient;

// StartMailReport: nothing in interactive mode or without SMTPServer; otherwise one SMTP
// connection, the pager copy and the main report. Never throws: every failure is logged.
void StartMailReport(ProgramState& state);
// The same with a given client (tests shorten its time limits).
void StartMailReport(ProgramState& state, SmtpClient& client);

}  // namespace rezerv
