#include "backup/schedule_executor.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/text_codec.h"

namespace rezerv {

namespace {

// DirTo as the sort sees it: deletions ("0") after every move.
std::string_view SortDirTo(const ScheduleRecord& r) {
  if (r.DirTo.size() == 1 && r.DirTo[0] == '0') return "Z";
  return r.DirTo;
}

// Three-way comparison of the sort keys DirTo, DirFrom, Date (byte-wise, a prefix first).
int CompareKeys(const ScheduleRecord& a, const ScheduleRecord& b) {
  if (int c = SortDirTo(a).compare(SortDirTo(b)); c != 0) return c;
  if (int c = a.DirFrom.compare(b.DirFrom); c != 0) return c;
  return a.Date.compare(b.Date);
}

bool KeyLess(const ScheduleRecord& a, const ScheduleRecord& b) { return CompareKeys(a, b) < 0; }

// An eight-digit date on or before today (both "yyyymmdd", so text order is date order).
bool IsDue(const std::string& date, const std::string& today) {
  if (date.size() != 8) return false;
  for (char c : date) {
    if (c < '0' || c > '9') return false;
  }
  return date <= today;
}

std::vector<ScheduleRecord> StablySorted(const std::vector<ScheduleRecord>& rows) {
  std::vector<uint32_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&rows](uint32_t a, uint32_t b) { return KeyLess(rows[a], rows[b]); });
  std::vector<ScheduleRecord> sorted;
  sorted.reserve(rows.size());
  for (uint32_t i : order) sorted.push_back(rows[i]);
  return sorted;
}

// The task's sub-folder: FileName from its 10th character, without the last four (".rar").
std::string TaskFolder(const std::string& file_name) {
  size_t chars = platform::CharCount(file_name);
  if (chars <= 13) return {};
  return std::string(platform::CharSlice(file_name, 10, chars - 13));
}

// Carries out one record and logs the outcome. Throws Error when a move's target folder is
// missing and cannot be created (nothing has been logged for the record then).
void CarryOut(ProgramState& state, const ScheduleRecord& record) {
  platform::System& system = state.system;
  const ProgramSettings& settings = state.settings;
  const std::string task_folder = TaskFolder(record.FileName) + platform::kPathSeparator;
  const std::string tail = CopyFolderText(settings, record.DirFrom) + task_folder + record.FileName;

  // An archive made while the main disk was short of space lies under the reserve root.
  const std::string* root = &settings.BackupPath;
  if (!system.FileExists(*root + tail) && !settings.ReservedPath.empty() &&
      system.FileExists(settings.ReservedPath + tail)) {
    root = &settings.ReservedPath;
  }
  const std::string source = *root + tail;

  if (record.DirTo == "0") {
    state.WriteLog(0, "Выполняем задачу по удалению файла: " + source);
    if (system.DeleteFile(source)) {
      state.WriteLog(0, "Файл " + source + " успешно удален!");
    } else {
      state.WriteLog(1, "ОШИБКА! Не удаление Файла " + source + " НЕ выполнено!!!");
    }
    return;
  }

  const std::string target_folder = *root + CopyFolderText(settings, record.DirTo) + task_folder;
  if (!system.DirectoryExists(target_folder) && !system.CreateDirectory(target_folder)) {
    throw Error("Не могу создать директорию: " + target_folder);
  }
  const std::string target = target_folder + record.FileName;
  state.WriteLog(0, "Выполняем задачу по перемещению файла " + source + " в файл " + target);
  // The copy goes to a temporary name and is renamed into place without replacing; the source
  // is deleted only after that has succeeded.
  if (!system.CopyFileNoReplace(source, target)) {
    state.WriteLog(1,
                   "ОШИБКА! Копирование файла " + source + " в файл " + target + " НЕ выполнено!");
    return;
  }
  state.WriteLog(
      0, "Задачу по перемещению файла " + source + " в файл " + target + " выполнена успешно!");
  if (system.DeleteFile(source)) {
    state.WriteLog(0, "Файл " + source + " удален успешно!");
  } else {
    state.WriteLog(1, "ОШИБКА! Файл " + source + " НЕ удален!");
  }
}

}  // namespace

// Row by row, the table is re-sorted before every row examined and each handled record is
// removed with RemoveByLast. Instead of repeating that, the table is sorted once and the effect
// of each removal is applied to the sorted sequence directly:
//  - After a stable sort the rows of equal keys form contiguous blocks, and the rows of a block
//    are all due or all not (Date is a key). The rows before the first due block are examined
//    and passed over, so the record handled is always the front row of the first due block.
//  - RemoveByLast puts the very last row (of the last block L) in the handled row's place. The
//    next stable sort takes it back into L, ahead of the L rows that followed it: to the front
//    of L when the handled row lay in an earlier block; into the handled row's place, which was
//    L's front, when it lay in L. Every other row keeps its place.
// So the blocks before L lose their due rows front first, in sorted order, each loss turning L
// one step round (its last row to its front); then, when L is due, L gives up its front row and
// its last row takes the front, until it is empty.
void ExecuteSchedules(ProgramState& state) {
  const std::string today = platform::FormatYmd(state.system.Now());
  ScheduleTable& table = state.RenameGrid;
  const std::vector<ScheduleRecord>& rows = table.Records();

  bool sorted = true;
  bool any_due = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (sorted && i > 0 && KeyLess(rows[i], rows[i - 1])) sorted = false;
    if (!any_due && IsDue(rows[i].Date, today)) any_due = true;
  }
  if (!any_due) {
    if (!sorted) SortSchedules(table);
    return;
  }

  std::vector<ScheduleRecord> order = sorted ? rows : StablySorted(rows);
  size_t last_block = order.size() - 1;
  while (last_block > 0 && CompareKeys(order[last_block - 1], order.back()) == 0) --last_block;
  const bool last_block_due = IsDue(order.back().Date, today);
  std::vector<bool> handled(last_block, false);
  std::deque<size_t> ring;  // L as it stands, as indices into order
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
      if (!handled[i]) left.push_back(std::move(order[i]));
    }
    for (size_t i : ring) left.push_back(std::move(order[i]));
    return left;
  };

  try {
    for (size_t i = 0; i < last_block; ++i) {
      if (!IsDue(order[i].Date, today)) continue;
      CarryOut(state, order[i]);
      handled[i] = true;
      turn_ring();
    }
    while (last_block_due && !ring.empty()) {
      CarryOut(state, order[ring.front()]);
      ring.pop_front();
      if (!ring.empty()) turn_ring();
    }
  } catch (...) {
    table.Assign(left_over());
    throw;
  }
  table.Assign(left_over());
}

void SortSchedules(ScheduleTable& table) {
  if (table.RowCount() <= 1) return;
  const std::vector<ScheduleRecord>& rows = table.Records();
  if (std::is_sorted(rows.begin(), rows.end(), KeyLess)) return;
  table.Assign(StablySorted(rows));
}

void RemoveScheduleRecord(ScheduleTable& table, int row) { table.RemoveByLast(row); }

}  // namespace rezerv
