#pragma once
// The schedule table RenameGrid: one planned move or deletion of an archive copy per row. Like
// every table it has at least one row, and an empty table is a single row of empty cells.
// It keeps an index of its records so that "is this record already planned" is a constant-time
// question; every change goes through the methods below, which keep the index true.
//
// The table can stand for its rows in sorted order (SortLater) before it has put them in that
// order: the stable sort is carried out once, at the first call that depends on the row order
// (Record, Cell, Records, a change of a given row, a removal), so that a run that plans records
// after every task and has the table sorted after every task sorts it once, at the end. Rows
// appended after SortLater follow the sorted ones, as if they had been appended to the sorted
// table; a stable sort of the whole table then gives what sorting before every append gave.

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
  // The identity of the disk the copy was made on (core/disk_id.h), 0 when not known. Kept
  // beside the four columns, as a number, so that a record holds no more text for it.
  uint64_t Disk = 0;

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

  const ScheduleRecord& Record(int row) const { return Ordered().at(row); }
  void SetRecord(int row, ScheduleRecord record);
  const std::string& Cell(int column, int row) const { return Ordered().at(row).Field(column); }
  void SetCell(int column, int row, std::string value);
  const std::vector<ScheduleRecord>& Records() const { return Ordered(); }
  // The rows as they are stored, without carrying out a sort that SortLater asked for: the
  // table's rows in some order, for a caller that sorts them itself (the executor).
  const std::vector<ScheduleRecord>& RecordsInAnyOrder() const { return rows_; }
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
  // How many rows have an eight-digit Date on or before day ("yyyymmdd"; 0 for another text).
  // Time linear in the number of distinct such dates.
  int CountDatedUpTo(const std::string& day) const;

  // A mark the schedule executor's sort sets on the table it has put in order; every change of
  // the table clears it.
  bool IsMarkedSorted() const { return marked_sorted_; }
  void MarkSorted() { marked_sorted_ = true; }

  // Puts the rows in the order of SortSchedules (ScheduleSortOrder) now; the index stays true.
  void Sort();
  // From now on the table stands for its rows in that order, sorted at the first call that needs
  // the order (see above). Constant time.
  void SortLater();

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
  // The rows in the table's order: carries out a sort that SortLater asked for.
  const std::vector<ScheduleRecord>& Ordered() const {
    if (sort_pending_ > 1) SortFirst(sort_pending_);
    return rows_;
  }
  // Stable sort of rows_[0, count), keeping the index true; clears the pending sort.
  void SortFirst(size_t count) const;
  // The entry of row in by_hash_ (the index is built).
  std::unordered_multimap<uint64_t, int32_t>::iterator EntryOf(int row) const;

  // Mutable for the sort that a read of the order carries out (Ordered).
  mutable std::vector<ScheduleRecord> rows_;
  std::map<uint32_t, int> dates_;  // eight-digit Date -> rows holding it
  int empty_from_ = 0;             // rows whose DirFrom is empty
  // rows_[0, sort_pending_) stand for their stable sort; 0 or 1 when nothing is pending.
  mutable size_t sort_pending_ = 0;
  mutable bool indexed_ = false;
  mutable std::vector<uint64_t> hashes_;                        // Hash of each row, beside rows_
  mutable std::unordered_multimap<uint64_t, int32_t> by_hash_;  // Hash -> row, one per row
  mutable bool marked_sorted_ = false;
};

}  // namespace rezerv
