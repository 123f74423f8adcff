#include "core/schedule_table.h"

#include <algorithm>
#include <utility>

namespace rezerv {

const std::string& ScheduleRecord::Field(int column) const {
  switch (column) {
    case kDirFrom: return DirFrom;
    case kDirTo: return DirTo;
    case kFileName: return FileName;
    default: return Date;
  }
}

std::string& ScheduleRecord::Field(int column) {
  return const_cast<std::string&>(std::as_const(*this).Field(column));
}

ScheduleTable::ScheduleTable() { Clear(); }

namespace {

bool IsEightDigitDate(const std::string& date) {
  if (date.size() != 8) return false;
  for (char c : date) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

uint64_t ScheduleTable::Hash(const ScheduleRecord& r) {
  // FNV-1a over the four fields, each followed by a separator that no field can hold.
  uint64_t hash = 14695981039346656037ULL;
  for (const std::string* field : {&r.DirFrom, &r.DirTo, &r.FileName, &r.Date}) {
    for (char c : *field) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    hash = (hash ^ 0x1F) * 1099511628211ULL;
  }
  return hash;
}

void ScheduleTable::Index(int row) {
  marked_sorted_ = false;
  const ScheduleRecord& record = rows_[row];
  rows_by_hash_.emplace(Hash(record), row);
  if (IsEightDigitDate(record.Date)) ++dates_[record.Date];
}

void ScheduleTable::Unindex(int row) {
  marked_sorted_ = false;
  const ScheduleRecord& record = rows_[row];
  auto [first, last] = rows_by_hash_.equal_range(Hash(record));
  for (auto it = first; it != last; ++it) {
    if (it->second == row) {
      rows_by_hash_.erase(it);
      break;
    }
  }
  if (IsEightDigitDate(record.Date)) {
    auto date = dates_.find(record.Date);
    if (date != dates_.end() && --date->second == 0) dates_.erase(date);
  }
}

void ScheduleTable::Reindex() {
  rows_by_hash_.clear();
  dates_.clear();
  rows_by_hash_.reserve(rows_.size());
  for (int row = 0; row < RowCount(); ++row) Index(row);
  marked_sorted_ = false;
}

std::optional<std::string> ScheduleTable::EarliestDate() const {
  if (dates_.empty()) return std::nullopt;
  return dates_.begin()->first;
}

void ScheduleTable::SetRowCount(int rows) {
  int target = std::max(rows, 1);
  while (RowCount() > target) {
    Unindex(RowCount() - 1);
    rows_.pop_back();
  }
  while (RowCount() < target) {
    rows_.emplace_back();
    Index(RowCount() - 1);
  }
}

void ScheduleTable::SetRecord(int row, ScheduleRecord record) {
  Unindex(row);
  rows_.at(row) = std::move(record);
  Index(row);
}

void ScheduleTable::SetCell(int column, int row, std::string value) {
  ScheduleRecord record = rows_.at(row);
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
  auto [first, last] = rows_by_hash_.equal_range(Hash(record));
  for (auto it = first; it != last; ++it) {
    if (rows_[it->second] == record) return true;
  }
  return false;
}

bool ScheduleTable::Add(ScheduleRecord record) {
  if (Contains(record)) return false;
  if (rows_[0].DirFrom.empty()) {
    SetRecord(0, std::move(record));
  } else {
    rows_.push_back(std::move(record));
    Index(RowCount() - 1);
  }
  return true;
}

void ScheduleTable::RemoveByLast(int row) {
  if (rows_.size() == 1) {
    SetRecord(0, ScheduleRecord{});
    return;
  }
  const int last = RowCount() - 1;
  if (row != last) {
    Unindex(row);
    Unindex(last);
    rows_[row] = std::move(rows_[last]);
    rows_.pop_back();
    Index(row);
  } else {
    Unindex(last);
    rows_.pop_back();
  }
}

void ScheduleTable::RemoveKeepingOrder(int row) {
  if (rows_.size() == 1) {
    SetRecord(0, ScheduleRecord{});
    return;
  }
  rows_.erase(rows_.begin() + row);
  Reindex();  // every later row has a new index
}

}  // namespace rezerv
