/*
 * Turns the per-root index file into a RecheckIndex and back, and derives from a copy's path the
 * root whose index it belongs to. KeptDamagedCopies reads through the same parser and caches only
 * the damaged names.
 */
#include "backup/recheck_index.h"

#include <utility>

#include "platform/error.h"
#include "platform/paths.h"
#include "platform/text_rules.h"

namespace rezerv {

namespace {

constexpr std::string_view kDamagedWord = "damaged";

bool IsDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string RootOfCopy(const ProgramSettings& settings, const FoundCopy& copy,
                       const std::string& task_name) {
  const std::string file_name = copy.path.substr(platform::FolderOf(copy.path).size());
  // Works by lengths from the end: with a SubPath of "Weekly/",
  // "/main/Weekly/Docs/20240126_Docs.rar" has 35 characters, less 17 for the file name and 12 for
  // the folders, leaving "/main/". The path must really end in these parts.
  const size_t tail =
      SubPath(settings, copy.folder).size() + platform::WithSeparator(task_name).size();
  return copy.path.substr(0, copy.path.size() - file_name.size() - tail);
}

RecheckIndex ReadRecheckIndex(platform::System& system, const std::string& root) {
  RecheckIndex index;
  const std::optional<std::string> text = system.ReadFile(root + std::string(kRecheckIndexName));
  if (!text) return index;
  for (const std::string& line : platform::SplitLines(*text)) {
    // Only the first blank separates, so a file name may contain blanks itself.
    const size_t blank = line.find(' ');
    if (blank == std::string::npos || blank + 1 == line.size()) continue;
    const std::string_view first = std::string_view(line).substr(0, blank);
    std::string name = line.substr(blank + 1);
    if (first == kDamagedWord) {
      index.damaged.insert(std::move(name));
    } else if (first.size() == 8 && IsDigits(first)) {
      // When a name occurs twice, the later line wins.
      index.tested[std::move(name)] = std::string(first);
    }
  }
  return index;
}

void WriteRecheckIndex(platform::System& system, const std::string& root,
                       const RecheckIndex& index) {
  std::string text;
  for (const auto& [name, date] : index.tested) text += date + " " + name + "\n";
  for (const std::string& name : index.damaged)
    text += std::string(kDamagedWord) + " " + name + "\n";
  system.WriteFileAtomic(root + std::string(kRecheckIndexName), text);
}

bool KeptDamagedCopies::Holds(const std::string& root, const std::string& file_name) {
  auto it = by_root_.find(root);
  if (it == by_root_.end()) {
    std::optional<std::set<std::string>> names;
    try {
      names = ReadRecheckIndex(system_, root).damaged;
    } catch (const Error&) {
      // an index that cannot be read loses no damaged copy
    }
    // Stored even after a failed read, so later index changes are not seen by this object.
    it = by_root_.emplace(root, std::move(names)).first;
  }
  // A missing index file gives an empty set, hence false; only a failed read leaves nullopt and
  // answers true for each name.
  return !it->second || it->second->contains(file_name);
}

}  // namespace rezerv
