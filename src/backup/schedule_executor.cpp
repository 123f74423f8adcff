#include "backup/schedule_executor.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backup/disk_identity.h"
#include "backup/newest_copy.h"
#include "core/copy_folder.h"
#include "core/path_part.h"
#include "core/schedule_order.h"
#include "platform/text_rules.h"

namespace rezerv {

namespace {

// An eight-digit date on or before today (both "yyyymmdd", so text order is date order).
bool IsDue(const std::string& date, const std::string& today) {
  if (date.size() != 8) return false;
  for (char c : date) {
    if (c < '0' || c > '9') return false;
  }
  return date <= today;
}

// What became of a due record.
enum class Carried {
  kDone,       // tried, whatever the outcome: the record is removed
  kKept,       // a move whose target folder cannot be made, or a copy whose disk is away:
               // kept for a later run
  kPostponed,  // a deletion of a task's newest copy: kept, dated postponed_to
};

// Carries out one record and logs the outcome.
Carried CarryOut(ProgramState& state, const ScheduleRecord& record, std::string_view today,
                 RootDisks& disks, std::string& postponed_to) {
  switch (DiskOfCopy(state, record, today, disks)) {
    case CopyDisk::kAway:
      return Carried::kKept;
    case CopyDisk::kGivenUp:
      return Carried::kDone;
    case CopyDisk::kHere:
      break;
  }
  platform::System& system = state.system;
  const ProgramSettings& settings = state.settings;
  const std::string task_folder = ScheduleTaskFolder(record.FileName) + platform::kPathSeparator;
  const std::string tail = SubPathOfCode(settings, record.DirFrom) + task_folder + record.FileName;

  // An archive made while the main disk was short of space lies under the reserve root.
  const std::string* root = &settings.BackupPath;
  if (!system.FileExists(*root + tail) && !settings.ReservedPath.empty() &&
      system.FileExists(settings.ReservedPath + tail)) {
    root = &settings.ReservedPath;
  }
  const std::string source = *root + tail;

  if (ParseCopyFolder(record.DirTo) == CopyFolder::kDelete) {
    if (std::optional<std::string> date =
            PostponedDeletionDate(state, record, *root, source, today)) {
      postponed_to = std::move(*date);
      return Carried::kPostponed;
    }
    state.WriteLog(0, "Выполняем задачу по удалению файла: " + source);
    if (system.DeleteFile(source)) {
      state.WriteLog(0, "Файл " + source + " успешно удален!");
    } else {
      state.WriteLog(1, "ОШИБКА! Не удаление Файла " + source + " НЕ выполнено!!!");
    }
    return Carried::kDone;
  }

  const std::string target_folder = *root + SubPathOfCode(settings, record.DirTo) + task_folder;
  if (!system.DirectoryExists(target_folder) && !system.CreateDirectory(target_folder)) {
    state.WriteLog(1, "ОШИБКА! Не могу создать директорию: " + target_folder);
    return Carried::kKept;
  }
  const std::string target = target_folder + record.FileName;
  state.WriteLog(0, "Выполняем задачу по перемещению файла " + source + " в файл " + target);
  // Within one file system a rename without replace; across file systems a copy to a temporary
  // name renamed into place, then the deletion of the source. The source goes only once the
  // target stands whole under its name.
  const platform::MoveOutcome moved = system.MoveFileNoReplace(source, target);
  if (!moved.placed) {
    state.WriteLog(1,
                   "ОШИБКА! Копирование файла " + source + " в файл " + target + " НЕ выполнено!");
    return Carried::kDone;
  }
  state.WriteLog(
      0, "Задачу по перемещению файла " + source + " в файл " + target + " выполнена успешно!");
  if (moved.source_removed) {
    state.WriteLog(0, "Файл " + source + " удален успешно!");
  } else {
    state.WriteLog(1, "ОШИБКА! Файл " + source + " НЕ удален!");
  }
  return Carried::kDone;
}

}  // namespace

bool ScheduleRunMemory::NothingNewDue(const ScheduleTable& table, const std::string& today) const {
  // Between two calls of a run rows are only added, so the same count means no new row; but a
  // record is added over row 0 when its DirFrom is empty (the empty table's row), which may be
  // such a row left: then the count says nothing.
  return today == today_ && table.CountDatedUpTo(today) == static_cast<int>(due_left_.size()) &&
         std::all_of(due_left_.begin(), due_left_.end(), [&](const ScheduleRecord& record) {
           return !record.DirFrom.empty() && table.Contains(record);
         });
}

void ScheduleRunMemory::Remember(const ScheduleTable& table, const std::string& today) {
  today_ = today;
  due_left_.clear();
  for (const ScheduleRecord& record : table.RecordsInAnyOrder()) {
    if (IsDue(record.Date, today)) due_left_.push_back(record);
  }
}

// Row by row, the table is re-sorted before every row examined and each handled record is
// removed with RemoveByLast. Instead of repeating that, the table is sorted once and the effect
// of each removal is applied to the sorted sequence directly:
//  - After a stable sort the rows of equal keys form contiguous blocks. The rows before the first
//    due row are examined and passed over, so the record handled is always the first due row
//    in sorted order; rows that are not due (or refused) keep their places.
//  - RemoveByLast puts the very last row (of the last block L) in the handled row's place. The
//    next stable sort takes it back into L, ahead of the L rows that followed it: to the front
//    of L when the handled row lay in an earlier block; into the handled row's place, which was
//    L's front, when it lay in L. Every other row keeps its place.
// So the blocks before L lose their due rows in sorted order, each loss turning L one step round
// (its last row to its front); then L gives up its first due row, its last row taking that
// place, until no row of L is due.
// A record kept because its folder could not be made counts as not due from then on, so it
// stays where it is, like a record whose day has not come. A postponed deletion is kept in the
// same way; its new date is given at the end of the call, and the table sorted again.
void ExecuteSchedules(ProgramState& state, ScheduleRunMemory& memory) {
  const std::string today = platform::FormatYmd(state.system.Now());
  ScheduleTable& table = state.RenameGrid;
  // The rows as stored: a sort that SortLater left pending is not needed, since the stable sort
  // of the stored rows gives the order the table stands for.
  const std::vector<ScheduleRecord>& rows = table.RecordsInAnyOrder();

  // Nothing due: the table only has to stand for its sorted order. The sort is left to the first
  // use of the order (the next call with due records, the planned operations window, the save),
  // so that a run that plans records after every task sorts once.
  // Nothing due but what this run could not carry out or refused: the same.
  std::optional<std::string> earliest = table.EarliestDate();
  if (!earliest || *earliest > today || memory.NothingNewDue(table, today)) {
    table.SortLater();
    return;
  }

  const bool sorted =
      table.IsMarkedSorted() || std::is_sorted(rows.begin(), rows.end(), ScheduleKeyLess);
  // A refused record never falls due, nor does one kept earlier in the run: each is passed over
  // like one whose day has not come.
  std::vector<char> due(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    due[i] =
        IsDue(rows[i].Date, today) && !ScheduleRecordFault(rows[i]) && !memory.IsStuck(rows[i]);
  }

  // A copy of the rows, and order holding them in sorted order; the table itself stays as it is
  // until the end. (Copying in one sweep and moving into place is cheaper than copying in sorted
  // order.)
  std::vector<ScheduleRecord> copy = rows;
  std::vector<uint32_t> order(rows.size());
  if (sorted) {
    std::iota(order.begin(), order.end(), 0u);
  } else {
    order = ScheduleSortOrder(rows, rows.size());
  }
  auto at = [&](size_t position) -> ScheduleRecord& { return copy[order[position]]; };
  size_t last_block = order.size() - 1;
  while (last_block > 0 && CompareScheduleKeys(at(last_block - 1), at(order.size() - 1)) == 0) {
    --last_block;
  }
  std::vector<bool> handled(last_block, false);
  std::deque<size_t> ring;  // L as it stands, as positions in order
  for (size_t i = last_block; i < order.size(); ++i) ring.push_back(i);
  auto turn_ring = [&ring] {
    ring.push_front(ring.back());
    ring.pop_back();
  };
  // The table as the sort before the next row would leave it.
  auto left_over = [&] {
    std::vector<ScheduleRecord> left;
    left.reserve(order.size());
    for (size_t i = 0; i < last_block; ++i) {
      if (!handled[i]) left.push_back(std::move(at(i)));
    }
    for (size_t i : ring) left.push_back(std::move(at(i)));
    return left;
  };

  RootDisks disks(state);
  // Postponed deletions: the rows (in copy) and their new dates.
  std::vector<std::pair<uint32_t, std::string>> postponed;
  // Carries out the row of that position; false when it is kept.
  auto carry_out = [&](size_t position) {
    std::string postponed_to;
    const Carried carried = CarryOut(state, at(position), today, disks, postponed_to);
    if (carried == Carried::kDone) return true;
    due[order[position]] = false;
    if (carried == Carried::kKept) memory.Stick(at(position));
    if (carried == Carried::kPostponed) postponed.emplace_back(order[position], postponed_to);
    return false;
  };
  auto finish = [&] {
    for (auto& [row, date] : postponed) copy[row].Date = std::move(date);
    table.Assign(left_over());
    if (postponed.empty()) {
      table.MarkSorted();
    } else {
      SortSchedules(table);
    }
  };

  try {
    for (size_t i = 0; i < last_block; ++i) {
      if (!due[order[i]] || !carry_out(i)) continue;
      handled[i] = true;
      turn_ring();
    }
    // In L the first row still due is handled, and the last row takes its place.
    for (size_t k = 0;;) {
      while (k < ring.size() && !due[order[ring[k]]]) ++k;
      if (k == ring.size()) break;
      if (!carry_out(ring[k])) continue;
      ring[k] = ring.back();
      ring.pop_back();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  memory.Remember(table, today);
}

void SortSchedules(ScheduleTable& table) { table.Sort(); }

void RemoveScheduleRecord(ScheduleTable& table, int row) { table.RemoveByLast(row); }

}  // namespace rezerv
