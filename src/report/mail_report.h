#pragma once
// The mail report of a batch run: the pager copy to MailPager and the main report to MailTo.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/program_state.h"
#include "platform/date_time.h"
#include "report/smtp_client.h"

namespace rezerv {

// StartMailReport: nothing in interactive mode or without SMTPServer; otherwise NMSMTP1Connect
// with the server of the settings. Never throws but std::bad_alloc: every failure is logged.
// Tests shorten the time limits.
void StartMailReport(ProgramState& state, const SmtpTimeLimits& limits = {});

// The report of a batch run that could not start (the program folder taken by another batch run,
// or the wait for a run by hand given up): the message logged as an error of the current block
// and put into the pager lines, then sent as StartMailReport sends a report, with the settings
// that the caller read (without the lock: no file is written).
void MailRefusedStart(ProgramState& state, const std::string& message,
                      const SmtpTimeLimits& limits = {});

// The sending step: reads the report time, composes the pager copy (when PagerMemo has a line)
// and the main report (when BuildMailBody selects a line; opened by the DiskLine of the run, the
// lines of StatusMemo follow them after an empty line), and sends them over one connection.
// An empty MailPager or MailTo means no such message, and nothing is logged about it. Each
// recipient the server refuses is logged with its answer; a message that is refused or cannot
// be sent is logged, and the other one is still tried; a server that cannot be reached goes to
// NMSMTP1ConnectionFailed.
void NMSMTP1Connect(ProgramState& state, const SmtpServer& server);
// Logs that the server cannot be reached.
void NMSMTP1ConnectionFailed(ProgramState& state);

// Fills target with the lines of the current log block of MemoLog (from the last opening line;
// every line when there is none), with MailReportDetails 1 only those holding "ОШИБКА!". True
// when target holds a line.
bool BuildMailBody(ProgramState& state, std::vector<std::string>& target);

// The line that names the disk of the run in the main report: "Диск копий: " + RunDiskName +
// " (" + identity + ")"; std::nullopt when the run had no disk (RunDiskId 0).
std::optional<std::string> DiskLine(const RunContext& context);

// The server of the settings: SMTPServer, SMTPPort, SMTPSecurity (a value outside 0 to 2 counts
// as the nearest one), SMTPUser, SMTPPassword and SMTPCAFile.
SmtpServer SmtpServerOf(const ProgramSettings& settings, const SmtpTimeLimits& limits = {});

// The recipients of MailTo: the pieces between semicolons, trimmed, empty ones dropped.
std::vector<std::string> SplitMailTo(std::string_view mail_to);

// KOI8-R bytes that open the first pager line: "Резервное копирование  за dd.mm.yyyy hh:mm - ".
std::string PagerPrefix(const platform::DateTime& report_time);

// "Отчет программы резервного копирования за dd.mm.yyyy.  Время запуска: hh:mm".
std::string ReportSubject(const platform::DateTime& report_time);

}  // namespace rezerv
