#pragma once
// The order of the schedule table (SortSchedules): by DirTo, where a deletion "0" counts as "Z"
// and so comes after every move, then by DirFrom, then by Date, each compared byte by byte with a
// text before any longer text it begins; rows equal in all three keep their order (a stable
// sort).

#include <cstdint>
#include <vector>

#include "core/schedule_table.h"

namespace rezerv {

// Negative, zero or positive as a sorts before, with or after b.
int CompareScheduleKeys(const ScheduleRecord& a, const ScheduleRecord& b);
inline bool ScheduleKeyLess(const ScheduleRecord& a, const ScheduleRecord& b) {
  return CompareScheduleKeys(a, b) < 0;
}

// The row indices of rows[0, count) in the order their stable sort gives. O(n log n).
std::vector<uint32_t> ScheduleSortOrder(const std::vector<ScheduleRecord>& rows, size_t count);

}  // namespace rezerv
