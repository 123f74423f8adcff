#pragma once
// A restore that is safe as root and never loses the file it replaces. The archiver extracts
// into a private staging folder that the program makes inside the destination (so on its file
// system), and the program itself moves each finished entry into place, following no link
// below the destination: without replace by a rename that never replaces, with it by a rename
// over the old file once the archiver has ended without an error. After an abort or an error
// nothing already in the destination is touched. The staging folder is removed in every case.
//
// Owners: run by root, an entry gets its stored owner and group when the archive holds them
// (and the user database knows the names), else the destination folder's owner. setuid and
// setgid bits are kept only when the stored owner was given back; otherwise they are cleared.
//
// The steps, for a caller that runs the archiver itself (on a worker thread, able to end it):
//   1. PrepareRestore: the staging folder, the list file of the chosen entries, the arguments;
//   2. StartStagedArchiver (the archiver works inside the staging folder), Wait or Terminate;
//   3. FinishRestore: the moves, the outcome, the staging folder and scratch files removed.
// FinishRestore is called after every successful PrepareRestore, also when the archiver was
// never started. RunRestore does the three in turn.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/archive_listing.h"
#include "backup/restore_commands.h"
#include "backup/scratch_files.h"
#include "platform/system.h"

namespace rezerv {

struct RestoreRequest {
  std::string archive;      // the copy's full path
  std::string password;     // empty: none
  std::string destination;  // an existing folder, with or without the trailing separator
  bool replace = false;     // "Заменять существующие файлы"
  // Stored paths of the files and folders to bring back (a folder with all below it), given to
  // the archiver in a list file; empty: the whole copy.
  std::vector<std::string> chosen;
  // The copy's listing, for the stored owners; nullptr when it was not read (no owner is then
  // known, and setuid and setgid bits are cleared).
  std::shared_ptr<const ArchiveListing> listing;
};

// What PrepareRestore made, for the later steps.
struct StagedRestore {
  RestoreRequest request;              // the password emptied
  std::string destination;             // with the trailing separator
  platform::FolderId destination_id;   // the destination folder as it was opened
  std::string staging_name;            // the staging folder's name inside the destination
  platform::FolderId staging_id;       // the staging folder as it was made
  std::string list_file;               // the list of the chosen paths; empty for a whole copy
  ScratchFiles scratch;                // the archiver's output and error log
  std::vector<std::string> arguments;  // the archiver's (on Windows the password among them)
  std::string standard_input;          // the archiver's standard input: the password, or empty
};

// A prepared restore, or the reason (one line for the user) why none could be prepared; then
// nothing is left behind.
struct PreparedRestore {
  std::optional<StagedRestore> staged;
  std::string error;
};

// Step 1: opens the destination, makes the staging folder ".rezerv-staging-<unique>" in it
// (0700, refused when anything has that name), writes the list file into scratch_dir and
// builds the arguments: x, -y, the password switch (restore_commands.h; the password then goes on
// the archiver's standard input, standard_input), -o+ (the staging folder is empty), -idp,
// -ilog<error log>, -scfl -n@<list file> (a UTF-8 list) when entries are chosen, archive, "./"
// (the working directory that StartStagedArchiver sets). Links come out as links. The list file
// holds the chosen stored paths one a line; the archiver takes '*' and '?' in them as masks, so it
// may extract more, and FinishRestore keeps exactly the chosen entries.
PreparedRestore PrepareRestore(platform::System& system, const RestoreRequest& request,
                               const std::string& scratch_dir);

// Step 2: starts the archiver program with the staged arguments and the environment, its
// working directory the staging folder (checked to be the one made), its output into
// staged.scratch.output, standard_input on its standard input; the process's own working
// directory is set back at once. nullptr
// when the staging folder cannot be entered or the archiver cannot be started.
std::unique_ptr<platform::ChildProcess> StartStagedArchiver(
    platform::System& system, const StagedRestore& staged, const std::string& program,
    const std::vector<platform::EnvironmentVariable>& environment);

// What a restore came to.
struct RestoreOutcome {
  ArchiverOutcome archiver;
  int restored = 0;                   // entries moved into place that were not there
  std::vector<std::string> kept;      // entries already there and kept (replace off)
  std::vector<std::string> replaced;  // entries replaced (replace on)
  std::vector<std::string> failed;    // "<entry>: <reason>" for each that could not be placed
  bool moved = false;                 // the archiver succeeded and the moves were made
  std::string cleanup_error;          // why the staging folder could not be removed; or empty
  bool Succeeded() const { return archiver.Succeeded() && failed.empty() && cleanup_error.empty(); }
};

// Step 3: reads the archiver's outcome (end: how it ended, std::nullopt when it never ran;
// terminated: ended by the user); when it succeeded, moves the chosen entries (or all) from
// the staging folder into the destination; then removes the staging folder, the list file
// and the scratch files. Entry names in the outcome are stored paths.
RestoreOutcome FinishRestore(platform::System& system, const StagedRestore& staged,
                             std::optional<platform::ProcessEnd> end, bool terminated);

// The three steps in turn, waiting for the archiver; error set when none could be prepared.
struct RestoreRun {
  std::string error;
  RestoreOutcome outcome;
};
RestoreRun RunRestore(platform::System& system, const RestoreRequest& request,
                      const std::string& scratch_dir, const std::string& program,
                      const std::vector<platform::EnvironmentVariable>& environment);

// The outcome in words, one line each: OutcomeLines' verdict and archiver lines (with the
// count of entries restored), then "Оставлены как были (N): a, b, ..." and "Заменены (N): ..."
// naming the first 20, and each failure.
std::vector<std::string> RestoreOutcomeLines(const RestoreOutcome& outcome, const std::string& copy,
                                             const std::string& destination);

}  // namespace rezerv
