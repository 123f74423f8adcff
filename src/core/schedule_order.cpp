#include "core/schedule_order.h"

#include <algorithm>
#include <string_view>

#include "core/copy_folder.h"

namespace rezerv {

namespace {

// DirTo as the sort sees it: deletions ("0") after every move.
std::string_view SortDirTo(const ScheduleRecord& r) {
  if (ParseCopyFolder(r.DirTo) == CopyFolder::kDelete) return "Z";
  return r.DirTo;
}

// A row's sort key packed for a cache-friendly sort: DirTo (as sorted), NUL, DirFrom, NUL, Date,
// padded with NUL bytes to 16 and read as two big-endian words. As long as no field holds a NUL
// byte, the words order exactly as the three keys compared in turn (a field that is a prefix of
// another meets a NUL where the other has a larger byte). Keys that hold a NUL, or that are
// longer, are compared from the rows.
struct SortEntry {
  uint64_t high;
  uint64_t low;
  uint32_t row;
  bool packed;
};

SortEntry MakeSortEntry(const ScheduleRecord& r, uint32_t row) {
  SortEntry entry{0, 0, row, false};
  const std::string_view fields[] = {SortDirTo(r), r.DirFrom, r.Date};
  unsigned char bytes[16] = {};
  size_t size = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (fields[i].find('\0') != std::string_view::npos) return entry;
    if (i > 0) ++size;  // the separator, already NUL
    if (size + fields[i].size() > sizeof bytes) return entry;
    for (char c : fields[i]) bytes[size++] = static_cast<unsigned char>(c);
  }
  for (int i = 0; i < 8; ++i) {
    entry.high = entry.high << 8 | bytes[i];
    entry.low = entry.low << 8 | bytes[8 + i];
  }
  entry.packed = true;
  return entry;
}

}  // namespace

int CompareScheduleKeys(const ScheduleRecord& a, const ScheduleRecord& b) {
  if (int c = SortDirTo(a).compare(SortDirTo(b)); c != 0) return c;
  if (int c = a.DirFrom.compare(b.DirFrom); c != 0) return c;
  return a.Date.compare(b.Date);
}

std::vector<uint32_t> ScheduleSortOrder(const std::vector<ScheduleRecord>& rows, size_t count) {
  std::vector<SortEntry> entries;
  entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) entries.push_back(MakeSortEntry(rows[i], i));
  std::stable_sort(entries.begin(), entries.end(), [&rows](const SortEntry& a, const SortEntry& b) {
    if (a.packed && b.packed) return a.high < b.high || (a.high == b.high && a.low < b.low);
    return ScheduleKeyLess(rows[a.row], rows[b.row]);
  });
  std::vector<uint32_t> order;
  order.reserve(entries.size());
  for (const SortEntry& entry : entries) order.push_back(entry.row);
  return order;
}

}  // namespace rezerv
