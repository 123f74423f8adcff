// The rotation over more than a year: the built program is started under faketime on simulated
// days, once every day in one program folder and once every third day in another, and after
// every run the archive tree and the saved schedule table are compared with a model of the
// rotation rules: a daily task with first-week monthly copies and a yearly month, a periodic
// task with last-week monthly copies, and a daily task that keeps no weekly copy.
//
// The model is written from the rules, not from the program: an archive per due task per run;
// its planned deletion after Daily days; a weekly copy (move after 7 days, deletion after
// 7 * Weekly days) of the archive made on the task's first ticked weekday when Daily >= 7; a
// monthly copy (move one month on, deletion Monthly + 1 months on, a day the month lacks
// becoming its last day) of such a weekly copy made in the first week (day <= 7) or the last
// week (day >= 23) of a month; a yearly copy (move a year on, deletion Yearly years after) of
// such a monthly copy made in the month YearlyMounth + 1. After every task row the records due
// on or before the day are carried out in the order of the sorted table (moves before deletions,
// by target, source and date), each tried once; a move needs its source and refuses an existing
// target; a deletion of a task's newest copy (by the date in its name, no copy of that date in
// another folder) is not carried out but dated the next day. After the new archives each run
// re-tests the older copies not tested for 30 days, and the record of the re-tests in the root
// follows them.

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calendar_support.h"
#include "e2e_fixture.h"
#include "platform/date_time.h"

namespace rezerv::testing {
namespace {

namespace fs = std::filesystem;
using platform::DateTime;

using TaskSpec = CalendarTask;

const std::vector<TaskSpec> kTasks = {
    // Weekly copies on Mondays, moved on the day the daily copy is deleted; monthly copies of
    // the first week kept past the yearly move; yearly copies taken in January.
    {"Ежедневно", {true, true, true, true, true, true, true}, 7, 5, 12, "0", 1, 0},
    // Monday, Thursday and Saturday: the periodic folder; last-week monthly copies, and a
    // yearly month (June) whose moves find the monthly copy already deleted.
    {"Periodic", {true, false, false, true, false, true, false}, 9, 6, 1, "1", 0, 5},
    // No weekly copy at all.
    {"Short", {true, true, true, true, true, true, true}, 2, 16, 12, "0", 70, 0},
};

struct Record {
  int from, to;
  std::string file, date;
  bool operator==(const Record&) const = default;
};

class RotationModel {
 public:
  // One batch run on the given day.
  void Run(const DateTime& today) {
    for (const TaskSpec& task : kTasks) {
      if (task.days[platform::Weekday(today) - 1]) Archive(task, today);
      Execute(platform::FormatYmd(today));
    }
  }

  const std::set<std::string>& Files() const { return files_; }

  std::multiset<std::string> Records() const {
    std::multiset<std::string> texts;
    for (const Record& r : records_) texts.insert(Text(r));
    return texts;
  }

  static std::string Text(const Record& r) {
    return std::to_string(r.from) + " " + std::to_string(r.to) + " " + r.file + " " + r.date;
  }

 private:
  void Archive(const TaskSpec& task, const DateTime& t) {
    const bool every_day =
        std::all_of(task.days.begin(), task.days.end(), [](bool d) { return d; });
    const int folder = every_day ? 1 : 2;
    const std::string file = platform::FormatYmd(t) + "_" + task.name + ".rar";
    files_.insert(Path(folder, file));

    auto in_days = [&](int n) { return platform::FormatYmd(platform::AddDays(t, n)); };
    Add({folder, 0, file, in_days(task.daily)});
    const int first_weekday =
        static_cast<int>(std::find(task.days.begin(), task.days.end(), true) - task.days.begin()) +
        1;
    if (task.daily < 7 || first_weekday != platform::Weekday(t)) return;
    Add({folder, 3, file, in_days(7)});
    Add({3, 0, file, in_days(7 * task.weekly)});
    if (!((task.week == "0" && t.day <= 7) || (task.week == "1" && t.day >= 23))) return;
    Add({3, 4, file, DueDate(t.year, t.month + 1, t.day)});
    Add({4, 0, file, DueDate(t.year, t.month + task.monthly + 1, t.day)});
    if (t.month != task.yearly_month + 1) return;
    Add({4, 5, file, DueDate(t.year + 1, t.month, t.day)});
    Add({5, 0, file, DueDate(t.year + 1 + task.yearly, t.month, t.day)});
  }

