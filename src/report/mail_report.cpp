// Placeholder until the mail report lands.
#include "report/mail_report.h"
namespace rezerv {
void StartMailReport(ProgramState&) {}
}  // namespace rezerv
