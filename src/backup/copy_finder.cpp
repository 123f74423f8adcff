#include "backup/copy_finder.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "backup/damaged_archive.h"
#include "core/path_part.h"
#include "platform/date_time.h"
#include "platform/paths.h"

namespace rezerv {

namespace {

// The eight digits of a calendar date ("20240229" yes, "20230229" no).
bool IsDateStamp(std::string_view text) {
  if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  auto number = [&](size_t from, size_t count) {
    int value = 0;
    for (char c : text.substr(from, count)) value = value * 10 + (c - '0');
    return value;
  };
  const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
  // The month is tested before DaysInMonth is asked, so it is not called with a month such as 0 or
  // 13.
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 &&
         day <= platform::DaysInMonth(year, month);
}

// The root on disk: a relative setting counts from the program folder, the run's working
// directory; "." and ".." levels are resolved so that the same folder is told apart once.
std::string RootOnDisk(const std::string& program_dir, const std::string& root) {
  const std::string folder = platform::UnderFolder(program_dir, root);
  if (!platform::IsAbsolutePath(folder)) return folder;
  return platform::FolderWithSeparator(platform::NormalFolder(folder));
}

// The files of the task named task_name whose names are a calendar date, "_", the task name and
// ending, found as FindCopies finds copies, newest first.
std::vector<FoundCopy> FindNamed(platform::System& system, const ProgramSettings& settings,
                                 const std::string& program_dir, const std::string& task_name,
                                 std::string_view ending) {
  std::vector<FoundCopy> copies;
  if (PathPartFault(task_name)) return copies;
  const std::string suffix = "_" + task_name + std::string(ending);
  const std::string main_root = RootOnDisk(program_dir, settings.BackupPath);
  const std::string reserve_root = RootOnDisk(program_dir, settings.ReservedPath);
  struct Root {
    CopyRoot which;
    const std::string& setting;
    const std::string& on_disk;
  };
  std::vector<Root> roots = {{CopyRoot::kMain, settings.BackupPath, main_root}};
  if (reserve_root != main_root) {
    roots.push_back({CopyRoot::kReserve, settings.ReservedPath, reserve_root});
  }
  for (const Root& root : roots) {
    for (CopyFolder folder : kCopyFolders) {
      const std::string task_folder =
          root.on_disk + SubPath(settings, folder) + platform::WithSeparator(task_name);
      std::vector<platform::DirEntry> entries = system.ListDirectory(task_folder);
      std::sort(
          entries.begin(), entries.end(),
          [](const platform::DirEntry& a, const platform::DirEntry& b) { return a.name < b.name; });
      for (const platform::DirEntry& entry : entries) {
        const std::string& name = entry.name;
        if (entry.is_directory || name.size() != 8 + suffix.size() || !name.ends_with(suffix) ||
            !IsDateStamp(std::string_view(name).substr(0, 8))) {
          continue;
        }
        const std::string path = task_folder + name;
        // One look at the file: its size, which only a regular file (or a link to one) has.
        const std::optional<uint64_t> size = system.FileSize(path);
        if (!size) continue;
        copies.push_back({name.substr(0, 8), folder, root.which, root.setting, path, *size});
      }
    }
  }
  // Newest first; the search order stays among copies of one date.
  std::stable_sort(copies.begin(), copies.end(), [](const FoundCopy& a, const FoundCopy& b) {
    return a.date_stamp > b.date_stamp;
  });
  return copies;
}

}  // namespace

std::vector<FoundCopy> FindCopies(platform::System& system, const ProgramSettings& settings,
                                  const std::string& program_dir, const std::string& task_name) {
  return FindNamed(system, settings, program_dir, task_name, ".rar");
}

std::vector<FoundCopy> FindDamagedArchives(platform::System& system,
                                           const ProgramSettings& settings,
                                           const std::string& program_dir,
                                           const std::string& task_name) {
  std::vector<FoundCopy> damaged =
      FindNamed(system, settings, program_dir, task_name, kDamagedArchiveEnding);
  for (FoundCopy& file : damaged) file.damaged = true;
  return damaged;
}

}  // namespace rezerv