  void Add(const Record& record) {
    if (std::find(records_.begin(), records_.end(), record) == records_.end()) {
      records_.push_back(record);
    }
  }

  // Sort, carry out the first due record, put the last record in its place; again until none
  // is due.
  void Execute(const std::string& today) {
    for (;;) {
      std::stable_sort(records_.begin(), records_.end(), [](const Record& a, const Record& b) {
        const int a_to = a.to == 0 ? 99 : a.to;
        const int b_to = b.to == 0 ? 99 : b.to;
        if (a_to != b_to) return a_to < b_to;
        if (a.from != b.from) return a.from < b.from;
        return a.date < b.date;
      });
      auto due = std::find_if(records_.begin(), records_.end(),
                              [&](const Record& r) { return r.date <= today; });
      if (due == records_.end()) return;
      if (!CarryOut(*due, today)) continue;  // postponed: no longer due
      *due = records_.back();
      records_.pop_back();
    }
  }

  // Whether the file at source is the newest copy of its task, with no copy of its date in
  // another folder.
  bool IsNewestCopy(const std::string& source) const {
    if (!files_.count(source)) return false;
    const std::string name = source.substr(source.rfind('/') + 1);
    const std::string task = "/" + name.substr(9, name.size() - 13) + "/";
    for (const std::string& file : files_) {
      if (file == source || file.find(task) == std::string::npos) continue;
      if (file.substr(file.rfind('/') + 1, 8) >= name.substr(0, 8)) return false;
    }
    return true;
  }

  // Returns false for a postponed deletion, which is then dated the day after today.
  bool CarryOut(Record& r, const std::string& today) {
    const std::string source = Path(r.from, r.file);
    if (r.to == 0) {
      if (IsNewestCopy(source)) {
        const DateTime day{std::stoi(today.substr(0, 4)), std::stoi(today.substr(4, 2)),
                           std::stoi(today.substr(6, 2))};
        r.date = platform::FormatYmd(platform::AddDays(day, 1));
        return false;
      }
      files_.erase(source);
      return true;
    }
    const std::string target = Path(r.to, r.file);
    if (files_.count(source) && !files_.count(target)) {
      files_.erase(source);
      files_.insert(target);
    }
    return true;
  }

  static std::string Path(int folder, const std::string& file) {
    const std::string task = file.substr(9, file.size() - 13);
    return kCopyFolders[folder] + task + "/" + file;
  }

  std::vector<Record> records_;
  std::set<std::string> files_;
};

class CalendarTest : public ProgramFolder {
 protected:
  void SetUp() override {
    if (system("command -v faketime >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "faketime is not installed (scripts/bootstrap installs it)";
    }
    InstallArchiver();
    WriteFile(path("data/a.txt"), "a");
    WriteConfig(CalendarConfig(path("backup/"), path("data"), kTasks, 200, 1));
  }

  // The files under the root but the record of the re-tests.
  std::set<std::string> ArchiveTree() const {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(path("backup"))) {
      // The root's disk identity and its record of re-tests are no copies.
      if (!entry.is_directory() && entry.path().filename() != ".rezerv-disk" &&
          entry.path() != path("backup/.rezerv-tested")) {
        files.insert(fs::relative(entry.path(), path("backup")).string());
      }
    }
    return files;
  }

  std::multiset<std::string> SavedRecords() const {
    const std::vector<std::string> config = ConfigLines();
    std::multiset<std::string> records;
    const int count = std::stoi(IniValue(config, "Settings", "NumberOfSchedules"));
    for (int n = 1; n <= count; ++n) {
      const std::string section = "Schedule" + std::to_string(n);
      records.insert(
          IniValue(config, section, "DirFrom") + " " + IniValue(config, section, "DirTo") + " " +
          IniValue(config, section, "FileName") + " " + IniValue(config, section, "Date"));
    }
    return records;
  }

