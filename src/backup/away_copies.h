#pragma once
// The disks in place and the copies that are away, for the restore window: which disk each
// backup root holds now (its identity file, disk_identity.h), and the copies of a task that the
// schedule records know on the disks that are not in place (a pair of disks swapped every week
// leaves the other disk's copies only in those records). Such a copy cannot be restored until its
// disk is connected again.

#include <cstdint>
#include <string>
#include <vector>

#include "backup/copy_finder.h"
#include "backup/disk_identity.h"
#include "core/program_state.h"
#include "core/schedule_table.h"
#include "platform/system.h"

namespace rezerv {

// What one backup root holds now.
struct RootDisk {
  CopyRoot root = CopyRoot::kMain;
  std::string root_path;  // the root setting as it stands
  bool found = false;     // the root folder is there
  DiskIdentityRead read;  // its identity file
};

// The roots of the settings, the main one first and the reserve one when it is set and another
// folder; a relative root counts from program_dir. Each root's identity file is read.
std::vector<RootDisk> RootDisksInPlace(platform::System& system, const ProgramSettings& settings,
                                       const std::string& program_dir);

// One line for the user per root: "Подключен диск: <name> (<identity>)" ("Резервный корень: ..."
// for the reserve root), or why the root has no identity: not found, no identity file yet
// (a run gives it one), or the file's problem.
std::vector<std::string> RootDiskLines(const std::vector<RootDisk>& roots);

// The copies of the task named task_name that records know on a disk that no root holds: each
// record with a disk (Disk not 0) other than those of roots, whose FileName is a copy of that task
// ("yyyymmdd_<task>.rar") and whose DirFrom is a copy folder's code. One copy per disk, folder
// and file, newest first (then by the folder's code); each has away_disk set, its date stamp and
// folder, and neither a path nor a size.
std::vector<FoundCopy> AwayCopies(const std::vector<ScheduleRecord>& records,
                                  const std::string& task_name, const std::vector<RootDisk>& roots);

// "<name> (<identity>)" for an identity known only from the records: the name a new disk gets
// (DefaultDiskName), which the administrator may since have changed on the disk itself.
std::string AwayDiskText(uint64_t id);

}  // namespace rezerv
