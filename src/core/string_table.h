#pragma once
// A table of text cells with a fixed number of columns: the task table TaskGrid (and the grids
// of the windows). A table always has at least one row; an empty table is a single row whose
// first cell is empty.
//
// Each row carries an identity that travels with it (SwapRows, DeleteRow, SetRow keep it) and
// that no other row of any table of the process has: a new row, one appended or made by
// SetRowCount or Clear, gets a fresh one; a copy of a table keeps its rows' identities. It tells
// which task a row of the window's table was when the table was read, whatever was renamed,
// moved or deleted since.

#include <cstdint>
#include <string>
#include <vector>

namespace rezerv {

class StringTable {
 public:
  explicit StringTable(int columns);

  int ColumnCount() const { return columns_; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  // Never below one row; new rows have empty cells, dropped rows are lost.
  void SetRowCount(int rows);

  const std::string& Cell(int column, int row) const { return rows_.at(row).at(column); }
  void SetCell(int column, int row, std::string value) {
    rows_.at(row).at(column) = std::move(value);
  }
  const std::vector<std::string>& Row(int row) const { return rows_.at(row); }
  uint64_t RowId(int row) const { return ids_.at(row); }
  void SetRow(int row, std::vector<std::string> cells);

  // Exactly one row, and its first cell empty.
  bool IsEmpty() const { return rows_.size() == 1 && rows_[0][0].empty(); }
  // Back to a single row of empty cells.
  void Clear();

  // Fills the single row of an empty table, otherwise appends a row.
  void AddRow(std::vector<std::string> cells);
  // Later rows move up one place; the only row is emptied instead of removed.
  void DeleteRow(int row);
  void SwapRows(int a, int b);

  // The same cells in the same order; the identities do not count.
  bool SameCells(const StringTable& other) const { return rows_ == other.rows_; }

 private:
  static uint64_t NewId();

  int columns_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<uint64_t> ids_;  // beside rows_
};

}  // namespace rezerv
