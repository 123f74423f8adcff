#include "core/schedule_table.h"

#include <algorithm>
#include <bit>
#include <cstdio>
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

// The value of an eight-digit "yyyymmdd" date, or std::nullopt for any other text.
std::optional<uint32_t> DateValue(const std::string& date) {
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
  return hash ^ (hash >> 29);
}

void ScheduleTable::Rehash(size_t capacity) {
  slots_.assign(capacity, -1);
  for (int row = 0; row < RowCount(); ++row) {
    size_t slot = hashes_[row] & (capacity - 1);
    while (slots_[slot] != -1) slot = (slot + 1) & (capacity - 1);
    slots_[slot] = row;
  }
}

void ScheduleTable::InsertSlot(int row) {
  if (static_cast<size_t>(RowCount()) * 2 > slots_.size()) {
    Rehash(std::max<size_t>(16, std::bit_ceil(static_cast<size_t>(RowCount()) * 2)));
    return;  // the rehash placed every row, this one included
  }
  const size_t mask = slots_.size() - 1;
  size_t slot = hashes_[row] & mask;
  while (slots_[slot] != -1) slot = (slot + 1) & mask;
  slots_[slot] = row;
}

size_t ScheduleTable::SlotOf(int row) const {
  const size_t mask = slots_.size() - 1;
  size_t slot = hashes_[row] & mask;
  while (slots_[slot] != row) slot = (slot + 1) & mask;
  return slot;
}

void ScheduleTable::EraseSlot(int row) {
  // Backward-shift deletion: later rows of the probe run move up into the hole when their home
  // slot allows, so no lookup ever stops early at it.
  const size_t mask = slots_.size() - 1;
  size_t hole = SlotOf(row);
  for (size_t next = (hole + 1) & mask; slots_[next] != -1; next = (next + 1) & mask) {
    const size_t home = hashes_[slots_[next]] & mask;
    const bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
    if (movable) {
      slots_[hole] = slots_[next];
      hole = next;
    }
  }
  slots_[hole] = -1;
}

void ScheduleTable::Index(int row) {
  marked_sorted_ = false;
  hashes_[row] = Hash(rows_[row]);
  InsertSlot(row);
  if (auto date = DateValue(rows_[row].Date)) ++dates_[*date];
}

void ScheduleTable::Unindex(int row) {
  marked_sorted_ = false;
  EraseSlot(row);
  if (auto date = DateValue(rows_[row].Date)) {
    auto it = dates_.find(*date);
    if (it != dates_.end() && --it->second == 0) dates_.erase(it);
  }
}

void ScheduleTable::Reindex() {
  marked_sorted_ = false;
  dates_.clear();
  hashes_.resize(rows_.size());
  for (int row = 0; row < RowCount(); ++row) {
    hashes_[row] = Hash(rows_[row]);
    if (auto date = DateValue(rows_[row].Date)) ++dates_[*date];
  }
  Rehash(std::max<size_t>(16, std::bit_ceil(rows_.size() * 2)));
}

std::optional<std::string> ScheduleTable::EarliestDate() const {
  if (dates_.empty()) return std::nullopt;
  char text[16];
  std::snprintf(text, sizeof text, "%08u", static_cast<unsigned>(dates_.begin()->first));
  return std::string(text);
}

void ScheduleTable::SetRowCount(int rows) {
  int target = std::max(rows, 1);
  while (RowCount() > target) {
    Unindex(RowCount() - 1);
    rows_.pop_back();
    hashes_.pop_back();
  }
  while (RowCount() < target) {
    rows_.emplace_back();
    hashes_.push_back(0);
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
  const uint64_t hash = Hash(record);
  const size_t mask = slots_.size() - 1;
  for (size_t slot = hash & mask; slots_[slot] != -1; slot = (slot + 1) & mask) {
    const int row = slots_[slot];
    if (hashes_[row] == hash && rows_[row] == record) return true;
  }
  return false;
}

bool ScheduleTable::Add(ScheduleRecord record) {
  if (Contains(record)) return false;
  if (rows_[0].DirFrom.empty()) {
    SetRecord(0, std::move(record));
  } else {
    rows_.push_back(std::move(record));
    hashes_.push_back(0);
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
  Unindex(row);
  if (row != last) {
    // The last row takes the removed row's place, in the table and in its slot.
    slots_[SlotOf(last)] = row;
    hashes_[row] = hashes_[last];
    rows_[row] = std::move(rows_[last]);
  }
  rows_.pop_back();
  hashes_.pop_back();
}

void ScheduleTable::RemoveKeepingOrder(int row) {
  if (rows_.size() == 1) {
    SetRecord(0, ScheduleRecord{});
    return;
  }
  rows_.erase(rows_.begin() + row);
  Reindex();  // every later row has a new number
}

}  // namespace rezerv
