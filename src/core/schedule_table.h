#pragma once
// The schedule table RenameGrid: one planned move or deletion of an archive copy per row. Like
// every table it has at least one row, and an empty table is a single row of empty cells.
// It keeps an index of its records so that "is this record already planned" is a constant-time
// question; every change goes through the methods below, which keep the index true.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/task_record.h"

namespace rezerv {

struct ScheduleRecord {
  std::string DirFrom;   // copy-folder code "1".."5" of the folder holding the file
  std::string DirTo;     // "0" delete, "1".."5" move into that copy folder
  std::string FileName;  // "yyyymmdd_" + task name + ".rar"
  std::string Date;      // due day, "yyyymmdd"

  const std::string& Field(int column) const;
  std::string& Field(int column);
  friend bool operator==(const ScheduleRecord&, const ScheduleRecord&) = default;
};

class ScheduleTable {
 public:
  ScheduleTable();

  int RowCount() const { return static_cast<int>(rows_.size()); }
  // Never below one row; new rows are empty.
  void SetRowCount(int rows);

  const ScheduleRecord& Record(int row) const { return rows_.at(row); }
  void SetRecord(int row, ScheduleRecord record);
  const std::string& Cell(int column, int row) const { return rows_.at(row).Field(column); }
  void SetCell(int column, int row, std::string value);
  const std::vector<ScheduleRecord>& Records() const { return rows_; }
  // Replaces all rows at once (an empty vector gives the empty table).
  void Assign(std::vector<ScheduleRecord> rows);

  // Exactly one row whose DirFrom is empty.
  bool IsEmpty() const { return rows_.size() == 1 && rows_[0].DirFrom.empty(); }
  void Clear();

  // True when a record equal in all four fields is in the table. Constant time on average (the
  // first lookup after Assign builds the index, in time linear in the rows).
  bool Contains(const ScheduleRecord& record) const;
  // Adds a record unless an equal one exists: an empty first DirFrom gets it in row 0,
  // otherwise a row is appended. Returns false (and changes nothing) for a duplicate.
  bool Add(ScheduleRecord record);

  // The earliest Date of the table that is an eight-digit "yyyymmdd" text; std::nullopt when no
  // record has one. Constant time.
  std::optional<std::string> EarliestDate() const;

  // A mark the schedule executor's sort sets on the table it has put in order; every change of
  // the table clears it.
  bool IsMarkedSorted() const { return marked_sorted_; }
  void MarkSorted() { marked_sorted_ = true; }

  // The schedule executor's removal: the last row is copied over the row, then dropped.
  void RemoveByLast(int row);
  // The planned operations window's removal: later rows move up, keeping their order.
  void RemoveKeepingOrder(int row);

 private:
  static uint64_t Hash(const ScheduleRecord& record);
  // The index by hash is built at the first lookup after the table was replaced as a whole
  // (Assign, RemoveKeepingOrder), so that loading or rewriting a large table that is not
  // looked up (a start with nothing to plan) never pays for it; once built, every change
  // keeps it true.
  void BuildIndex() const;
  void Index(int row);
  void Unindex(int row);
  void DropLastRow();
  void Reindex();
  // The entry of row in by_hash_ (the index is built).
  std::unordered_multimap<uint64_t, int32_t>::iterator EntryOf(int row) const;

  std::vector<ScheduleRecord> rows_;
  std::map<uint32_t, int> dates_;  // eight-digit Date -> rows holding it
  mutable bool indexed_ = false;
  mutable std::vector<uint64_t> hashes_;                        // Hash of each row, beside rows_
  mutable std::unordered_multimap<uint64_t, int32_t> by_hash_;  // Hash -> row, one per row
  bool marked_sorted_ = false;
};

}  // namespace rezerv
