#pragma once
// The schedule executor: carries out the planned moves and deletions of archive copies that
// have fallen due, removes each record it has tried, and keeps RenameGrid in its sorted order.
//
// The file of a record lies at root + folder text of DirFrom + task folder + separator +
// FileName, where the task folder is ScheduleTaskFolder(FileName). The root is BackupPath when the
// file is there; otherwise ReservedPath (when set) if the file is there; otherwise BackupPath.
// Source and target lie under the same root.

#include "core/program_state.h"
#include "core/schedule_table.h"

namespace rezerv {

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
// of the call, and the other records are carried out as usual. A due record whose disk is not
// in place (DiskOfCopy, backup/disk_identity.h: a disk of a rotating pair taken away) is kept
// in the same way, with its one level-0 line, and carried out as an overdue record once its
// disk is back; one whose disk has not been back for a year is logged and removed like a
// record tried. A record of no disk, or of a disk in place, is carried out as ever: its missing
// copy is an error. A due deletion of the newest copy
// of a task still in the task list (PostponedDeletionDate, backup/newest_copy.h) is not carried
// out: the record is kept in the same way and, at the end of the call, dated the day after
// today, and the table is sorted again. Nothing is thrown.
//
// The result (file operations and their order, log lines, the table left behind with its row
// order) is exactly that of: sort the table, read the current row; when it is due and has not
// been kept in this call, carry it out, and unless it is kept, remove it with
// RemoveScheduleRecord and start again at row 0; otherwise go to the next row; at the end give
// the postponed records their new date and sort the table.
// It costs O(n log n) for a table of n rows; when nothing is due it costs constant time: the table
// is left standing for its sorted order (ScheduleTable::SortLater), and sorted once where the
// order is next needed.
void ExecuteSchedules(ProgramState& state);

// SortSchedules: stable sort of the rows by DirTo (where "0" counts as "Z", after every digit),
// then DirFrom, then Date, each compared byte by byte with a text before any longer text it
// begins (ScheduleSortOrder), at once. Marks the table sorted (ScheduleTable::MarkSorted); a
// table so marked is left as it is, since every change clears the mark.
void SortSchedules(ScheduleTable& table);

// RemoveScheduleRecord: the last row is copied over row and dropped; the only row is emptied.
void RemoveScheduleRecord(ScheduleTable& table, int row);

}  // namespace rezerv
