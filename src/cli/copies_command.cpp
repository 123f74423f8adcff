// copies [TASK]

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/terminal.h"
#include "core/task_view.h"

namespace rezerv {

// An unknown task ends the call with the usage code, but a task without copies does not: it gets a
// line saying so and the command still succeeds.
int RunCopiesCommand(CommandCall& call) {
  // There are no options here, so an argument beginning with "--" is refused rather than looked up
  // as a task name.
  if (call.args.size() > 1 || (!call.args.empty() && call.args[0].starts_with("--"))) {
    return TellUsage(call, "", "rezerv copies [ЗАДАЧА]");
  }
  const std::optional<std::vector<int>> rows =
      TaskRows(call, call.args.empty() ? std::nullopt : std::optional(call.args[0]));
  if (!rows) return kTerminalUsage;
  for (int row : *rows) {
    call.out << "Задача " << TaskView(call.state->TaskGrid, row).Name() << ":\n";
    const std::vector<FoundCopy> copies = CopiesOfTask(call, row);
    if (copies.empty()) call.out << "  копий нет\n";
    for (const FoundCopy& copy : copies) {
      call.out << "  " << CopyLine(call.state->settings, copy) << "\n";
    }
  }
  return kTerminalDone;
}

}  // namespace rezerv
