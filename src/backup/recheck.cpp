/*
 * Picks the older copies that are due, has the archiver test them one by one until the time budget
 * is spent, and acts on each exit code. Candidates walks the task grid, fills the per-root index
 * cache and records the file names found. RecheckOldCopies then runs the tests, and each result
 * changes only the cached index of its root. A damaged copy goes through SetCopyAside, which
 * renames it before touching the index and the planned operations. The indexes reach the disk in
 * WriteChanged at the end, so it has to run after the loop.
 */
#include "backup/recheck.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "backup/archiver.h"
#include "backup/copy_finder.h"
#include "backup/damaged_archive.h"
#include "backup/recheck_index.h"
#include "backup/restore_commands.h"
#include "core/path_part.h"
#include "core/task_view.h"
#include "platform/child_locale.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/text_codec.h"

namespace rezerv {

namespace {

// The archiver's exit codes of a test that found the archive damaged: 1 (errors in the data, or
// no archive at all), 2 (a fatal error), 3 (a checksum error).
bool IsDamageCode(int code) { return code >= 1 && code <= 3; }
// The exit code of a test with a password that does not open the archive.
constexpr int kWrongPasswordCode = 11;

// Days since 1970-01-01, so that two dates can be subtracted across months and years: 20240331
// minus 20240301 gives 30.
int64_t DayNumber(int y, int m, int d) {
  using namespace std::chrono;
  const sys_days day = year{y} / m / d;
  return day.time_since_epoch().count();
}

// No time zone is applied, because only the difference of two readings is used. The day is part of
// the sum, so a run from 23:58 to 00:03 measures 300 seconds.
int64_t SecondsSinceEpoch(const platform::DateTime& t) {
  return DayNumber(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// The day number of a "yyyymmdd" text (eight digits, as the index and the copy names hold).
int64_t DayNumber(std::string_view yyyymmdd) {
  // Reads count digits starting at from: for "20240301", number(4, 2) gives 3. The characters are
  // not checked, so the caller must pass eight digits.
  auto number = [&](size_t from, size_t count) {
    int value = 0;
    for (char c : yyyymmdd.substr(from, count)) value = value * 10 + (c - '0');
    return value;
  };
  return DayNumber(number(0, 4), number(4, 2), number(6, 2));
}

// One copy with everything its test needs, so the test loop does not go back to the task grid.
struct Candidate {
  std::string task;
  std::string password;
  std::string root;       // the root the copy lies under, where its index lives
  std::string file_name;  // "yyyymmdd_<task>.rar"
  FoundCopy copy;
  std::string last_test;  // "yyyymmdd", empty for never
};

// The indexes of the roots met so far, read once each; changed ones are written at the end.
class Indexes {
 public:
  explicit Indexes(ProgramState& state) : state_(state) {}

  // The index of root; an unreadable one counts as empty and is never written over.
  RecheckIndex& Of(const std::string& root) {
    auto it = indexes_.find(root);
    if (it != indexes_.end()) return it->second.index;
    Entry entry;
    // On a failed read the entry is still stored, empty and with readable false, so the error is
    // logged once per root and WriteChanged leaves the file alone.
    try {
      entry.index = ReadRecheckIndex(state_.system, root);
      entry.readable = true;
    } catch (const Error& error) {
      state_.WriteLog(1, std::string("ОШИБКА! ") + error.what());
    }
    // The returned reference stays valid while other roots are added, since a std::map does not
    // move its elements.
    return indexes_.emplace(root, std::move(entry)).first->second.index;
  }

  // Of must have been called for root before; at() throws for a root not met yet.
  void Changed(const std::string& root) { indexes_.at(root).changed = true; }

  // Writes every changed index, first dropping the test dates of copies no longer found under
  // its root (present: the file names found there). False when one could not be written or read.
  bool WriteChanged(const std::map<std::string, std::set<std::string>>& present) {
    bool ok = true;
    for (auto& [root, entry] : indexes_) {
      if (!entry.readable) {
        ok = false;
        continue;
      }
      const auto found = present.find(root);
      const size_t before = entry.index.tested.size();
      // Only the test dates are pruned; the damaged names stay, since present lists found copies
      // and a file set aside is not one.
      std::erase_if(entry.index.tested, [&](const auto& item) {
        return found == present.end() || !found->second.contains(item.first);
      });
      // A root whose index gained nothing and lost nothing is not rewritten.
      if (!entry.changed && entry.index.tested.size() == before) continue;
      try {
        // A failed write is logged and the loop goes on, so the other roots still keep their
        // dates.
        WriteRecheckIndex(state_.system, root, entry.index);
      } catch (const Error& error) {
        state_.WriteLog(1,
                        "ОШИБКА! Даты проверки копий не сохранены: " + std::string(error.what()));
        ok = false;
      }
    }
    return ok;
  }

 private:
  struct Entry {
    RecheckIndex index;
    bool readable = false;
    bool changed = false;
  };
  ProgramState& state_;
  std::map<std::string, Entry> indexes_;
};

// The copies to re-test, in their order (see the header).
std::vector<Candidate> Candidates(ProgramState& state, Indexes& indexes, std::string_view today,
                                  std::map<std::string, std::set<std::string>>& present) {
  std::vector<Candidate> all;
  std::set<std::string> seen;
  for (int row = 0; row < state.TaskGrid.RowCount(); ++row) {
    const TaskView task(state.TaskGrid, row);
    const std::string& name = task.Name();
    // When two rows carry the same task name the first one counts, with its password, so no copy
    // is listed twice.
    if (name.empty() || PathPartFault(name) || !seen.insert(name).second) continue;
    for (FoundCopy& copy :
         FindCopies(state.system, state.settings, state.context.ProgramDir, name)) {
      // The braced list is evaluated from left to right, so the root and the file name are taken
      // from copy before it is moved away.
      Candidate c{name,
                  task.Password(),
                  RootOfCopy(state.settings, copy, name),
                  copy.path.substr(platform::FolderOf(copy.path).size()),
                  std::move(copy),
                  {}};
      // Recorded before any copy is passed over: one made today or tested lately must count as
      // found, or WriteChanged would drop its date.
      present[c.root].insert(c.file_name);
      const RecheckIndex& index = indexes.Of(c.root);
      const auto entry = index.tested.find(c.file_name);
      c.last_test = entry != index.tested.end()     ? entry->second
                    : state.settings.VerifyArchives ? c.copy.date_stamp
                                                    : std::string();
      // Due from day 30 on: a copy tested on 20240301 is still recent on 20240330 (29 days) and no
      // longer on 20240331.
      const bool recent =
          !c.last_test.empty() && DayNumber(today) - DayNumber(c.last_test) < kRetestIntervalDays;
      // Stamps of the form yyyymmdd compare as text in date order, so a copy dated later than
      // today is passed over too.
      if (c.copy.date_stamp >= today || recent || IsSealedPassword(c.password)) continue;
      all.push_back(std::move(c));
    }
  }
  // An empty last_test sorts before any date, which puts the copies never tested first. The path
  // settles the remaining ties, so the order is the same on each run.
  std::sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.last_test, a.copy.date_stamp, a.copy.path) <
           std::tie(b.last_test, b.copy.date_stamp, b.copy.path);
  });
  return all;
}

// Drops the planned moves and deletion of the copy named file_name, logging how many.
void DropPlannedOperations(ProgramState& state, const std::string& file_name) {
  std::vector<ScheduleRecord> kept;
  size_t dropped = 0;
  // Matching goes by file name alone, whichever folders the record names. Records with an empty
  // DirFrom are left out uncounted, and when nothing matches the grid is not touched at all.
  for (const ScheduleRecord& record : state.RenameGrid.Records()) {
    if (record.FileName == file_name) {
      ++dropped;
    } else if (!record.DirFrom.empty()) {
      kept.push_back(record);
    }
  }
  if (dropped == 0) return;
  state.RenameGrid.Assign(std::move(kept));
  state.WriteLog(1, "  Плановые операции с поврежденной копией " + file_name +
                        " отменены: " + std::to_string(dropped));
}

// The archiver's messages, for the error line: " [message; message]", or nothing.
std::string Messages(const ArchiverOutcome& outcome) {
  std::string text;
  for (const std::string& line : outcome.errors) text += (text.empty() ? "" : "; ") + line;
  return text.empty() ? text : " [" + text + "]";
}

// The text is converted to KOI8-R, and characters without a place there are lost. The caller's
// what begins with its own space.
void AddPagerLine(ProgramState& state, const Candidate& c, std::string_view what) {
  state.PagerMemo.push_back(platform::EncodeKoi8rLossy("ОШИБКА! Задача:" + c.task + " копия " +
                                                       c.file_name + std::string(what)));
}

// Sets the damaged copy aside and reports it.
void SetCopyAside(ProgramState& state, Indexes& indexes, const Candidate& c,
                  const ArchiverOutcome& outcome) {
  // outcome.end must hold a value here; the caller comes this way only after a normal exit with a
  // damage code.
  const std::string why = "проверка завершилась с кодом " + std::to_string(outcome.end->code);
  const std::string aside_name = DamagedArchiveName(c.copy.date_stamp, c.task);
  const std::string aside = platform::FolderOf(c.copy.path) + aside_name;
  const platform::Status renamed = state.system.RenameFile(c.copy.path, aside);
  // The index and the planned operations follow the rename. If it fails, the old entry stays and
  // the copy remains due for the next run.
  if (renamed) {
    RecheckIndex& index = indexes.Of(c.root);
    index.tested.erase(c.file_name);
    // This entry is what makes KeptDamagedCopies::Holds answer true for the file later.
    index.damaged.insert(aside_name);
    indexes.Changed(c.root);
    state.WriteLog(1, "ОШИБКА! Копия " + c.copy.path + " повреждена: " + why + Messages(outcome) +
                          "! Переименована в " + aside + " и копией не считается!");
    DropPlannedOperations(state, c.file_name);
  } else {
    state.WriteLog(1, "ОШИБКА! Копия " + c.copy.path + " повреждена: " + why + Messages(outcome) +
                          "! Переименовать ее в " + aside + " не удалось: " + renamed.reason() +
                          "!");
  }
  AddPagerLine(state, c, " ПОВРЕЖДЕНА!");
}

}  // namespace

