// status [--json]

#include <array>
#include <exception>

#include "backup/task_status.h"
#include "cli/command_args.h"
#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/terminal.h"

namespace rezerv {

namespace {

constexpr std::array<std::string_view, 1> kFlags = {"--json"};

}  // namespace

int RunStatusCommand(CommandCall& call) {
  const CommandArgs args = ReadCommandArgs(call.args, {}, kFlags);
  if (!args.error.empty() || !args.rest.empty()) {
    return TellUsage(call, args.error, "rezerv status [--json]");
  }
  StatusReport report;
  try {
    // Today's run may be still to come: only the due days before today count as missed.
    report = CollectStatus(*call.state, call.system.Now(), false);
  } catch (const std::exception& error) {
    TellError(call, std::string("состояние задач не определено: ") + error.what());
    return kTerminalCannotRead;
  }
  if (args.Has("--json")) {
    call.out << StatusJson(report);
  } else {
    for (const std::string& line : StatusLines(report)) call.out << line << "\n";
  }
  return StatusExitCode(report);
}

}  // namespace rezerv
