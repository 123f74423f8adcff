// test TASK|--all [--date DD.MM.YYYY]

#include <array>

#include "backup/archiver.h"
#include "backup/restore_commands.h"
#include "backup/scratch_files.h"
#include "cli/command_args.h"
#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/terminal.h"
#include "core/task_view.h"
#include "platform/child_locale.h"

namespace rezerv {

namespace {

constexpr std::array<std::string_view, 1> kValues = {"--date"};
constexpr std::array<std::string_view, 1> kFlags = {"--all"};

// The archiver's test of one copy, its outcome shown and logged; whether it passed.
bool TestCopy(CommandCall& call, const std::string& archiver, const std::string& password,
              const FoundCopy& copy) {
  ProgramState& state = *call.state;
  // Made before the arguments, which name its error_log; the outcome is read from both of its
  // files after the process ends.
  const ScratchFiles scratch = NewScratchFiles(call.system, state.context.ProgramDir, "test");
  std::vector<std::string> args = TestArguments(copy.path, password, scratch.error_log);
  state.WriteLog(0, "Проверка копии " + copy.path);
  std::string input = PasswordInput(password);
  std::unique_ptr<platform::ChildProcess> child = call.system.StartProcessWithInput(
      archiver, args, platform::Utf8LocaleForChild(call.system), scratch.output, input);
  // These copies are overwritten before the wait, so they do not stay in memory for the whole
  // test.
  for (std::string& arg : args) arg.assign(arg.size(), '\0');  // the password on Windows
  input.assign(input.size(), '\0');
  // Stays empty when the process did not start, and the outcome is then read from that empty
  // value.
  std::optional<platform::ProcessEnd> end;
  if (child) end = child->Wait();
  const ArchiverOutcome outcome =
      ReadArchiverOutcome(call.system, end, false, scratch.output, scratch.error_log);
  ShowAndLog(call, OutcomeLines(outcome, ArchiverAction::kTest, copy.path, {}));
  return outcome.Succeeded();
}

}  // namespace

int RunTestCommand(CommandCall& call) {
  const CommandArgs args = ReadCommandArgs(call.args, kValues, kFlags);
  const bool all = args.Has("--all");
  // A task name and --all exclude each other: "test Docs --all" has one name where 0 are wanted,
  // and a bare "test" has 0 where 1 is wanted.
  if (!args.error.empty() || args.rest.size() != (all ? 0u : 1u)) {
    return TellUsage(call, args.error, "rezerv test ЗАДАЧА|--all [--date ДД.ММ.ГГГГ]");
  }
  // rest[0] is evaluated only without --all, when the check above has ensured that it exists.
  const std::optional<std::vector<int>> rows =
      TaskRows(call, all ? std::nullopt : std::optional(args.rest[0]));
  if (!rows) return kTerminalUsage;
  const std::optional<std::string> archiver = Archiver(call);
  if (!archiver) return kTerminalCannotStart;
  bool failed = false;
  for (int row : *rows) {
    const std::string& name = TaskView(call.state->TaskGrid, row).Name();
    const std::optional<std::vector<FoundCopy>> copies = CopiesUpTo(
        call, CopiesOfTask(call, row), args.Value("--date"), args.Value("--date").has_value());
    // No value ends the whole command, even after earlier tasks were tested; an empty list is
    // merely reported and does not count as a failure.
    if (!copies) return kTerminalUsage;
    if (copies->empty()) {
      call.out << "Задача " << name << ": копий нет\n";
      continue;
    }
    const std::optional<std::string> password = TaskPassword(call, row);
    // A task without a usable password counts as failed, but the tasks after it are still tested.
    if (!password) {
      failed = true;
      continue;
    }
    // The |= does not short-circuit, so a failed copy does not stop the rest: with the second of
    // three failing, failed goes false, true, true and the third is still tested.
    for (const FoundCopy& copy : *copies) failed |= !TestCopy(call, *archiver, *password, copy);
  }
  return failed ? kTerminalFailures : kTerminalDone;
}

}  // namespace rezerv