bool RecheckOldCopies(ProgramState& state) {
  const int32_t minutes = state.settings.RecheckMinutes;
  if (minutes <= 0) return true;
  platform::System& system = state.system;
  // Taken before the copies are listed, so the time spent searching counts against the budget.
  const int64_t start = SecondsSinceEpoch(system.Now());
  // Fixed once, so a run that passes midnight dates all its tests with the day it began.
  const std::string today = platform::FormatYmd(system.Now());
  Indexes indexes(state);
  std::map<std::string, std::set<std::string>> present;
  const std::vector<Candidate> candidates = Candidates(state, indexes, today, present);
  // Even with nothing to test, entries of vanished copies are dropped and an unreadable index
  // makes the result false.
  if (candidates.empty()) return indexes.WriteChanged(present);

  state.WriteLog(0,
                 "Повторная проверка старых копий (не более " + std::to_string(minutes) + " мин.)");
  const std::string archiver = state.context.ProgramDir + std::string(platform::kArchiverName);
  const std::string error_log = state.context.ProgramDir + ".rezerv-recheck.rarlog";
  const std::vector<platform::EnvironmentVariable> environment =
      platform::Utf8LocaleForChild(system);
  bool ok = true;
  size_t tested = 0;
  for (const Candidate& c : candidates) {
    // Checked before a test, never during one. With 10 minutes and tests of 4, tests start at 0,
    // 240 and 480 seconds, and at 720 the loop ends.
    if (SecondsSinceEpoch(system.Now()) - start >= int64_t{minutes} * 60) break;
    ++tested;
    std::vector<std::string> args = TestArguments(c.copy.path, c.password, error_log);
    // The archive path is the last argument, so the switch goes in just before it.
    if (!state.settings.RAR_ShowMessage) args.insert(args.end() - 1, "-inul");
    const std::string input = PasswordInput(c.password);
    // Empty when nothing has to be passed on standard input; the plain run is used then.
    const platform::ProcessRun run =
        input.empty() ? system.RunProcess(archiver, args, environment)
                      : system.RunProcessWithInput(archiver, args, environment, input);
    ArchiverOutcome outcome;
    outcome.end = run.end;
    try {
      outcome.errors = ErrorLogLines(system.ReadFile(error_log).value_or(""));
    } catch (const Error&) {
      // The messages only add to the line; the exit code decides.
    }
    // Removed after each test, so that one copy's messages are not reported for the next.
    system.DeleteFile(error_log);
    const std::optional<platform::ProcessEnd>& end = outcome.end;
    // For a process ended by a signal, code is the signal number, so signaled is checked first:
    // signal 2 would otherwise read as damage code 2.
    if (end && !end->signaled && end->code == 0) {
      indexes.Of(c.root).tested[c.file_name] = today;
      indexes.Changed(c.root);
      state.WriteLog(0, "  Копия проверена, ошибок нет: " + c.copy.path);
    } else if (end && !end->signaled && end->code == kWrongPasswordCode) {
      indexes.Of(c.root).tested[c.file_name] = today;
      indexes.Changed(c.root);
      state.WriteLog(1, "ВНИМАНИЕ! Копию " + c.copy.path + " не удалось проверить: пароль задачи " +
                            c.task + " к ней не подходит.");
    } else if (end && !end->signaled && IsDamageCode(end->code)) {
      SetCopyAside(state, indexes, c, outcome);
      ok = false;
    } else {
      const std::string why =
          !end ? "архиватор не запущен: " + run.status.reason()
          : end->signaled
              ? "проверка прервана сигналом " + std::to_string(end->code)
              : "проверка завершилась с кодом " + std::to_string(end->code) + Messages(outcome);
      state.WriteLog(1, "ОШИБКА! Копию " + c.copy.path + " не удалось проверить: " + why + "!");
      AddPagerLine(state, c, " НЕ ПРОВЕРЕНА!");
      ok = false;
      // Another exit code, such as 7, concerns this copy alone and the loop goes on. Its entry is
      // not dated, so it keeps its place in the order for the next run.
      if (!end || end->signaled) break;
    }
  }
  if (tested < candidates.size()) {
    state.WriteLog(0,
                   "Повторная проверка копий остановлена: отведенное время истекло, ждут "
                   "проверки копий: " +
                       std::to_string(candidates.size() - tested));
  }
  // WriteChanged stands first because && would skip it when ok is already false, and the dates of
  // the tests that passed would be lost.
  return indexes.WriteChanged(present) && ok;
}

}  // namespace rezerv
