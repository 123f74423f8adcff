// files TASK [--date DD.MM.YYYY] [MASK]

#include <array>

#include "backup/version_search.h"
#include "cli/command_args.h"
#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/terminal.h"
#include "platform/date_time.h"

namespace rezerv {

namespace {

constexpr std::array<std::string_view, 1> kValues = {"--date"};

// Folders and links get 12 spaces in place of a size, so that paths line up with those of files.
std::string EntryLine(const ArchiveEntry& entry) {
  switch (entry.kind) {
    case ArchiveEntryKind::kFolder:
      return entry.modified + "  " + std::string(12, ' ') + "  " + entry.path + "/";
    case ArchiveEntryKind::kLink:
      return entry.modified + "  " + std::string(12, ' ') + "  " + entry.path + " -> " +
             entry.link_target;
    case ArchiveEntryKind::kFile:
      break;
  }
  std::string size = std::to_string(entry.size);
  // A size of 1234 gets 8 spaces in front. The check keeps longer numbers whole: for more than 12
  // digits the unsigned subtraction would wrap to a huge count.
  if (size.size() < 12) size.insert(0, 12 - size.size(), ' ');
  return entry.modified + "  " + size + "  " + entry.path;
}

}  // namespace

// One remaining argument lists a single copy; a second one is a mask and searches through all the
// copies that the day allows.
int RunFilesCommand(CommandCall& call) {
  const CommandArgs args = ReadCommandArgs(call.args, kValues, {});
  if (!args.error.empty() || args.rest.empty() || args.rest.size() > 2) {
    return TellUsage(call, args.error, "rezerv files ЗАДАЧА [--date ДД.ММ.ГГГГ] [МАСКА]");
  }
  const bool search = args.rest.size() == 2;
  int code = kTerminalDone;
  // Without a mask only the newest fitting copy is requested, which spares running the archiver on
  // copies that would not be shown.
  const std::optional<TaskCopies> task =
      ReadTaskCopies(call, args.rest[0], args.Value("--date"), !search, &code);
  if (!task) return code;

  std::vector<CopyListing> listings;
  for (const FoundCopy& copy : task->copies) {
    const ListingRead read = ReadCopyListing(
        call.system, task->archiver, call.state->context.ProgramDir, copy.path, task->password);
    // One unreadable copy does not stop the search: its error is told, the exit code is changed
    // and the loop goes on, so results from the other copies are still printed.
    if (!read.listing) {
      // The verdict of a failed check names the copy and why.
      for (const std::string& line :
           OutcomeLines(read.outcome, ArchiverAction::kTest, copy.path, {})) {
        TellError(call, line);
      }
      code = kTerminalFailures;
    }
    // Added even when the listing is empty, so listings has one element per copy in the same
    // order. As ReadTaskCopies never returns an empty list, front() below is valid and belongs to
    // copies.front().
    listings.push_back({copy, read.listing});
  }
  if (!search) {
    if (listings.front().listing) {
      call.out << "Копия " << CopyLine(call.state->settings, task->copies.front()) << ":\n";
      for (const ArchiveEntry& entry : listings.front().listing->entries) {
        call.out << "  " << EntryLine(entry) << "\n";
      }
    }
    return code;
  }
  const std::vector<FileVersionFound> found = SearchVersions(listings, args.rest[1]);
  // Finding nothing is not a failure: the code stays as the reading loop left it, so it reports
  // unreadable copies only.
  if (found.empty()) call.out << "Файлов по маске " << args.rest[1] << " в копиях нет\n";
  for (const FileVersionFound& version : found) {
    call.out << version.path << "  " << version.size << " байт  " << version.modified << "\n";
    for (const FoundCopy& copy : version.copies) {
      call.out << "    " << CopyLine(call.state->settings, copy) << "\n";
    }
  }
  return code;
}

}  // namespace rezerv
