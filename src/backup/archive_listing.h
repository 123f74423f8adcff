#pragma once
// A copy's contents as the archiver's technical listing ("rar lt") tells them: every stored
// entry with its kind, size, modification time, permission bits and, where the packing stored
// them, owner and group. The archiver is the one tool that reads the archives; this only reads
// what it prints.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/restore_commands.h"
#include "platform/system.h"

namespace rezerv {

enum class ArchiveEntryKind { kFile, kFolder, kLink };

struct ArchiveEntry {
  std::string path;  // the stored path, names separated by '/', as the archive holds it
  ArchiveEntryKind kind = ArchiveEntryKind::kFile;
  uint64_t size = 0;         // bytes of a file (of a link: its target's text)
  std::string modified;      // "yyyy-mm-dd hh:mm:ss" (local time, as the archiver shows it)
  uint32_t modified_ns = 0;  // the nanoseconds of that second
  unsigned mode = 0;         // the permission bits with setuid, setgid and sticky (07777)
  std::string owner;         // the stored owner's user name; empty when none was stored
  std::string group;         // the stored group name; empty when none was stored
  std::string link_target;   // a link's target, as stored
  friend bool operator==(const ArchiveEntry&, const ArchiveEntry&) = default;
};

// The entries of one copy in the order the archiver lists them.
struct ArchiveListing {
  std::vector<ArchiveEntry> entries;
  // The archive's header says that it holds a recovery record ("Details: RAR 5, recovery
  // record"), from which the archiver's repair command ("rar r") can mend it.
  bool recovery_record = false;
};

// The entries of a technical listing ("rar lt" output): blocks of "Name: value" lines, one
// block per entry, separated by blank lines. A block counts when it has a name and a kind of
// "File", "Directory" or a symbolic link; the archive's own header lines and the service
// blocks are left out. Names are taken as printed, blanks inside them kept, except that on
// Windows, where the archiver prints "\" between the names, each "\" becomes "/" (elsewhere
// "\" is a character of a name).
ArchiveListing ParseTechnicalListing(std::string_view output);

// The archiver's arguments that list archive technically: lt, -y, the password switch as
// TestArguments gives it (restore_commands.h), -idcdp,
// -ilog<error_log>, archive (behind "./" when it would read as a switch or a list file). Names
// come out in UTF-8 when the archiver runs in a UTF-8 locale (platform::Utf8LocaleForChild).
std::vector<std::string> ListingArguments(const std::string& archive, const std::string& password,
                                          const std::string& error_log);

// The listing of archive read by running the archiver (program) with ListingArguments, the
// password on its standard input where the switch asks for it there, and waiting for it, its output
// and error log under fresh names in scratch_dir (removed after); the outcome tells how it ended.
// listing is set when the archiver succeeded.
struct ListingRead {
  std::shared_ptr<const ArchiveListing> listing;
  ArchiverOutcome outcome;
};
ListingRead ReadCopyListing(platform::System& system, const std::string& program,
                            const std::string& scratch_dir, const std::string& archive,
                            const std::string& password);

}  // namespace rezerv
