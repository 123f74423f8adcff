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

std::string ScheduleTable::Key(const ScheduleRecord& r) {
  std::string key;
  key.reserve(r.DirFrom.size() + r.DirTo.size() + r.FileName.size() + r.Date.size() + 3);
  // A control character that no field of a Schedule record can hold separates the fields.
  key.append(r.DirFrom).append(1, '\x1f').append(r.DirTo).append(1, '\x1f');
  key.append(r.FileName).append(1, '\x1f').append(r.Date);
  return key;
}

namespace {

bool IsEightDigitDate(const std::string& date) {
  if (date.size() != 8) return false;
  for (char c : date) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

void ScheduleTable::Index(const ScheduleRecord& record) {
  marked_sorted_ = false;
  ++count_[Key(record)];
  if (IsEightDigitDate(record.Date)) ++dates_[record.Date];
}

void ScheduleTable::Unindex(const ScheduleRecord& record) {
  marked_sorted_ = false;
  auto it = count_.find(Key(record));
  if (it != count_.end() && --it->second == 0) count_.erase(it);
  if (IsEightDigitDate(record.Date)) {
    auto date = dates_.find(record.Date);
    if (date != dates_.end() && --date->second == 0) dates_.erase(date);
  }
}

void ScheduleTable::Reindex() {
  count_.clear();
  dates_.clear();
  count_.reserve(rows_.size());
  for (const auto& row : rows_) Index(row);
  marked_sorted_ = false;
}

std::optional<std::string> ScheduleTable::EarliestDate() const {
  if (dates_.empty()) return std::nullopt;
  return dates_.begin()->first;
}

void ScheduleTable::SetRowCount(int rows) {
  size_t target = static_cast<size_t>(std::max(rows, 1));
  while (rows_.size() > target) {
    Unindex(rows_.back());
    rows_.pop_back();
  }
  while (rows_.size() < target) {
    rows_.emplace_back();
    Index(rows_.back());
  }
}

void ScheduleTable::SetRecord(int row, ScheduleRecord record) {
  ScheduleRecord& slot = rows_.at(row);
  Unindex(slot);
  slot = std::move(record);
  Index(slot);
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
  return count_.contains(Key(record));
}

bool ScheduleTable::Add(ScheduleRecord record) {
  if (Contains(record)) return false;
  if (!rows_[0].DirFrom.empty()) {
    rows_.emplace_back();
    Index(rows_.back());
  }
  SetRecord(rows_[0].DirFrom.empty() ? 0 : RowCount() - 1, std::move(record));
  return true;
}

void ScheduleTable::RemoveByLast(int row) {
  if (rows_.size() == 1) {
    SetRecord(0, ScheduleRecord{});
    return;
  }
  int last = RowCount() - 1;
  if (row != last) SetRecord(row, rows_[last]);
  Unindex(rows_.back());
  rows_.pop_back();
}

void ScheduleTable::RemoveKeepingOrder(int row) {
  if (rows_.size() == 1) {
    SetRecord(0, ScheduleRecord{});
    return;
  }
  Unindex(rows_.at(row));
  rows_.erase(rows_.begin() + row);
}

}  // namespace rezerv
