/*
 * Keeps the rows in a vector beside data derived from them: a hash index, a count of rows per
 * eight-digit date and a count of rows with an empty DirFrom. New content for one row goes through
 * Unindex, the change and Index, while replacing the whole table recounts in Reindex and leaves
 * the hash index to the next Contains. Public methods that take a row number first carry out a
 * pending sort through Ordered, since the number means a place in the sorted table.
 */
#include "core/schedule_table.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/schedule_order.h"

namespace rezerv {

const std::string& ScheduleRecord::Field(int column) const {
  switch (column) {
    case kDirFrom:
      return DirFrom;
    case kDirTo:
      return DirTo;
    case kFileName:
      return FileName;
    default:
      return Date;
  }
}

std::string& ScheduleRecord::Field(int column) {
  return const_cast<std::string&>(std::as_const(*this).Field(column));
}

ScheduleTable::ScheduleTable() { Clear(); }

namespace {

// The value of an eight-digit "yyyymmdd" date, or std::nullopt for any other text.
std::optional<uint32_t> DateValue(const std::string& date) {
  // Eight digits reach at most 99999999, which fits 32 bits. The calendar is not checked:
  // "20241399" passes as 20241399.
  if (date.size() != 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : date) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

}  // namespace

uint64_t ScheduleTable::Hash(const ScheduleRecord& r) {
  // FNV-1a over the four fields, each followed by a separator that no field can hold.
  uint64_t hash = 14695981039346656037ULL;
  for (const std::string* field : {&r.DirFrom, &r.DirTo, &r.FileName, &r.Date}) {
    for (char c : *field) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    hash = (hash ^ 0x1F) * 1099511628211ULL;
  }
  hash = (hash ^ r.Disk) * 1099511628211ULL;
  return hash ^ (hash >> 29);
}

// hashes_[row] must still be the value the row was filed under, as it selects the range searched.
std::unordered_multimap<uint64_t, int32_t>::iterator ScheduleTable::EntryOf(int row) const {
  auto it = by_hash_.equal_range(hashes_[row]).first;
  while (it->second != row) ++it;  // every row has its entry among those of its hash
  return it;
}

void ScheduleTable::BuildIndex() const {
  if (indexed_) return;
  hashes_.resize(rows_.size());
  by_hash_.reserve(rows_.size());
  for (int row = 0; row < RowCount(); ++row) {
    hashes_[row] = Hash(rows_[row]);
    by_hash_.emplace(hashes_[row], row);
  }
  indexed_ = true;
}

void ScheduleTable::Index(int row) {
  marked_sorted_ = false;
  if (indexed_) {
    hashes_.resize(rows_.size());
    hashes_[row] = Hash(rows_[row]);
    by_hash_.emplace(hashes_[row], row);
  }
  if (auto date = DateValue(rows_[row].Date)) ++dates_[*date];
  if (rows_[row].DirFrom.empty()) ++empty_from_;
}

// Must run while the row still holds its old content, because the date and DirFrom to uncount are
// read from it.
void ScheduleTable::Unindex(int row) {
  marked_sorted_ = false;
  if (indexed_) by_hash_.erase(EntryOf(row));
  if (rows_[row].DirFrom.empty()) --empty_from_;
  if (auto date = DateValue(rows_[row].Date)) {
    auto it = dates_.find(*date);
    // A date that no row holds any more must go, as EarliestDate takes the first key without
    // looking at its count.
    if (it != dates_.end() && --it->second == 0) dates_.erase(it);
  }
}

void ScheduleTable::DropLastRow() {
  rows_.pop_back();
  if (indexed_) hashes_.pop_back();
}

void ScheduleTable::Reindex() {
  marked_sorted_ = false;
  sort_pending_ = 0;
  // Both counts are redone at once because BuildIndex later restores only the hashes.
  dates_.clear();
  empty_from_ = 0;
  for (const ScheduleRecord& record : rows_) {
    if (auto date = DateValue(record.Date)) ++dates_[*date];
    if (record.DirFrom.empty()) ++empty_from_;
  }
  indexed_ = false;
  by_hash_.clear();
  hashes_.clear();
}

int ScheduleTable::CountDatedUpTo(const std::string& day) const {
  const std::optional<uint32_t> last = DateValue(day);
  if (!last) return 0;
  int count = 0;
  // Keys ascend, so the loop can stop at the first later day: with two rows on 20240401 and one on
  // 20240403, day "20240402" gives 2.
  for (auto it = dates_.begin(); it != dates_.end() && it->first <= *last; ++it) {
    count += it->second;
  }
  return count;
}

std::optional<std::string> ScheduleTable::EarliestDate() const {
  if (dates_.empty()) return std::nullopt;
  char text[16];
  // The padding restores leading zeros lost in the number: 10101 becomes "00010101" again.
  std::snprintf(text, sizeof text, "%08u", static_cast<unsigned>(dates_.begin()->first));
  return std::string(text);
}

void ScheduleTable::SetRowCount(int rows) {
  Ordered();
  int target = std::max(rows, 1);
  while (RowCount() > target) {
    Unindex(RowCount() - 1);
    DropLastRow();
  }
  while (RowCount() < target) {
    rows_.emplace_back();
    Index(RowCount() - 1);
  }
}

void ScheduleTable::SetRecord(int row, ScheduleRecord record) {
  Ordered();
  Unindex(row);
  rows_.at(row) = std::move(record);
  Index(row);
}

void ScheduleTable::SetCell(int column, int row, std::string value) {
  // The edit is made on a copy so that SetRecord can still unindex the old content.
  ScheduleRecord record = Ordered().at(row);
  record.Field(column) = std::move(value);
  SetRecord(row, std::move(record));
}

void ScheduleTable::Assign(std::vector<ScheduleRecord> rows) {
  rows_ = std::move(rows);
  if (rows_.empty()) rows_.emplace_back();
  Reindex();
}

void ScheduleTable::Clear() { Assign({}); }

bool ScheduleTable::Contains(const ScheduleRecord& record) const {
  BuildIndex();
  auto [it, end] = by_hash_.equal_range(Hash(record));
  return std::any_of(it, end, [&](const auto& entry) { return rows_[entry.second] == record; });
}

bool ScheduleTable::Add(ScheduleRecord record) {
  if (Contains(record)) return false;
  // Whether row 0 is empty depends on the order only where some row has an empty DirFrom.
  if (empty_from_ > 0) Ordered();
  if (rows_[0].DirFrom.empty()) {
    SetRecord(0, std::move(record));
  } else {
    // The new row lies past sort_pending_, so a pending sort leaves it after the rows it covers.
    rows_.push_back(std::move(record));
    Index(RowCount() - 1);
  }
  return true;
}

void ScheduleTable::RemoveByLast(int row) {
  Ordered();
  if (rows_.size() == 1) {
    SetRecord(0, ScheduleRecord{});
    return;
  }
  const int last = RowCount() - 1;
  // Done before the last row takes over this number, since EntryOf could not tell the two apart if
  // their hashes were equal.
  Unindex(row);
  if (row != last) {
    // The last row takes the removed row's place, in the table and in the index.
    if (indexed_) {
      // Only the row number changes; the record stays in the table, so its hash and the date and
      // DirFrom counts still hold.
      EntryOf(last)->second = row;
      hashes_[row] = hashes_[last];
    }
    rows_[row] = std::move(rows_[last]);
  }
  DropLastRow();
}

void ScheduleTable::RemoveKeepingOrder(int row) {
  Ordered();
  if (rows_.size() == 1) {
    SetRecord(0, ScheduleRecord{});
    return;
  }
  rows_.erase(rows_.begin() + row);
  Reindex();  // every later row has a new number
}

}  // namespace rezerv

namespace rezerv {

void ScheduleTable::Sort() {
  if (!marked_sorted_) SortFirst(rows_.size());
}

void ScheduleTable::SortLater() {
  // A repeated call also takes in rows appended since: 3 pending and one added makes 4, still
  // without sorting.
  if (!marked_sorted_) sort_pending_ = rows_.size();
}

void ScheduleTable::SortFirst(size_t count) const {
  sort_pending_ = 0;
  const auto begin = rows_.begin();
  if (count > 1 && !std::is_sorted(begin, begin + static_cast<ptrdiff_t>(count), ScheduleKeyLess)) {
    const std::vector<uint32_t> order = ScheduleSortOrder(rows_, count);
    std::vector<ScheduleRecord> sorted;
    sorted.reserve(count);
    // order[i] is the old row number for place i; a second vector keeps rows not yet read from
    // being overwritten.
    for (uint32_t old : order) sorted.push_back(std::move(rows_[old]));
    std::move(sorted.begin(), sorted.end(), begin);
    // The index follows its rows to their new places.
    if (indexed_) {
      std::vector<uint32_t> place(count);
      std::vector<uint64_t> hashes(count);
      for (uint32_t i = 0; i < count; ++i) {
        // place is the inverse of order: order {2, 0, 1} gives place {1, 2, 0}, so old row 2 is
        // now row 0.
        place[order[i]] = i;
        hashes[i] = hashes_[order[i]];
      }
      for (auto& entry : by_hash_) {
        if (static_cast<size_t>(entry.second) < count) entry.second = place[entry.second];
      }
      std::copy(hashes.begin(), hashes.end(), hashes_.begin());
    }
  }
  // Rows past count were not compared, so only a sort of the whole table earns the mark.
  if (count == rows_.size()) marked_sorted_ = true;
}

}  // namespace rezerv
