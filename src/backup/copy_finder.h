#pragma once
// The copies of one task that lie on disk: every archive "yyyymmdd_<task>.rar" in the task's
// folder of every copy folder (daily, periodic, weekly, monthly, yearly) of both roots, found
// by listing those folders, whatever the schedule table says.

#include <cstdint>
#include <string>
#include <vector>

#include "core/copy_folder.h"
#include "core/program_state.h"
#include "platform/system.h"

namespace rezerv {

// Which root a copy lies under.
enum class CopyRoot { kMain, kReserve };

struct FoundCopy {
  std::string date_stamp;  // "yyyymmdd", from the file name
  CopyFolder folder;       // the copy folder it lies in
  CopyRoot root;
  std::string root_path;  // the root setting as it stands (BackupPath or ReservedPath)
  std::string path;       // the archive's full path; a relative root counts from ProgramDir
  uint64_t size = 0;
  bool damaged = false;  // a damaged archive set aside (FindDamagedArchives), no copy
  // A copy that the schedule records know on a disk not in place (its identity; away_copies.h):
  // no file here, neither path nor size. 0 for a file found on disk.
  uint64_t away_disk = 0;
  friend bool operator==(const FoundCopy&, const FoundCopy&) = default;
};

// The copies of the task named task_name under root + copy folder + task_name + separator,
// newest first (by the date in the name); copies of one date in the order main root, reserve
// root, and in each daily, periodic, weekly, monthly, yearly. A root that both settings name
// (after a relative one is taken from ProgramDir) is searched once, as the main root. A name
// counts only when it is exactly eight digits of a calendar date, "_", the task name and ".rar"
// (letter case as stored), and names a regular file. A name that cannot be one part of a path
// finds nothing. A damaged archive set aside ("yyyymmdd_<task>.damaged.rar", damaged_archive.h)
// is no copy and never found here.
std::vector<FoundCopy> FindCopies(platform::System& system, const ProgramSettings& settings,
                                  const std::string& program_dir, const std::string& task_name);

// The damaged archives of the task set aside in the same folders ("yyyymmdd_<task>.damaged.rar",
// the date a calendar date), found and ordered as FindCopies finds copies, each marked damaged.
std::vector<FoundCopy> FindDamagedArchives(platform::System& system,
                                           const ProgramSettings& settings,
                                           const std::string& program_dir,
                                           const std::string& task_name);

}  // namespace rezerv
