/*
 * Starts the terminal commands: finds the command by its word, loads what it needs, runs it and
 * turns loading or closing failures into exit codes. The loaded state is owned here, and the
 * command only borrows it through CommandCall.
 */
#include "cli/terminal.h"

#include <memory>

#include "cli/command_table.h"
#include "cli/terminal_session.h"

namespace rezerv {

bool IsTerminalCommand(const std::vector<std::string>& argv) {
  return argv.size() > 1 && FindCommand(argv[1]) != nullptr;
}

int RunTerminalCommand(platform::System& system, const std::vector<std::string>& argv,
                       std::ostream& out) {
  const Command* command = argv.size() > 1 ? FindCommand(argv[1]) : nullptr;
  if (command == nullptr) return kTerminalUsage;
  // Copies hold whatever the tasks name: what a command creates is for its user alone.
  system.MakeNewFilesPrivate();
  // Skipping two elements is valid because a command was found, so argv has at least two.
  CommandCall call{system, nullptr, out, {argv.begin() + 2, argv.end()}};
  if (command->needs == CommandNeeds::kNothing) return command->run(call);
  std::string error;
  if (command->needs == CommandNeeds::kReadOnly) {
    std::unique_ptr<ProgramState> state = ReadProgramState(system, &error);
    if (!state) {
      system.WriteStandardError("rezerv: " + error + "\n");
      return kTerminalCannotRead;
    }
    call.state = state.get();
    return command->run(call);
  }
  std::unique_ptr<TerminalSession> session = TerminalSession::Open(system, &error);
  if (!session) {
    system.WriteStandardError("rezerv: " + error + "\n");
    return kTerminalCannotStart;
  }
  // The state belongs to the session, so the session must stay open until the command has
  // returned.
  call.state = &session->state();
  const int code = command->run(call);
  // Output is flushed before the session closes, so it comes ahead of an error from closing.
  out.flush();
  if (!session->Close(&error)) {
    system.WriteStandardError("rezerv: " + error + "\n");
    // A failed close replaces only a success: a command that returned kTerminalFailures keeps that
    // code.
    return code == kTerminalDone ? kTerminalCannotStart : code;
  }
  return code;
}

std::string SuggestedCommand(const std::vector<std::string>& argv) {
  if (argv.size() < 2 || argv[1].empty()) return {};
  std::vector<std::string_view> words;
  for (const Command& command : Commands()) words.push_back(command.word);
  // With a limit of 2, "restor" suggests "restore", while a word further from all commands gives
  // no line.
  const std::string_view nearest = NearestWord(argv[1], words, 2);
  if (nearest.empty()) return {};
  return "rezerv: может быть, имелась в виду команда " + std::string(nearest) +
         "? (rezerv --help)\n";
}

}  // namespace rezerv
