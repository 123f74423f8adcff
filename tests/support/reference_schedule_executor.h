#pragma once
// The schedule executor written out literally, row by row, as the yardstick for the real one:
// sort the whole table before every row examined, carry out a due row, remove it by copying
// the last row over it, and start again at row 0; a row kept because its folder cannot be made
// is passed over for the rest of the call, and of the run when the run's kept records are given.
// Quadratic and slow on purpose; tests compare ExecuteSchedules against it, and a benchmark
// measures how much faster the real one is.
// It shares no code with the executor beyond the table, the log, the rule that refuses a record,
// the rule that postpones the deletion of a task's newest copy, the rule that keeps the records
// of a disk taken away, and the system's move.

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backup/disk_identity.h"
#include "backup/newest_copy.h"
#include "core/copy_folder.h"
#include "core/path_part.h"
#include "core/program_state.h"
#include "platform/date_time.h"
#include "platform/paths.h"
#include "platform/text_rules.h"

namespace rezerv::testing {

// Sort keys: DirTo with "0" read as "Z", then DirFrom, then Date; std::string's comparison is
// byte-wise with a prefix before the longer text.
inline bool ReferenceSortsBefore(const ScheduleRecord& a, const ScheduleRecord& b) {
  std::string a_to = a.DirTo == "0" ? "Z" : a.DirTo;
  std::string b_to = b.DirTo == "0" ? "Z" : b.DirTo;
  if (a_to != b_to) return a_to < b_to;
  if (a.DirFrom != b.DirFrom) return a.DirFrom < b.DirFrom;
  return a.Date < b.Date;
}

inline void ReferenceSortSchedules(ScheduleTable& table) {
  if (table.RowCount() == 1) return;
  std::vector<ScheduleRecord> rows = table.Records();
  std::stable_sort(rows.begin(), rows.end(), ReferenceSortsBefore);
  table.Assign(rows);
}

// kept_in_run, when given, holds the records kept in the run's earlier calls because their
// folder could not be made: they count as kept in this call from its start, and the records kept
// in this call are added to it.
inline void ReferenceExecuteSchedules(ProgramState& state,
                                      std::vector<ScheduleRecord>* kept_in_run = nullptr) {
  const std::string today = platform::FormatYmd(state.system.Now());
  const ProgramSettings& settings = state.settings;
  ScheduleTable& table = state.RenameGrid;
  const std::string separator(1, platform::kPathSeparator);
  // Per row, whether it was kept in this call; the marks travel with the rows through the sorts
  // and the removals.
  std::vector<bool> kept(static_cast<size_t>(table.RowCount()), false);
  for (int r = 0; kept_in_run && r < table.RowCount(); ++r) {
    kept[r] =
        std::find(kept_in_run->begin(), kept_in_run->end(), table.Record(r)) != kept_in_run->end();
  }
  // Per row, the date a postponed deletion gets at the end of the call (empty: none); it travels
  // with the rows like the marks.
  std::vector<std::string> postponed(static_cast<size_t>(table.RowCount()));

  RootDisks disks(state);
  int row = 0;
  while (row < table.RowCount()) {
    if (table.RowCount() > 1) {
      struct Marked {
        ScheduleRecord record;
        bool kept;
        std::string postponed;
      };
      std::vector<Marked> marked;
      for (int r = 0; r < table.RowCount(); ++r) {
        marked.push_back({table.Record(r), kept[r], postponed[r]});
      }
      std::stable_sort(marked.begin(), marked.end(), [](const Marked& a, const Marked& b) {
        return ReferenceSortsBefore(a.record, b.record);
      });
      std::vector<ScheduleRecord> rows;
      for (int r = 0; r < table.RowCount(); ++r) {
        rows.push_back(marked[r].record);
        kept[r] = marked[r].kept;
        postponed[r] = marked[r].postponed;
      }
      table.Assign(rows);
    }
    ScheduleRecord record = table.Record(row);
    if (kept[row]) {
      ++row;
      continue;
    }

    bool eight_digits =
        record.Date.size() == 8 && std::all_of(record.Date.begin(), record.Date.end(),
                                               [](char c) { return c >= '0' && c <= '9'; });
    // A record the executor refuses is passed over as one not due (the rule is shared).
    if (!eight_digits || record.Date > today || ScheduleRecordFault(record)) {
      ++row;
      continue;
    }

    // A record of a disk not in place waits for it (or, a year on, is dropped as if tried).
    const CopyDisk disk = DiskOfCopy(state, record, today, disks);
    if (disk == CopyDisk::kAway) {
      kept[row] = true;
      if (kept_in_run) kept_in_run->push_back(record);
      ++row;
      continue;
    }

    // A record given up is removed below like one carried out.
    if (disk != CopyDisk::kGivenUp) {
      int name_length = static_cast<int>(platform::CharCount(record.FileName));
      std::string task_folder;
      if (name_length - 13 > 0) {
        task_folder = std::string(platform::CharSlice(record.FileName, 10, name_length - 13));
      }
      std::string from_text = SubPathOfCode(settings, record.DirFrom);
      std::string to_text = SubPathOfCode(settings, record.DirTo);

      std::string root = settings.BackupPath;
      std::string in_main =
          settings.BackupPath + from_text + task_folder + separator + record.FileName;
      if (!state.system.FileExists(in_main) && settings.ReservedPath != "") {
        std::string in_reserve =
            settings.ReservedPath + from_text + task_folder + separator + record.FileName;
        if (state.system.FileExists(in_reserve)) root = settings.ReservedPath;
      }
      std::string source = root + from_text + task_folder + separator + record.FileName;
      std::string target_folder = root + to_text + task_folder + separator;
      std::string target = target_folder + record.FileName;

      if (record.DirTo == "0") {
        if (std::optional<std::string> date =
                PostponedDeletionDate(state, record, root, source, today)) {
          kept[row] = true;
          postponed[row] = *date;
          ++row;
          continue;
        }
        state.WriteLog(0, "Выполняем задачу по удалению файла: " + source);
        if (state.system.DeleteFile(source)) {
          state.WriteLog(0, "Файл " + source + " успешно удален!");
        } else {
          state.WriteLog(1, "ОШИБКА! Не удаление Файла " + source + " НЕ выполнено!!!");
        }
      } else {
        if (!state.system.DirectoryExists(target_folder)) {
          if (!state.system.CreateDirectory(target_folder)) {
            state.WriteLog(1, "ОШИБКА! Не могу создать директорию: " + target_folder);
            kept[row] = true;
            if (kept_in_run) kept_in_run->push_back(record);
            ++row;
            continue;
          }
        }
        state.WriteLog(0, "Выполняем задачу по перемещению файла " + source + " в файл " + target);
        platform::MoveOutcome moved = state.system.MoveFileNoReplace(source, target);
        if (!moved.placed) {
          state.WriteLog(
              1, "ОШИБКА! Копирование файла " + source + " в файл " + target + " НЕ выполнено!");
        } else {
          state.WriteLog(0, "Задачу по перемещению файла " + source + " в файл " + target +
                                " выполнена успешно!");
          if (moved.source_removed) {
            state.WriteLog(0, "Файл " + source + " удален успешно!");
          } else {
            state.WriteLog(1, "ОШИБКА! Файл " + source + " НЕ удален!");
          }
        }
      }
    }

    // Copy the last row over this one and drop the last; the only row is emptied instead.
    if (table.RowCount() == 1) {
      table.SetRecord(0, ScheduleRecord{});
    } else {
      table.SetRecord(row, table.Record(table.RowCount() - 1));
      kept[row] = kept.back();
      postponed[row] = postponed.back();
      table.SetRowCount(table.RowCount() - 1);
      kept.pop_back();
      postponed.pop_back();
    }
    row = 0;
  }
  bool any_postponed = false;
  for (int r = 0; r < table.RowCount(); ++r) {
    if (postponed[r].empty()) continue;
    ScheduleRecord record = table.Record(r);
    record.Date = postponed[r];
    table.SetRecord(r, record);
    any_postponed = true;
  }
  if (any_postponed) ReferenceSortSchedules(table);
}

}  // namespace rezerv::testing
