/*
 * Stores rows of cells and, beside them, one identity per row; methods that add, remove or swap
 * rows change both vectors alike, so an index means the same row in each. SetRow replaces cells
 * only.
 */
#include "core/string_table.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace rezerv {

uint64_t StringTable::NewId() {
  // Shared by all tables and atomic, so tables filled on different threads still draw distinct
  // numbers, starting at 1.
  static std::atomic<uint64_t> last{0};
  return ++last;
}

StringTable::StringTable(int columns) : columns_(columns) { Clear(); }

void StringTable::SetRowCount(int rows) {
  const size_t count = static_cast<size_t>(std::max(rows, 1));
  rows_.resize(count, std::vector<std::string>(columns_));
  while (ids_.size() > count) ids_.pop_back();
  while (ids_.size() < count) ids_.push_back(NewId());
}

void StringTable::SetRow(int row, std::vector<std::string> cells) {
  // Short rows are padded with empty cells and long ones cut, so Cell works for each column.
  cells.resize(static_cast<size_t>(columns_));
  rows_.at(row) = std::move(cells);
}

void StringTable::Clear() {
  rows_.assign(1, std::vector<std::string>(columns_));
  ids_.assign(1, NewId());
}

void StringTable::AddRow(std::vector<std::string> cells) {
  if (!IsEmpty()) {
    rows_.emplace_back();
    ids_.push_back(NewId());
  }
  // In an empty table this is row 0, which is filled and keeps its identity.
  SetRow(RowCount() - 1, std::move(cells));
}

void StringTable::DeleteRow(int row) {
  if (rows_.size() == 1) {
    Clear();
    return;
  }
  rows_.erase(rows_.begin() + row);
  ids_.erase(ids_.begin() + row);
}

void StringTable::SwapRows(int a, int b) {
  std::swap(rows_.at(a), rows_.at(b));
  std::swap(ids_.at(a), ids_.at(b));
}

}  // namespace rezerv
