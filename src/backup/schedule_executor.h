#pragma once
// The schedule executor: carries out the planned moves and deletions of archive copies that
// have fallen due, removes each record it has tried, and keeps RenameGrid in its sorted order.
//
// The file of a record lies at root + folder text of DirFrom + task folder + separator +
// FileName, where the task folder is ScheduleTaskFolder(FileName). The root is BackupPath when the
// file is there; otherwise ReservedPath (when set) if the file is there; otherwise BackupPath.
// Source and target lie under the same root.

#include <string>
#include <unordered_set>
#include <vector>

#include "core/program_state.h"
#include "core/schedule_table.h"

namespace rezerv {

// What the executor keeps from one call to the next within one run (RunTasks makes one per run
// and hands it to every call): the records it could not carry out, so that each is tried and
// logged once per run and then passed over like a record whose day has not come, and the rows
// dated up to today that the last call left (all of them such records or refused ones), so that
// a call that finds nothing else due returns at once.
class ScheduleRunMemory {
 public:
  // A record kept in this run because its target folder could not be made.
  bool IsStuck(const ScheduleRecord& record) const { return stuck_.contains(record); }
  void Stick(const ScheduleRecord& record) { stuck_.insert(record); }

  // Whether the last call ended on today and the table holds as many rows dated up to today as
  // it left, each of them still there and none with an empty DirFrom (a row an addition may
  // take over): nothing has fallen due since. Time linear in those rows and in the distinct
  // dates up to today.
  bool NothingNewDue(const ScheduleTable& table, const std::string& today) const;
  // At the end of a call: remembers the rows dated up to today that it left.
  void Remember(const ScheduleTable& table, const std::string& today);

 private:
  struct Hash {
    size_t operator()(const ScheduleRecord& r) const {
      const std::hash<std::string> h;
      return h(r.DirFrom) ^ (h(r.DirTo) << 1) ^ (h(r.FileName) << 2) ^ (h(r.Date) << 3);
    }
  };
  std::unordered_set<ScheduleRecord, Hash> stuck_;
  std::string today_;
  std::vector<ScheduleRecord> due_left_;
};

// ExecuteSchedules: reads today's date once and carries out every record whose Date is an
// eight-digit date on or before today (later or malformed dates never fall due):
//   deletion (DirTo "0"): deletes the file;
//   move (any other DirTo): creates the target task folder (one level) when it is missing and
//     moves the file there without replacing an existing one (System::MoveFileNoReplace: a
//     rename on one file system; across file systems a copy, and only after a good copy the
//     deletion of the source).
// Each outcome is logged; a tried record is removed whether it succeeded or not. A record that
// ScheduleRecordFault refuses (its file would lie outside the copy folders) never falls due: it
// is passed over and stays in the table (the loader has logged it). When a move's target folder
// is missing and cannot be created, the level-1 line "ОШИБКА! Не могу создать директорию: " +
// target folder is logged and the record is kept for a later run: it is passed over for the rest
// of the run (memory), and the other records are carried out as usual. A due record whose disk is
// not in place (DiskOfCopy, backup/disk_identity.h: a disk of a rotating pair taken away) is kept
// in the same way, with its one level-0 line per run, and carried out as an overdue record once
// its disk is back; one whose disk has not been back for a year is logged and removed like a
// record tried. A record of no disk, or of a disk in place, is carried out as ever: its missing
// copy is an error. A due deletion of the newest
// copy of a task still in the task list (PostponedDeletionDate, backup/newest_copy.h) is not
// carried out: the record is kept in the same way and, at the end of the call, dated the day after
// today, and the table is sorted again. Nothing is thrown.
//
// The result (file operations and their order, log lines, the table left behind with its row
// order) is exactly that of: sort the table, read the current row; when it is due and has not
// been kept in this call, carry it out, and unless it is kept, remove it with
// RemoveScheduleRecord and start again at row 0; otherwise go to the next row; at the end give
// the postponed records their new date and sort the table. A record kept in an earlier call of
// the run counts as kept in this call from its start.
// It costs O(n log n) for a table of n rows; when nothing is due, or nothing but the records kept
// or refused in the run's earlier calls, it costs about constant time: the table is left standing
// for its sorted order (ScheduleTable::SortLater), and sorted once where the order is next needed.
void ExecuteSchedules(ProgramState& state, ScheduleRunMemory& memory);

// SortSchedules: stable sort of the rows by DirTo (where "0" counts as "Z", after every digit),
// then DirFrom, then Date, each compared byte by byte with a text before any longer text it
// begins (ScheduleSortOrder), at once. Marks the table sorted (ScheduleTable::MarkSorted); a
// table so marked is left as it is, since every change clears the mark.
void SortSchedules(ScheduleTable& table);

// RemoveScheduleRecord: the last row is copied over row and dropped; the only row is emptied.
void RemoveScheduleRecord(ScheduleTable& table, int row);

}  // namespace rezerv
