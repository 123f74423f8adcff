#include "config/config_merge.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "config/config_file.h"

namespace rezerv {

namespace {

// The [Settings] keys that are merged: all but the two counts, which follow the tables.
std::vector<std::string_view> MergedSettingKeys() {
  std::vector<std::string_view> keys = SettingKeys();
  std::erase_if(keys, [](std::string_view key) {
    return key == "NumberOfTasks" || key == "NumberOfSchedules";
  });
  return keys;
}

bool SameSettings(const ProgramSettings& a, const ProgramSettings& b) {
  for (std::string_view key : MergedSettingKeys()) {
    if (SettingText(a, key) != SettingText(b, key)) return false;
  }
  return true;
}

// Read "5", disk "7", window "5" gives "7", because the window left the key alone; with window "6"
// the result is "6", whatever the disk holds. Starting from a copy of window means the two
// unmerged counts come from there.
ProgramSettings MergeSettings(const ProgramSettings& read, const ProgramSettings& disk,
                              const ProgramSettings& window) {
  ProgramSettings merged = window;
  for (std::string_view key : MergedSettingKeys()) {
    if (SettingText(window, key) == SettingText(read, key)) {
      SetSettingText(merged, key, SettingText(disk, key));
    }
  }
  return merged;
}

// A "dd.mm.yyyy" date as yyyymmdd; std::nullopt for any other text.
std::optional<int> DayNumber(const std::string& text) {
  if (text.size() != 10 || text[2] != '.' || text[5] != '.') return std::nullopt;
  int value = 0;
  // Taking the year digits first, then month, then day makes integer order equal date order:
  // "05.03.2024" becomes 20240305, which is greater than 20240228.
  for (int i : {6, 7, 8, 9, 3, 4, 0, 1}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// The later of two last-run dates; when neither is a date, fallback.
std::string LaterDate(const std::string& window, const std::string& disk,
                      const std::string& fallback) {
  const std::optional<int> w = DayNumber(window), d = DayNumber(disk);
  // Equal dates keep the window's text.
  if (w && d) return *d > *w ? disk : window;
  if (w) return window;
  if (d) return disk;
  return fallback;
}

// The rows of a table that are tasks: none for the empty table.
int TaskCount(const StringTable& tasks) { return tasks.IsEmpty() ? 0 : tasks.RowCount(); }

// For each task row of read, the row of disk that is the same task, or -1; and whether each row
// of disk was matched.
struct TaskMatch {
  std::vector<int> disk_row_of_read;
  std::vector<bool> disk_row_matched;
};

// Pairs the rows of read and disk not yet matched whose keys are equal (the n-th of a repeated
// key the n-th); an empty key pairs nothing.
void MatchBy(const StringTable& read, const StringTable& disk,
             const std::function<std::string(const StringTable&, int)>& key, TaskMatch& match) {
  std::map<std::string, std::vector<int>> disk_rows;  // key -> unmatched rows, the first last
  for (int row = TaskCount(disk) - 1; row >= 0; --row) {
    if (match.disk_row_matched[static_cast<size_t>(row)]) continue;
    std::string k = key(disk, row);
    if (!k.empty()) disk_rows[std::move(k)].push_back(row);
  }
  for (int row = 0; row < TaskCount(read); ++row) {
    int& found = match.disk_row_of_read[static_cast<size_t>(row)];
    if (found >= 0) continue;
    const std::string k = key(read, row);
    if (k.empty()) continue;
    const auto rows = disk_rows.find(k);
    if (rows == disk_rows.end() || rows->second.empty()) continue;
    found = rows->second.back();
    rows->second.pop_back();
    match.disk_row_matched[static_cast<size_t>(found)] = true;
  }
}

// A task is known by its name and its source folders: the rows that agree in both are one task;
// then a row renamed (by a hand edit, another window) is found by its source folders, and one
// whose folders changed by its name. A task that changed both is another task.
TaskMatch MatchTasks(const StringTable& read, const StringTable& disk) {
  TaskMatch match;
  match.disk_row_of_read.assign(static_cast<size_t>(TaskCount(read)), -1);
  match.disk_row_matched.assign(static_cast<size_t>(TaskCount(disk)), false);
  MatchBy(
      read, disk,
      [](const StringTable& t, int row) {
        return t.Cell(kTaskName, row) + '\0' + t.Cell(kDirectory, row);
      },
      match);
  MatchBy(
      read, disk, [](const StringTable& t, int row) { return t.Cell(kDirectory, row); }, match);
  MatchBy(
      read, disk, [](const StringTable& t, int row) { return '\0' + t.Cell(kTaskName, row); },
      match);
  return match;
}

StringTable MergeTasks(const StringTable& read, const StringTable& disk,
                       const StringTable& window) {
  const TaskMatch match = MatchTasks(read, disk);
  std::unordered_map<uint64_t, int> read_row_of_id;
  for (int row = 0; row < TaskCount(read); ++row) read_row_of_id[read.RowId(row)] = row;

  StringTable merged = window;  // the window's rows, order and identities
  for (int row = 0; row < TaskCount(window); ++row) {
    const auto found = read_row_of_id.find(window.RowId(row));
    if (found == read_row_of_id.end()) continue;  // added in the window
    const int disk_row = match.disk_row_of_read[static_cast<size_t>(found->second)];
    if (disk_row < 0) continue;  // the file has it no more
    const std::vector<std::string>& was = read.Row(found->second);
    const std::vector<std::string>& now = disk.Row(disk_row);
    std::vector<std::string> cells = window.Row(row);
    for (int column = 0; column < kTaskColumnCount; ++column) {
      const std::string own = cells[column];
      const std::string& per_field = own == was[column] ? now[column] : own;
      cells[column] = column == kTaskLastRun ? LaterDate(own, now[column], per_field) : per_field;
    }
    merged.SetRow(row, std::move(cells));
  }
  for (int row = 0; row < TaskCount(disk); ++row) {
    if (match.disk_row_matched[static_cast<size_t>(row)]) continue;
    merged.AddRow(disk.Row(row));  // gained by the file
  }
  return merged;
}

struct RecordHash {
  size_t operator()(const ScheduleRecord& r) const {
    std::hash<std::string> h;
    return h(r.DirFrom) ^ (h(r.DirTo) << 1) ^ (h(r.FileName) << 2) ^ (h(r.Date) << 3) ^
           std::hash<uint64_t>()(r.Disk);
  }
};
using RecordCounts = std::unordered_map<ScheduleRecord, int, RecordHash>;

RecordCounts Count(const std::vector<ScheduleRecord>& records) {
  RecordCounts counts;
  for (const ScheduleRecord& record : records) ++counts[record];
  return counts;
}

// A schedule has no identity, so an edited one counts as one record removed and another added.
// Unlike a task, a record that was read and is gone from disk stays out even if the window still
// has it. The result lists disk records first, then the window's additions, each distinct record
// once.
std::vector<ScheduleRecord> MergeSchedules(const std::vector<ScheduleRecord>& read,
                                           const std::vector<ScheduleRecord>& disk,
                                           const std::vector<ScheduleRecord>& window) {
  const RecordCounts read_counts = Count(read);
  RecordCounts removed = read_counts;  // read minus window
  for (const ScheduleRecord& record : window) {
    auto it = removed.find(record);
    if (it != removed.end() && it->second > 0) --it->second;
  }
  std::vector<ScheduleRecord> merged;
  RecordCounts kept;
  for (const ScheduleRecord& record : disk) {
    // With A twice in read and disk but once in window, removed holds 1 for A: the first A on disk
    // is skipped and the second is kept.
    int& remove = removed[record];
    if (remove > 0) {
      --remove;
      continue;
    }
    if (kept[record]++ == 0) merged.push_back(record);
  }
  RecordCounts unread = read_counts;  // window minus read: the added records
  for (const ScheduleRecord& record : window) {
    int& left = unread[record];
    if (left > 0) {
      --left;
      continue;
    }
    // kept is shared with the disk loop, so a record added on both sides appears once.
    if (kept[record]++ == 0) merged.push_back(record);
  }
  return merged;
}

}  // namespace

ConfigurationContent ContentOf(const ProgramState& state) {
  ConfigurationContent content;
  content.settings = state.settings;
  content.tasks = state.TaskGrid;
  if (!state.RenameGrid.IsEmpty()) content.schedules = state.RenameGrid.Records();
  return content;
}

void AssignContent(ProgramState& state, ConfigurationContent content) {
  state.settings = std::move(content.settings);
  state.TaskGrid = std::move(content.tasks);
  // Both counts are derived from the new content: CountTasks needs TaskGrid already assigned, and
  // the schedule count must be taken before the records are moved away below.
  state.settings.NumberOfTasks = state.CountTasks();
  state.settings.NumberOfSchedules = static_cast<int32_t>(content.schedules.size());
  state.RenameGrid.Assign(std::move(content.schedules));
}

// Schedules are compared as counted sets: their order doesn't matter, but the number of repeats
// does.
bool SameContent(const ConfigurationContent& a, const ConfigurationContent& b) {
  return SameSettings(a.settings, b.settings) && a.tasks.SameCells(b.tasks) &&
         Count(a.schedules) == Count(b.schedules);
}

// The two counts in the merged settings are still the window's; AssignContent sets them to fit the
// merged tables.
ConfigurationContent MergeConfiguration(const ConfigurationContent& read,
                                        const ConfigurationContent& disk,
                                        const ConfigurationContent& window) {
  ConfigurationContent merged;
  merged.settings = MergeSettings(read.settings, disk.settings, window.settings);
  merged.tasks = MergeTasks(read.tasks, disk.tasks, window.tasks);
  merged.schedules = MergeSchedules(read.schedules, disk.schedules, window.schedules);
  return merged;
}

}  // namespace rezerv
