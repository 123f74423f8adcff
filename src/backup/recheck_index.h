#pragma once
// The record of the re-tests of older copies, one file of ours in each backup root,
// ".rezerv-tested": for each copy the day the archiver last tested it, and the damaged copies
// that a re-test set aside. The entries are keyed by the copy's file name
// ("yyyymmdd_<task>.rar"), which its moves between copy folders keep, so an entry follows its
// copy from the daily folder to the yearly one.
//
// The file is UTF-8 text, one entry a line ended by LF: "<yyyymmdd> <file name>" for a test,
// "damaged <file name>" for a damaged copy set aside ("yyyymmdd_<task>.damaged.rar"). A line of
// another form is passed over (and dropped at the next write).

#include <map>
#include <optional>
#include <set>
#include <string>

#include "backup/copy_finder.h"
#include "platform/system.h"

namespace rezerv {

// The index file's name in a root.
inline constexpr std::string_view kRecheckIndexName = ".rezerv-tested";

struct RecheckIndex {
  std::map<std::string, std::string> tested;  // file name -> "yyyymmdd" of its last test
  std::set<std::string> damaged;              // damaged copies set aside by a re-test, kept
  friend bool operator==(const RecheckIndex&, const RecheckIndex&) = default;
};

// The root folder a found copy lies under, as FindCopies spelled it (copy.path without the copy
// folder, the task's folder and the file name).
std::string RootOfCopy(const ProgramSettings& settings, const FoundCopy& copy,
                       const std::string& task_name);

// The index of root (a folder with its separator); empty when there is none. Throws Error when
// it exists but cannot be read.
RecheckIndex ReadRecheckIndex(platform::System& system, const std::string& root);

// Replaces the index of root atomically (System::WriteFileAtomic); throws Error on failure.
void WriteRecheckIndex(platform::System& system, const std::string& root,
                       const RecheckIndex& index);

// The damaged archives that are older copies a re-test set aside: such a file is kept until the
// administrator repairs or deletes it. Each root's index is read at the first question about it
// and then kept, so a pass over many damaged archives reads it once.
class KeptDamagedCopies {
 public:
  explicit KeptDamagedCopies(platform::System& system) : system_(system) {}

  // Whether the damaged archive file_name found under root is such a copy. True when the index
  // of root cannot be read, so that nothing is lost.
  bool Holds(const std::string& root, const std::string& file_name);

 private:
  platform::System& system_;
  // The set-aside names of each root asked about; std::nullopt for an index that cannot be read.
  std::map<std::string, std::optional<std::set<std::string>>> by_root_;
};

}  // namespace rezerv