  // The lines of the record of the re-tests, one per copy: "yyyymmdd <file name>".
  std::set<std::string> RetestRecord() const {
    std::set<std::string> lines;
    std::istringstream text(ReadFile(path("backup/.rezerv-tested")));
    for (std::string line; std::getline(text, line);) lines.insert(line);
    return lines;
  }

  // The record after a run on today, from the one before (last test by file name): every copy
  // but the new ones whose last test, or else the day it was made (each new archive is tested),
  // lies 30 days back or more is tested again (the tests of the stand-in archiver take no time
  // against the budget), wherever the rotation moved it; the record keeps no deleted copy.
  static void Retest(std::map<std::string, std::string>& last_test,
                     const std::set<std::string>& files, const DateTime& today) {
    const std::string stamp = platform::FormatYmd(today);
    const auto day = [](const std::string& ymd) {
      return platform::AddDays(
          {std::stoi(ymd.substr(0, 4)), std::stoi(ymd.substr(4, 2)), std::stoi(ymd.substr(6, 2))},
          30);
    };
    std::map<std::string, std::string> kept;
    for (const std::string& file : files) {
      const std::string name = file.substr(file.rfind('/') + 1);
      const auto entry = last_test.find(name);
      const std::string last = entry != last_test.end() ? entry->second : name.substr(0, 8);
      if (name.substr(0, 8) < stamp && platform::FormatYmd(day(last)) <= stamp) {
        kept[name] = stamp;
      } else if (entry != last_test.end()) {
        kept[name] = entry->second;
      }
    }
    last_test = std::move(kept);
  }
  static std::set<std::string> RecordLines(const std::map<std::string, std::string>& last_test) {
    std::set<std::string> lines;
    for (const auto& [name, date] : last_test) lines.insert(date + " " + name);
    return lines;
  }

  // Runs the program on 1 January 2024 (a Monday) and every step days after, 400 days and more,
  // comparing after every run.
  void Follow(int step) {
    RotationModel model;
    const DateTime first{2024, 1, 1, 10, 0, 0};
    std::map<std::string, int> reached;  // the copy folders that ever held a file, and how often
    std::map<std::string, std::string> last_test;  // the model of the record of the re-tests
    int retested = 0;
    for (int day = 0; day <= 404; day += step) {
      const DateTime today = platform::AddDays(first, day);
      const ProgramRun run = RunUnder({"faketime", platform::FormatLogStamp(today)});
      ASSERT_EQ(run.exit_code, 0) << platform::FormatYmd(today) << ": " << run.standard_error;
      model.Run(today);
      ASSERT_EQ(ArchiveTree(), model.Files()) << "after the run of " << platform::FormatYmd(today);
      ASSERT_EQ(SavedRecords(), model.Records())
          << "after the run of " << platform::FormatYmd(today);
      Retest(last_test, model.Files(), today);
      ASSERT_EQ(RetestRecord(), RecordLines(last_test))
          << "after the run of " << platform::FormatYmd(today);
      retested += std::count_if(last_test.begin(), last_test.end(), [&](const auto& e) {
        return e.second == platform::FormatYmd(today);
      });
      for (const std::string& file : model.Files()) ++reached[file.substr(0, file.find('/'))];
    }
    // The comparison covered every kind of copy.
    for (const char* folder : {"Daily", "Periodicaly", "Weekly", "Monthly", "Yearly"}) {
      EXPECT_GT(reached[folder], 0) << folder;
    }
    EXPECT_GT(retested, 0);
  }
};

TEST_F(CalendarTest, EveryDayForMoreThanAYear) { Follow(1); }

TEST_F(CalendarTest, EveryThirdDayForMoreThanAYear) { Follow(3); }

}  // namespace
}  // namespace rezerv::testing
