/*
 * Joins the log lines on disk with a window's own, taking one of two ways by whether memo still
 * begins with held.
 */
#include "core/log_merge.h"

#include <algorithm>

namespace rezerv {

std::vector<std::string> MergeLogLines(const std::vector<std::string>& read,
                                       const std::vector<std::string>& held,
                                       const std::vector<std::string>& memo,
                                       const std::vector<std::string>& disk) {
  std::vector<std::string> merged;
  // The size is compared first because std::equal would read past the end of a shorter memo.
  const bool kept =
      memo.size() >= held.size() && std::equal(held.begin(), held.end(), memo.begin());
  if (kept) {
    merged = disk;
    merged.insert(merged.end(), memo.begin() + static_cast<std::ptrdiff_t>(held.size()),
                  memo.end());
    return merged;
  }
  auto gained = disk.begin();
  if (!read.empty()) {
    const auto last = std::find(disk.rbegin(), disk.rend(), read.back());
    // base() points one past the match: for disk a, b, r1 and last read line b, gained starts at
    // r1.
    if (last != disk.rend()) gained = last.base();
  }
  merged.assign(gained, disk.end());
  merged.insert(merged.end(), memo.begin(), memo.end());
  return merged;
}

}  // namespace rezerv
