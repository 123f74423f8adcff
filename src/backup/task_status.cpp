/*
 * Works out the age, the missed days and the space need of each backup task and presents them as
 * text, JSON, pager lines or an exit code. CollectStatus finds the copies of each switched-on
 * task, has StatusOfTask do the arithmetic, then adds the disk that holds the newest copy: from
 * the root itself when the copy was found there, otherwise from the rename records in a second
 * pass. The output functions only read the finished report. Dates are kept as "yyyymmdd" texts,
 * whose text order is their date order, and become calendar days only for counting.
 */
#include "backup/task_status.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "backup/archiver.h"
#include "backup/copy_for_date.h"
#include "backup/disk_identity.h"
#include "core/disk_id.h"
#include "core/free_space.h"
#include "platform/error.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"

namespace rezerv {

namespace {

// "1 раз", "2 раза", "5 раз", "21 раз", "22 раза", "12 раз".
std::string TimesText(int n) {
  // The last digit decides, except for 12 to 14 in the last two digits: 22 has ones 2 and tens 22
  // and gives "раза", while 112 has tens 12 and gives "раз".
  const int tens = n % 100, ones = n % 10;
  const bool few = ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
  return std::to_string(n) + (few ? " раза" : " раз");
}

using std::chrono::days;
using std::chrono::sys_days;

// The longest stretch looked at for missed due days: a task not copied for longer is overdue
// anyway, and its count stops there.
constexpr int kLongestLookBack = 3660;

// Days counted on one continuous scale can be subtracted and stepped through across the ends of
// months and years.
sys_days DayOf(const platform::DateTime& t) {
  return sys_days{std::chrono::year{t.year} / t.month / t.day};
}

// "yyyymmdd" as a day; std::nullopt for a text that is no calendar date.
std::optional<sys_days> DayOfStamp(std::string_view ymd) {
  if (ymd.size() != 8 || ymd.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  // Eight digits are at most 99999999, which fits an int, so std::stoi cannot overflow. 20240304
  // splits into 2024, 202403 % 100 = 3 and 4.
  const int value = std::stoi(std::string(ymd));
  const std::chrono::year_month_day date{std::chrono::year{value / 10000},
                                         std::chrono::month(value / 100 % 100),
                                         std::chrono::day(value % 100)};
  // Catches digits that form no date, such as 20240230 or month 00.
  if (!date.ok()) return std::nullopt;
  return sys_days{date};
}

// ISO numbering, Monday 1 to Sunday 7, the same range that DueDaysPerWeek passes to RunsOn.
int WeekdayOf(sys_days day) { return static_cast<int>(std::chrono::weekday{day}.iso_encoding()); }

int DueDaysPerWeek(const TaskView& task) {
  int due = 0;
  for (int weekday = 1; weekday <= 7; ++weekday) due += task.RunsOn(weekday) ? 1 : 0;
  return due;
}

// Pads a UTF-8 text with blanks to width characters; a longer one gets one blank.
std::string Padded(const std::string& text, size_t width) {
  // Counts characters, not bytes: a Cyrillic letter takes two bytes in UTF-8, and counting bytes
  // would shift the columns.
  const size_t count = platform::CharCount(text);
  return count >= width ? text + " " : text + std::string(width - count, ' ');
}

// Quotes a text for JSON. Bytes from 0x80 up pass unchanged, so UTF-8 stays UTF-8; the cast to
// unsigned char keeps them from looking like control characters where char is signed.
std::string JsonText(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// "yyyymmdd" as "yyyy-mm-dd" in quotes, or null.
std::string JsonDate(const std::string& ymd) {
  // Any other text must have the eight digits, as the pieces are cut at fixed positions: 20240304
  // becomes "2024-03-04".
  if (ymd.empty()) return "null";
  return JsonText(ymd.substr(0, 4) + "-" + ymd.substr(4, 2) + "-" + ymd.substr(6, 2));
}

template <typename T>
std::string JsonNumber(const std::optional<T>& value) {
  return value ? std::to_string(*value) : "null";
}

}  // namespace

int KeptCopies(const TaskView& task) {
  const int due = DueDaysPerWeek(task);
  // 64 bits, so that the product with the due days cannot overflow for a large count. A negative
  // count is taken as 0.
  const int64_t daily = std::max(task.DailyCount(), 0);
  const int32_t weekly = task.WeeklyCount();
  const int32_t monthly = task.MonthlyCount();
  const int32_t yearly = task.YearlyCount();
  // The due days among the Daily days a copy stays in its first folder, rounded up.
  int kept = std::max(1, static_cast<int>((daily * due + 6) / 7));
  // Each longer-lived kind depends on the one before it: with Daily below 7, the weekly, monthly
  // and yearly counts add nothing, whatever their values.
  const bool weekly_made = daily >= 7 && due > 0;
  if (weekly_made) kept += std::max(weekly, 0);
  const bool monthly_made = weekly_made && task.MonthlyCopyWeek() != MonthlyWeek::kNeither;
  if (monthly_made) kept += std::max(monthly, 0);
  if (monthly_made && yearly > 0) kept += 1;
  return kept;
}

TaskStatus StatusOfTask(const TaskView& task, const std::vector<FoundCopy>& copies,
                        const platform::DateTime& today, bool today_counts) {
  TaskStatus status;
  status.name = task.Name();
  const sys_days day = DayOf(today);
  // Relies on the copies being sorted newest first. The size stays that of the newest copy found
  // on disk, even when the last run below turns out to be later.
  if (!copies.empty()) {
    status.newest_copy = copies.front().date_stamp;
    status.newest_size = copies.front().size;
  }
  // TaskLastRun ("dd.mm.yyyy") as "yyyymmdd"; empty for any other text.
  const std::string last_run =
      DateStampOfTyped(platform::Trim(task.Cell(kTaskLastRun))).value_or(std::string());
  // Comparing the texts is enough, as both have the form "yyyymmdd"; an empty one is smaller than
  // any date, so an unreadable last run changes nothing.
  if (last_run > status.newest_copy) status.newest_copy = last_run;

  if (std::optional<sys_days> newest = DayOfStamp(status.newest_copy)) {
    status.age_days = static_cast<int>((day - *newest).count());
    // A copy of Monday 4 March seen on Thursday 7 March has the days 5 and 6 to answer for, and
    // the 7th as well when today counts. A daily task has then missed 2 or 3 days.
    const sys_days last = today_counts ? day : day - days{1};
    // When the newest copy is from today or later, first lies after last and the loop does not
    // run, so nothing is missed.
    const sys_days first = std::max(*newest + days{1}, last - days{kLongestLookBack});
    for (sys_days d = first; d <= last; d += days{1}) {
      if (task.RunsOn(WeekdayOf(d))) ++status.missed_days;
    }
  } else {
    // Also reached when the stamp is no calendar date. A task with no ticked weekday is never due,
    // so having no copy does not make it overdue.
    status.never_copied = DueDaysPerWeek(task) > 0;
  }

  // Both values are set together or not at all, because KeptCopies throws before the first
  // assignment. StatusLines relies on this when it reads space_need after testing only
  // kept_copies.
  try {
    status.kept_copies = KeptCopies(task);
    status.space_need = static_cast<uint64_t>(*status.kept_copies) * status.newest_size;
  } catch (const Error&) {
    // A count that is no whole number: the run refuses the task and says so; no need is known.
  }
  // Begins with tomorrow, so each weekday comes up exactly once. Today is left out whatever
  // today_counts says.
  for (int ahead = 1; ahead <= 7; ++ahead) {
    if (task.RunsOn(WeekdayOf(day + days{ahead}))) status.next_week_need += status.newest_size;
  }
  return status;
}

StatusReport CollectStatus(ProgramState& state, const platform::DateTime& today,
                           bool today_counts) {
  StatusReport report;
  report.today = platform::FormatYmd(today);
  report.root = state.settings.BackupPath;
  report.free_bytes = MeasureDisk(state, state.settings.BackupPath).free_bytes;
  const StringTable& tasks = state.TaskGrid;
  if (tasks.IsEmpty()) return report;
  std::map<std::string, std::optional<DiskIdentity>> root_disks;  // by root setting
  // The tasks whose newest copy lies on a disk away, by that copy's file name.
  std::unordered_map<std::string, TaskStatus*> away;
  // Needed for more than speed: away keeps pointers into this vector, and growing it would leave
  // them dangling. There is at most one task per row, so the space is never exceeded.
  report.tasks.reserve(tasks.RowCount());
  for (int row = 0; row < tasks.RowCount(); ++row) {
    const TaskView task(tasks, row);
    if (task.IsSwitchedOff()) continue;
    const std::vector<FoundCopy> copies =
        FindCopies(state.system, state.settings, state.context.ProgramDir, task.Name());
    TaskStatus& status = report.tasks.emplace_back(StatusOfTask(task, copies, today, today_counts));
    report.next_week_need += status.next_week_need;
    if (status.newest_copy.empty()) continue;
    // True when the newest date belongs to a copy found on a connected root. Otherwise the date
    // came from the last run, and that copy's disk has to be looked up in the records.
    if (!copies.empty() && copies.front().date_stamp == status.newest_copy) {
      const std::string& root = copies.front().root_path;
      // unread is true only for the first task on this root. An identity that could not be read is
      // stored as an empty optional and so is not tried again either.
      auto [disk, unread] = root_disks.try_emplace(root);
      if (unread) {
        disk->second =
            ReadDiskIdentity(state.system, platform::UnderFolder(state.context.ProgramDir, root))
                .identity;
      }
      if (disk->second) {
        status.disk_id = disk->second->id;
        status.disk = disk->second->name;
      }
    } else {
      // Builds the file name by which the copy's records are found, for example 20240304_T.rar.
      away.emplace(status.newest_copy + "_" + status.name + ".rar", &status);
    }
  }
  // One pass over the records serves all such tasks, and is skipped when there are none.
  if (!away.empty()) {
    for (const ScheduleRecord& record : state.RenameGrid.RecordsInAnyOrder()) {
      if (record.Disk == 0) continue;
      const auto found = away.find(record.FileName);
      // The first record that carries a disk settles the task; later records for the same file are
      // passed over.
      if (found == away.end() || found->second->disk_id != 0) continue;
      found->second->disk_id = record.Disk;
      found->second->disk = DiskIdText(record.Disk);
    }
  }
  return report;
}

std::vector<std::string> StatusLines(const StatusReport& report) {
  constexpr size_t kName = 20, kDate = 12, kDisk = 18, kAge = 9, kOverdue = 14;
  std::vector<std::string> lines;
  lines.push_back("Состояние задач на " + platform::ShownDate(report.today) + ":");
  lines.push_back(Padded("Задача", kName) + Padded("Копия от", kDate) + Padded("Диск", kDisk) +
                  Padded("Возраст", kAge) + Padded("Просрочено", kOverdue) + "Место копий");
  // An overdue text is chosen in order: no copy at all comes before a number of missed days, which
  // is 0 in that case.
  for (const TaskStatus& task : report.tasks) {
    std::string overdue = "нет";
    if (task.never_copied) {
      overdue = "нет копий";
    } else if (task.missed_days > 0) {
      overdue = TimesText(task.missed_days);
    }
    std::string need = "неизвестно";
    if (task.kept_copies) {
      need = std::to_string(*task.kept_copies) + " x " + SizeText(task.newest_size) + " = " +
             SizeText(*task.space_need);
    }
    lines.push_back(
        Padded(task.name, kName) +
        Padded(task.newest_copy.empty() ? "-" : platform::ShownDate(task.newest_copy), kDate) +
        Padded(task.disk.empty() ? "-" : task.disk, kDisk) +
        Padded(task.age_days ? std::to_string(*task.age_days) + " дн." : "-", kAge) +
        Padded(overdue, kOverdue) + need);
  }
  const std::string free = report.free_bytes ? SizeText(*report.free_bytes) : "неизвестно";
  lines.push_back("Свободно на диске " + report.root + ": " + free +
                  "; копиям следующей недели нужно " + SizeText(report.next_week_need) + ".");
  if (report.ShortOfSpace()) {
    lines.push_back("ВНИМАНИЕ! Свободного места на диске " + report.root + " (" + free +
                    ") не хватит для копий следующей недели (" + SizeText(report.next_week_need) +
                    ")!");
  }
  return lines;
}

std::string StatusJson(const StatusReport& report) {
  std::string json = "{\"date\":" + JsonDate(report.today) + ",\"root\":" + JsonText(report.root) +
                     ",\"free_bytes\":" + JsonNumber(report.free_bytes) +
                     ",\"next_week_bytes\":" + std::to_string(report.next_week_need) +
                     ",\"short_of_space\":" + (report.ShortOfSpace() ? "true" : "false") +
                     ",\"tasks\":[";
  for (size_t i = 0; i < report.tasks.size(); ++i) {
    const TaskStatus& task = report.tasks[i];
    if (i > 0) json += ",";
    // The identity is written as quoted text, not as a number, since many JSON readers cannot hold
    // a 64-bit number exactly.
    json += "{\"name\":" + JsonText(task.name) + ",\"newest_copy\":" + JsonDate(task.newest_copy) +
            ",\"disk\":" + (task.disk.empty() ? std::string("null") : JsonText(task.disk)) +
            ",\"disk_id\":" +
            (task.disk_id == 0 ? std::string("null") : JsonText(DiskIdText(task.disk_id))) +
            ",\"age_days\":" + JsonNumber(task.age_days) +
            ",\"overdue\":" + (task.Overdue() ? "true" : "false") +
            ",\"missed_days\":" + std::to_string(task.missed_days) +
            ",\"newest_size\":" + std::to_string(task.newest_size) +
            ",\"kept_copies\":" + JsonNumber(task.kept_copies) +
            ",\"space_need\":" + JsonNumber(task.space_need) +
            ",\"next_week_bytes\":" + std::to_string(task.next_week_need) + "}";
  }
  return json + "]}\n";
}

std::vector<std::string> OverduePagerLines(const StatusReport& report) {
  std::vector<std::string> lines;
  for (const TaskStatus& task : report.tasks) {
    if (!task.Overdue()) continue;
    // age_days can be read here: an overdue task that has a copy has missed days, and these are
    // counted only where the age was set.
    const std::string how =
        task.never_copied ? std::string("нет копий") : std::to_string(*task.age_days) + " дн.";
    lines.push_back(platform::EncodeKoi8rLossy("ПРОСРОЧЕНО: " + task.name + " " + how));
  }
  return lines;
}

// Takes the worst task, not a sum: three tasks that each missed one day still give 1. Since 2 is
// the highest code it is returned at once, while a 1 has to wait for the remaining tasks.
int StatusExitCode(const StatusReport& report) {
  int code = 0;
  for (const TaskStatus& task : report.tasks) {
    if (task.never_copied || task.missed_days > 1) return 2;
    if (task.missed_days == 1) code = 1;
  }
  return code;
}

}  // namespace rezerv
