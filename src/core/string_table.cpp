#include "core/string_table.h"

#include <algorithm>
#include <utility>

namespace rezerv {

StringTable::StringTable(int columns) : columns_(columns) { Clear(); }

void StringTable::SetRowCount(int rows) {
  rows_.resize(static_cast<size_t>(std::max(rows, 1)), std::vector<std::string>(columns_));
}

void StringTable::SetRow(int row, std::vector<std::string> cells) {
  cells.resize(static_cast<size_t>(columns_));
  rows_.at(row) = std::move(cells);
}

void StringTable::Clear() { rows_.assign(1, std::vector<std::string>(columns_)); }

void StringTable::AddRow(std::vector<std::string> cells) {
  if (!IsEmpty()) rows_.emplace_back();
  SetRow(RowCount() - 1, std::move(cells));
}

void StringTable::DeleteRow(int row) {
  if (rows_.size() == 1) {
    Clear();
    return;
  }
  rows_.erase(rows_.begin() + row);
}

void StringTable::SwapRows(int a, int b) { std::swap(rows_.at(a), rows_.at(b)); }

}  // namespace rezerv
