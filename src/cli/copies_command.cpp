// copies [TASK]

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/terminal.h"
#include "core/task_view.h"

namespace rezerv {

int RunCopiesCommand(CommandCall& call) {
  if (call.args.size() > 1 || (!call.args.empty() && call.args[0].starts_with("--"))) {
    TellError(call, "вызов: rezerv copies [ЗАДАЧА]");
    return kTerminalUsage;
  }
  std::vector<int> rows;
  if (call.args.empty()) {
    for (int row = 0; row < call.state->CountTasks(); ++row) rows.push_back(row);
  } else {
    const std::optional<int> row = TaskRow(call, call.args[0]);
    if (!row) return kTerminalUsage;
    rows.push_back(*row);
  }
  for (int row : rows) {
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
