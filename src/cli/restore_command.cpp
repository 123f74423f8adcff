// restore TASK [--date DD.MM.YYYY] [NAME...] --to FOLDER [--replace]

#include <array>
#include <set>

#include "backup/staged_restore.h"
#include "cli/command_args.h"
#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/terminal.h"
#include "platform/child_locale.h"

namespace rezerv {

namespace {

constexpr std::array<std::string_view, 2> kValues = {"--date", "--to"};
constexpr std::array<std::string_view, 1> kFlags = {"--replace"};

// A name as the archive stores it: without a leading separator.
std::string Stored(const std::string& name) {
  size_t start = 0;
  while (start < name.size() && name[start] == '/') ++start;
  // "/docs/a/" becomes "docs/a". Cutting the end matters because the files command shows folders
  // with a final "/" that their stored paths do not have. A name made only of separators becomes
  // empty.
  std::string stored = name.substr(start);
  while (!stored.empty() && stored.back() == '/') stored.pop_back();
  return stored;
}

}  // namespace

// Checks run from cheap to costly: the arguments, the task and its copy, the copy's contents, then
// the names. RunRestore is reached only when all of them have passed.
int RunRestoreCommand(CommandCall& call) {
  const CommandArgs args = ReadCommandArgs(call.args, kValues, kFlags);
  if (!args.error.empty() || args.rest.empty() || !args.Value("--to")) {
    return TellUsage(call, args.error,
                     "rezerv restore ЗАДАЧА [--date ДД.ММ.ГГГГ] [ИМЯ...] --to КАТАЛОГ [--replace]");
  }
  int code = kTerminalDone;
  // newest_only is true, so task->copies holds exactly one copy, the newest that the day allows.
  const std::optional<TaskCopies> task =
      ReadTaskCopies(call, args.rest[0], args.Value("--date"), true, &code);
  if (!task) return code;
  const FoundCopy& copy = task->copies.front();
  ProgramState& state = *call.state;

  // The listing serves twice: to check the requested names here, and as part of the request handed
  // to RunRestore.
  const ListingRead listing = ReadCopyListing(call.system, task->archiver, state.context.ProgramDir,
                                              copy.path, task->password);
  if (!listing.listing) {
    ShowAndLog(call, OutcomeLines(listing.outcome, ArchiverAction::kTest, copy.path, {}));
    return kTerminalFailures;
  }
  // The chosen list starts empty and stays so when no names are given, which stands for the whole
  // copy.
  RestoreRequest request{copy.path, task->password, *args.Value("--to"), args.Has("--replace"),
                         {},        listing.listing};
  std::set<std::string> stored;
  for (const ArchiveEntry& entry : listing.listing->entries) stored.insert(entry.path);
  // Starts at 1 because rest[0] is the task's name.
  for (size_t i = 1; i < args.rest.size(); ++i) {
    const std::string name = Stored(args.rest[i]);
    // A single unknown name cancels the whole call before anything is restored, so a typing slip
    // cannot leave part of the files restored.
    if (!stored.contains(name)) {
      TellError(call, "в копии " + copy.path + " нет " + args.rest[i] +
                          " (имена даются полными путями, как их показывает rezerv files)");
      return kTerminalCannotStart;
    }
    request.chosen.push_back(name);
  }
  state.WriteLog(0, "Восстановление копии " + copy.path + " в каталог " + request.destination);
  const RestoreRun run = RunRestore(call.system, request, state.context.ProgramDir, task->archiver,
                                    platform::Utf8LocaleForChild(call.system));
  // A run with an error text ends with the cannot-start code. Problems met while restoring are in
  // run.outcome instead and lead to the failures code below.
  if (!run.error.empty()) {
    const std::string line = "ОШИБКА! Восстановление копии " + copy.path + ": " + run.error;
    state.WriteLog(1, line);
    TellError(call, line);
    return kTerminalCannotStart;
  }
  ShowAndLog(call, RestoreOutcomeLines(run.outcome, copy.path, request.destination));
  return run.outcome.Succeeded() ? kTerminalDone : kTerminalFailures;
}

}  // namespace rezerv
