#include "core/log_merge.h"

#include <algorithm>

namespace rezerv {

namespace {

// Where the lines the file gained after read begin in disk: after the last place where the end
// of read stands (up to its last three lines, so that a line repeated in a later block is not
// taken for the end); the start of disk when read is empty or its last line is not found.
size_t GainedFrom(const std::vector<std::string>& read, const std::vector<std::string>& disk) {
  if (read.empty()) return 0;
  size_t fallback = 0;
  for (size_t end = disk.size(); end > 0; --end) {
    if (disk[end - 1] != read.back()) continue;
    if (fallback == 0) fallback = end;
    const size_t span = std::min({end, read.size(), size_t{3}});
    if (std::equal(read.end() - static_cast<std::ptrdiff_t>(span), read.end(),
                   disk.begin() + static_cast<std::ptrdiff_t>(end - span))) {
      return end;
    }
  }
  return fallback;
}

}  // namespace

MergedLog MergeLogLines(const std::vector<std::string>& read, const std::vector<std::string>& held,
                        const std::vector<std::string>& memo,
                        const std::vector<std::string>& disk) {
  const bool kept =
      memo.size() >= held.size() && std::equal(held.begin(), held.end(), memo.begin());
  const size_t gained = GainedFrom(read, disk);
  // The lines of held the file still holds: as many, at most, of the lines before the gained.
  const size_t still_held = kept ? std::min(held.size(), gained) : 0;
  MergedLog merged;
  merged.lines.assign(disk.begin() + static_cast<std::ptrdiff_t>(gained - still_held), disk.end());
  merged.file_lines = merged.lines.size();
  merged.lines.insert(merged.lines.end(),
                      memo.begin() + static_cast<std::ptrdiff_t>(kept ? held.size() : 0),
                      memo.end());
  return merged;
}

}  // namespace rezerv
