#pragma once
// The report address (ReportURL): at the end of a batch run an HTTP GET of it with the run's
// outcome in its query, so that a watcher outside (a monitoring service that expects a request
// every day) notices a run that failed as well as a server that has gone silent.

#include <chrono>
#include <string_view>

#include "core/program_state.h"

namespace rezerv {

// The query parameter that carries the outcome, and its words.
inline constexpr std::string_view kReportUrlParameter = "status";
inline constexpr std::string_view kOutcomeDone = "ok";                // every due task archived
inline constexpr std::string_view kOutcomeIncomplete = "incomplete";  // some files not archived
inline constexpr std::string_view kOutcomeFailed = "failed";          // the run did not do its job

// The longest the request may take, from the name lookup to the last byte of the answer.
inline constexpr std::chrono::milliseconds kReportUrlTimeLimit = std::chrono::seconds(10);

// Requests ReportURL when it is set (nothing happens when it is empty): kReportUrlParameter +
// "=" + outcome added to its query (after "&" when it has one), only http and https, redirects
// not followed, with the mail's TLS rules (curl_tls.h, SMTPCAFile), all within limit. An answer
// 2xx is logged at level 0: "Отчет о запуске (status=<outcome>) передан на <host>: ответ <code>.";
// another answer, a failure (the reason as curl gives it) or a ReportURL that is no http or https
// address is an error line at level 1. The lines name the host alone: the user part, the path
// and the query of the address may hold a secret token, and no line holds them. Never throws
// but std::bad_alloc; the caller's outcome is not changed by what happens here.
void RequestReportUrl(ProgramState& state, std::string_view outcome,
                      std::chrono::milliseconds limit = kReportUrlTimeLimit);

}  // namespace rezerv
