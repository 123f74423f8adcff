/*
 * Ties planned operations on copies to the disk that holds them, through a small text file in each
 * backup root. UseDiskIdentity reads that file with ReadDiskIdentity, makes it when it is absent,
 * and leaves the result in the run's context. DiskOfCopy then asks RootDisks::Holds, which checks
 * that context before it reads any root. An identity of 0 means "no disk" throughout: in the
 * context, in records and in the cached roots.
 */
#include "backup/disk_identity.h"

#include <random>

#include "core/disk_id.h"
#include "platform/error.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"

namespace rezerv {

namespace {

constexpr std::string_view kComment =
    "# Метка диска копий rezerv. Name можно менять; Id не менять и не копировать на другой диск.";

// Joins two draws into one 64-bit value and draws again on 0, because 0 is kept for "no disk".
uint64_t RandomId() {
  std::random_device random;
  uint64_t id = 0;
  while (id == 0) id = (uint64_t{random()} << 32) ^ random();
  return id;
}

// "yyyymmdd" a year before a "yyyymmdd" day (as text: 29 February gives the 29th of a February
// that may lack it, which still orders rightly).
std::string YearBefore(std::string_view today) {
  int year = 0;
  for (char c : today.substr(0, 4)) year = year * 10 + (c - '0');
  std::string text = std::to_string(year - 1);
  // Zero padding keeps the result eight characters long; DiskOfCopy compares dates as text, where
  // a shorter year would sort wrongly.
  if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
  return text + std::string(today.substr(4));
}

}  // namespace

std::string DefaultDiskName(uint64_t id) {
  std::string digits = DiskIdText(id).substr(0, 4);
  for (char& c : digits) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return "Диск " + digits;
}

std::string DiskIdentityText(const DiskIdentity& identity) {
  return std::string(kComment) + "\nId=" + DiskIdText(identity.id) + "\nName=" + identity.name +
         "\n";
}

DiskIdentityRead ReadDiskIdentity(platform::System& system, const std::string& root) {
  DiskIdentityRead read;
  const std::string path = root + std::string(kDiskIdentityFileName);
  const std::optional<std::string> bytes = system.ReadFile(path);
  if (!bytes) {
    // A failed read alone does not tell a missing file from an unreadable one. The difference
    // matters to UseDiskIdentity, which makes a new identity for the first and must not overwrite
    // the second.
    read.present = system.FileExists(path);
    if (read.present) read.problem = "файл не читается";
    return read;
  }
  read.present = true;
  std::optional<uint64_t> id;
  std::string name;
  bool id_seen = false;
  for (const std::string& line : platform::SplitLines(platform::DecodeTextFile(*bytes))) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string_view key = platform::Trim(std::string_view(line).substr(0, equals));
    const std::string_view value = platform::Trim(std::string_view(line).substr(equals + 1));
    if (key == "Id") {
      id_seen = true;
      // The last Id line wins, even when it does not parse: the file then counts as damaged
      // although an earlier line was sound.
      id = ParseDiskId(value);
    } else if (key == "Name") {
      name = std::string(value);
    }
  }
  if (!id) {
    read.problem = id_seen ? "значение Id не метка диска (16 шестнадцатеричных цифр)"
                           : "в файле нет строки Id=";
    return read;
  }
  read.identity = DiskIdentity{*id, name.empty() ? DefaultDiskName(*id) : name};
  return read;
}

void UseDiskIdentity(ProgramState& state, const std::string& root) {
  // Cleared first, so that the early returns below cannot leave the disk of an earlier run in
  // force.
  state.context.RunDiskId = 0;
  state.context.RunDiskName.clear();
  const std::string path = root + std::string(kDiskIdentityFileName);
  DiskIdentityRead read = ReadDiskIdentity(state.system, root);
  const std::string without =
      " Операции с копиями этого запуска будут выполняться без учета дисков.";
  if (read.present && !read.identity) {
    state.WriteLog(1, "ОШИБКА! Метка диска " + path + " испорчена: " + read.problem +
                          ". Файл оставлен как есть." + without);
    return;
  }
  if (!read.present) {
    const uint64_t id = RandomId();
    DiskIdentity made{id, DefaultDiskName(id)};
    // The file is written before the context is set: records carrying an identity that the root
    // does not hold would later look like copies on another disk.
    try {
      state.system.WriteFileAtomic(path, DiskIdentityText(made));
    } catch (const Error& error) {
      state.WriteLog(
          1, "ОШИБКА! Не могу записать метку диска " + path + ": " + error.what() + "." + without);
      return;
    }
    state.WriteLog(1, "Корню копий " + root + " присвоена метка диска " + made.name + " (" +
                          DiskIdText(id) + ").");
    read.identity = std::move(made);
  }
  state.context.RunDiskId = read.identity->id;
  state.context.RunDiskName = read.identity->name;
  state.WriteLog(0,
                 "Диск копий: " + read.identity->name + " (" + DiskIdText(read.identity->id) + ")");
}

bool RootDisks::Holds(uint64_t id) {
  // The disk the run archives to is in place: no file need be read for the records it plans.
  if (id != 0 && id == state_.context.RunDiskId) return true;
  if (!read_) {
    const ProgramSettings& s = state_.settings;
    // A root without a sound identity is cached as 0, which the test for id != 0 below keeps from
    // matching.
    auto id_of = [this](const std::string& root) {
      const DiskIdentityRead read = ReadDiskIdentity(state_.system, root);
      return read.identity ? read.identity->id : 0;
    };
    main_ = id_of(s.BackupPath);
    if (!s.ReservedPath.empty() && s.ReservedPath != s.BackupPath) reserve_ = id_of(s.ReservedPath);
    // Kept for the life of the object: a disk swapped afterwards is noticed only by a new
    // RootDisks.
    read_ = true;
  }
  return id != 0 && (id == main_ || id == reserve_);
}

CopyDisk DiskOfCopy(ProgramState& state, const ScheduleRecord& record, std::string_view today,
                    RootDisks& roots) {
  if (record.Disk == 0 || roots.Holds(record.Disk)) return CopyDisk::kHere;
  // Both sides are "yyyymmdd", so text order is date order. With today 20240304 the limit is
  // 20230304: a record of that day is given up, one of 20230305 still waits.
  if (record.Date <= YearBefore(today)) {
    state.WriteLog(1, "ВНИМАНИЕ! Диск " + DiskIdText(record.Disk) + " с копией " + record.FileName +
                          " не подключался больше года: запланированная операция снята.");
    return CopyDisk::kGivenUp;
  }
  state.WriteLog(0, "Файл " + record.FileName + " не обработан: копия на другом диске (" +
                        DiskIdText(record.Disk) + ").");
  return CopyDisk::kAway;
}

}  // namespace rezerv
