/*
 * Works out which backup disks are reachable now and which copies of a task lie on disks that are
 * not. RootDisksInPlace probes the configured roots and its result feeds both RootDiskLines, which
 * words each root's state for the user, and AwayCopies, which filters schedule records against the
 * disk ids found. Only the first step touches the file system.
 */
#include "backup/away_copies.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "core/disk_id.h"
#include "platform/paths.h"

namespace rezerv {

namespace {

// The eight digits and "_" + task + ".rar" of a copy's name.
bool IsCopyOf(const std::string& file_name, const std::string& task_name) {
  const std::string suffix = "_" + task_name + ".rar";
  // The exact length keeps task "b" from claiming "20240310_a_b.rar", which also ends in "_b.rar",
  // and guarantees eight characters for the digit check.
  return file_name.size() == 8 + suffix.size() && file_name.ends_with(suffix) &&
         std::all_of(file_name.begin(), file_name.begin() + 8,
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<RootDisk> RootDisksInPlace(platform::System& system, const ProgramSettings& settings,
                                       const std::string& program_dir) {
  std::vector<RootDisk> roots;
  auto add = [&](CopyRoot which, const std::string& setting) {
    RootDisk disk;
    disk.root = which;
    disk.root_path = setting;
    std::string on_disk = platform::UnderFolder(program_dir, setting);
    if (!platform::EndsWithSeparator(on_disk)) on_disk += platform::kPathSeparator;
    disk.found = system.DirectoryExists(on_disk);
    // A root that is not found keeps a default read result, so callers test found before they
    // trust present.
    if (disk.found) disk.read = ReadDiskIdentity(system, on_disk);
    roots.push_back(std::move(disk));
  };
  add(CopyRoot::kMain, settings.BackupPath);
  // The main root always comes first; a reserve that is empty or spelled the same adds no second
  // entry.
  if (!settings.ReservedPath.empty() && settings.ReservedPath != settings.BackupPath) {
    add(CopyRoot::kReserve, settings.ReservedPath);
  }
  return roots;
}

std::vector<std::string> RootDiskLines(const std::vector<RootDisk>& roots) {
  std::vector<std::string> lines;
  for (const RootDisk& disk : roots) {
    const bool main = disk.root == CopyRoot::kMain;
    if (disk.read.identity) {
      lines.push_back((main ? "Подключен диск: " : "Резервный корень: ") +
                      disk.read.identity->name + " (" + DiskIdText(disk.read.identity->id) + ")");
    } else if (!disk.found) {
      lines.push_back((main ? "Корень копий " : "Резервный корень ") + disk.root_path +
                      " не найден: диск не подключен?");
    } else if (!disk.read.present) {
      lines.push_back((main ? "Корень копий " : "Резервный корень ") + disk.root_path +
                      ": метки диска еще нет (ее запишет первый запуск задач)");
    } else {
      lines.push_back("Метка диска в " + disk.root_path + " не прочитана: " + disk.read.problem);
    }
  }
  return lines;
}

std::vector<FoundCopy> AwayCopies(const std::vector<ScheduleRecord>& records,
                                  const std::string& task_name,
                                  const std::vector<RootDisk>& roots) {
  std::set<uint64_t> in_place;
  for (const RootDisk& disk : roots) {
    // A root without a readable identity adds no id, so copies recorded on that disk still count
    // as away.
    if (disk.read.identity) in_place.insert(disk.read.identity->id);
  }
  std::set<std::tuple<uint64_t, int, std::string>> seen;
  std::vector<FoundCopy> copies;
  for (const ScheduleRecord& record : records) {
    if (record.Disk == 0 || in_place.contains(record.Disk)) continue;
    const std::optional<CopyFolder> folder = ParseCopyFolder(record.DirFrom);
    if (!folder || *folder == CopyFolder::kDelete || !IsCopyOf(record.FileName, task_name)) {
      continue;
    }
    // Repeated records for one file in the same folder and disk give one entry; the same file on
    // two disks gives two.
    if (!seen.insert({record.Disk, static_cast<int>(*folder), record.FileName}).second) continue;
    FoundCopy copy{record.FileName.substr(0, 8), *folder, CopyRoot::kMain, {}, {}, 0};
    copy.away_disk = record.Disk;
    copies.push_back(std::move(copy));
  }
  std::stable_sort(copies.begin(), copies.end(), [](const FoundCopy& a, const FoundCopy& b) {
    // Stamps are eight digits each, so string order is numeric order and "20240310" comes before
    // "20240309". Full ties keep record order.
    if (a.date_stamp != b.date_stamp) return a.date_stamp > b.date_stamp;
    return static_cast<int>(a.folder) < static_cast<int>(b.folder);
  });
  return copies;
}

std::string AwayDiskText(uint64_t id) { return DefaultDiskName(id) + " (" + DiskIdText(id) + ")"; }

}  // namespace rezerv
