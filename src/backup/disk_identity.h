#pragma once
// The identity of a backup disk: a small file in each backup root, made the first time a run
// archives to that root, holding a random identity and a name the administrator may change.
// Every planned move and deletion carries the identity of the disk its copy was made on, so
// that the operations of disks taken away (a pair of disks swapped every week) wait until their
// disk is back instead of failing on the disk that stands in its place.
//
// The file, root + kDiskIdentityFileName, is text (UTF-8 as written; read as the configuration
// file is: a byte order mark or valid UTF-8 as UTF-8, else Windows-1251), one "Key=value" a line:
//   Id=0123456789abcdef      the identity (core/disk_id.h); never to be changed or copied
//   Name=Диск 0123           the name the reports show; free text, changeable
// Other lines (the comment that the program writes at the top) are passed over.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/program_state.h"
#include "core/schedule_table.h"

namespace rezerv {

inline constexpr std::string_view kDiskIdentityFileName = ".rezerv-disk";

struct DiskIdentity {
  uint64_t id = 0;   // never 0
  std::string name;  // never empty: a file without a name gets DefaultDiskName
};

// What a root's identity file says.
struct DiskIdentityRead {
  std::optional<DiskIdentity> identity;  // the identity, when the file is there and sound
  bool present = false;                  // whether the root holds the file at all
  std::string problem;                   // why a file that is there is not sound
};

// Reads root + kDiskIdentityFileName. A file whose Id line is missing or is no identity, or that
// cannot be read, is present with a problem and no identity; an empty or missing Name gives
// DefaultDiskName.
DiskIdentityRead ReadDiskIdentity(platform::System& system, const std::string& root);

// "Диск " and the first four digits of the identity, upper case ("Диск 01AB").
std::string DefaultDiskName(uint64_t id);

// The file's text for an identity: the comment line, Id and Name, each line ended by LF.
std::string DiskIdentityText(const DiskIdentity& identity);

// The run's step once its root is chosen: reads the root's identity, or, when the root has no
// identity file, makes one (a random identity, DefaultDiskName) and logs at level 1
// "Корню копий " + root + " присвоена метка диска " + name + " (" + identity + ")." It then
// logs at level 0 "Диск копий: " + name + " (" + identity + ")" and sets RunDiskId and
// RunDiskName. A damaged identity file is never replaced: it, or a file that cannot be written,
// gets a level-1 error line and the run has no disk (RunDiskId 0, its records carry none and are
// carried out as without identities).
void UseDiskIdentity(ProgramState& state, const std::string& root);

// The identities of the roots in place (BackupPath, and ReservedPath when set), read at the
// first question and then kept: one reading per executor call. The disk of the run (RunDiskId,
// which UseDiskIdentity has just read from the run's root) is in place without a reading.
class RootDisks {
 public:
  explicit RootDisks(ProgramState& state) : state_(state) {}
  // Whether one of the roots is the disk of that identity.
  bool Holds(uint64_t id);

 private:
  ProgramState& state_;
  bool read_ = false;
  uint64_t main_ = 0, reserve_ = 0;
};

// Where a due record's copy is, by its disk.
enum class CopyDisk {
  kHere,     // no disk recorded, or its disk is in place: carried out as ever
  kAway,     // its disk is not in place: kept until it is back
  kGivenUp,  // its disk has not been back for a year: the record is dropped
};

// The rule the schedule executor asks before a due record with a recorded disk (Disk not 0):
// kHere when one of the roots is that disk (RootDisks). Otherwise, when the record fell due a
// year ago or earlier (its Date on or before today's date a year back), the level-1 line
// "ВНИМАНИЕ! Диск " + identity + " с копией " + FileName + " не подключался больше года:
// запланированная операция снята." is logged and kGivenUp returned; else the level-0 line
// "Файл " + FileName + " не обработан: копия на другом диске (" + identity + ")." and kAway.
// A record without a disk is kHere without a question.
CopyDisk DiskOfCopy(ProgramState& state, const ScheduleRecord& record, std::string_view today,
                    RootDisks& roots);

}  // namespace rezerv
