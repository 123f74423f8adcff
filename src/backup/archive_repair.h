#pragma once
// Repairing a damaged archive set aside ("yyyymmdd_<task>.damaged.rar", damaged_archive.h) from
// its recovery record with the archiver's repair command, "rar r". The archiver writes the
// repaired archive into its working directory as "fixed." + the archive's name ("rebuilt." + the
// name when it found no recovery record and rebuilt what it could); it works here in a private
// folder made beside the damaged archive, so that the repaired file lies on the same file system.
// The repaired file is then tested with the task's password, and only when that test passes does
// it take the copy's own name ("yyyymmdd_<task>.rar", never replacing a file of that name), after
// which the damaged archive is deleted and the root's re-test record (recheck_index.h) counts the
// copy as tested that day. Until then the damaged archive stays as it was; the work folder and
// the scratch files are removed in every case.
//
// The steps, for a caller that runs the archiver on a worker thread and may end it:
//   1. PrepareRepair: the work folder and the arguments;
//   2. StartRepairArchiver, then Wait or Terminate;
//   3. StartRepairedTest once the repair ended well (nullptr when it left no repaired file or
//      the test could not start); Wait or Terminate;
//   4. FinishRepair: the outcome, the rename, the record, the cleanup.
// FinishRepair is called after every successful PrepareRepair.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/restore_commands.h"
#include "backup/scratch_files.h"
#include "platform/system.h"

namespace rezerv {

// What PrepareRepair made, for the later steps.
struct RepairPlan {
  std::string damaged;                 // the damaged archive's full path
  std::string target;                  // the copy's own name in the same folder
  std::string folder;                  // the damaged archive's folder, with the separator
  platform::FolderId folder_id;        // that folder as it was opened
  std::string work_name;               // the private folder made in it
  platform::FolderId work_id;          // the private folder as it was made
  std::string work_folder;             // folder + work_name + the separator
  ScratchFiles repair_scratch;         // the repair's output and error log
  ScratchFiles test_scratch;           // the test's
  std::vector<std::string> arguments;  // r, -y, -p-, -idp, -ilog<error log>, the damaged archive
  std::string repaired;                // the repaired file in the work folder, once it is found
};

// Step 1. damaged must be a damaged archive's name (kDamagedArchiveEnding); the work folder
// ".rezerv-repair-<unique>" is made beside it (0700, checked to be this user's, as
// System::CreateFolderBeneath makes it) and the scratch files are named in
// scratch_dir. std::nullopt with *error set (one line for the user) when it is no damaged
// archive's name, its copy's name is taken already, or the folder cannot be made.
std::optional<RepairPlan> PrepareRepair(platform::System& system, const std::string& damaged,
                                        const std::string& scratch_dir, std::string* error);

// Step 2: the archiver started with the plan's arguments, its working directory the work folder
// (entered as the folder made, SetCurrentDirectoryBeneath; the process's own set back at once), its
// output into repair_scratch.output; nullptr when it could not be started.
std::unique_ptr<platform::ChildProcess> StartRepairArchiver(
    platform::System& system, const RepairPlan& plan, const std::string& program,
    const std::vector<platform::EnvironmentVariable>& environment);

// Step 3: finds the repaired file in the work folder ("fixed." or "rebuilt." + the damaged
// archive's name; sets plan.repaired) and starts the archiver's test of it (TestArguments, the
// password on standard input where the switch asks for it there). nullptr when there is no
// repaired file or the test could not be started.
std::unique_ptr<platform::ChildProcess> StartRepairedTest(
    platform::System& system, RepairPlan& plan, const std::string& program,
    const std::vector<platform::EnvironmentVariable>& environment, const std::string& password);

// What a repair came to.
struct RepairOutcome {
  ArchiverOutcome repair;
  std::optional<ArchiverOutcome> test;  // the repaired file's test, when it was started
  bool no_repaired_file = false;        // the repair ended well but left no file
  bool placed = false;                  // the repaired copy has the copy's own name
  std::string error;                    // why it could not be placed, or the damaged file kept
  std::vector<std::string> notes;       // what went wrong after the copy was placed
  bool Succeeded() const { return placed; }
};

// Step 4 (repair_end, test_end: how each ended, std::nullopt when it never ran; terminated: ended
// by the user). When the repair and the test both succeeded, the repaired file is moved to
// plan.target without replacing anything, the damaged archive is deleted and root's re-test
// record (root: the backup root the archive lies under, with its separator) gets the copy as
// tested on today ("yyyymmdd") and no longer as a damaged copy kept. Then the work folder and the
// scratch files are removed.
RepairOutcome FinishRepair(platform::System& system, const RepairPlan& plan,
                           std::optional<platform::ProcessEnd> repair_end,
                           std::optional<platform::ProcessEnd> test_end, bool terminated,
                           const std::string& root, const std::string& today);

// The outcome in words, one line each: the verdict naming the damaged archive (an error begins
// with "ОШИБКА!", an abort with "ВНИМАНИЕ!"), where the repaired copy now is, then how the
// archiver's repair and test ended with their messages.
std::vector<std::string> RepairOutcomeLines(const RepairOutcome& outcome, const RepairPlan& plan,
                                            bool terminated);

}  // namespace rezerv
