// Two backup disks swapped every Wednesday at one backup root, as a small office rotates them so
// that one is always away: the built program is started under faketime once a day for ten weeks,
// and after every run both disks' archive trees and the saved schedule table are compared with a
// model that says which copies each disk must hold.
//
// The model is written from the rules, not from the program. Each run archives the due tasks on
// the disk in place and plans their rotation for that disk (an archive's deletion after Daily
// days; a weekly copy of the Monday archive, moved after 7 days and deleted 7 * Weekly days on;
// a monthly copy of a weekly copy made in the first week (day <= 7) or the last week (day >= 23),
// moved one month on and, with Monthly 0, deleted the same day). After every task row the records
// due on or before the day are carried out in the order of the sorted table (moves before
// deletions, by target, source and date), each tried once, but only those of the disk in place:
// the others stay as they are until their disk is back, and are then carried out as overdue
// ones. A move needs its source and refuses an existing target; the deletion of the newest copy
// of a task on a disk is dated the next day instead.

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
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

// Monthly is 0 for both, and the yearly copy is taken in November: a monthly copy is moved into the
// monthly folder and deleted there on the same day, so that monthly moves and deletions both fall
// within the ten weeks. No yearly month falls within them either.
const std::vector<TaskSpec> kTasks = {
    // Weekly copies on Mondays; first-week monthly copies (1 January on A, 5 February on B).
    {"Ежедневно", {true, true, true, true, true, true, true}, 7, 5, 0, "0", 1, 11},
    // Monday, Wednesday and Friday: the periodic folder; last-week monthly copies (29 January).
    {"Periodic", {true, false, true, false, true, false, false}, 9, 2, 0, "1", 1, 11},
};

struct Record {
  char disk;  // 'A' or 'B'
  int from, to;
  std::string file, date;
  bool operator==(const Record&) const = default;
};

class RotationModel {
 public:
  // One batch run on the given day with that disk in place.
  void Run(const DateTime& today, char disk) {
    for (const TaskSpec& task : kTasks) {
      if (task.days[platform::Weekday(today) - 1]) Archive(task, today, disk);
      Execute(platform::FormatYmd(today), disk);
    }
  }

  const std::set<std::string>& Files(char disk) { return files_[disk]; }

  // The records of disks other than this one that are due on the day: each is named once in
  // the run's log as waiting for its disk.
  int DueAway(const std::string& today, char disk) const {
    return static_cast<int>(std::count_if(records_.begin(), records_.end(), [&](const Record& r) {
      return r.disk != disk && r.date <= today;
    }));
  }

  std::multiset<std::string> Records() const {
    std::multiset<std::string> texts;
    for (const Record& r : records_) texts.insert(Text(r));
    return texts;
  }

  static std::string Text(const Record& r) {
    return std::string(1, r.disk) + " " + std::to_string(r.from) + " " + std::to_string(r.to) +
           " " + r.file + " " + r.date;
  }

  // The operations carried out, by disk, kind ("1->3", "3->0" …) and whether overdue.
  const std::map<std::string, int>& Done() const { return done_; }

 private:
  void Archive(const TaskSpec& task, const DateTime& t, char disk) {
    const bool every_day =
        std::all_of(task.days.begin(), task.days.end(), [](bool d) { return d; });
    const int folder = every_day ? 1 : 2;
    const std::string file = platform::FormatYmd(t) + "_" + task.name + ".rar";
    files_[disk].insert(Path(folder, file));

    auto in_days = [&](int n) { return platform::FormatYmd(platform::AddDays(t, n)); };
    Add({disk, folder, 0, file, in_days(task.daily)});
    if (platform::Weekday(t) != 1) return;  // both tasks run on Mondays first
    Add({disk, folder, 3, file, in_days(7)});
    Add({disk, 3, 0, file, in_days(7 * task.weekly)});
    if (!((task.week == "0" && t.day <= 7) || (task.week == "1" && t.day >= 23))) return;
    Add({disk, 3, 4, file, DueDate(t.year, t.month + 1, t.day)});
    Add({disk, 4, 0, file, DueDate(t.year, t.month + 1, t.day)});
  }

  void Add(const Record& record) {
    if (std::find(records_.begin(), records_.end(), record) == records_.end()) {
      records_.push_back(record);
    }
  }

  void Execute(const std::string& today, char disk) {
    for (;;) {
      std::stable_sort(records_.begin(), records_.end(), [](const Record& a, const Record& b) {
        const int a_to = a.to == 0 ? 99 : a.to;
        const int b_to = b.to == 0 ? 99 : b.to;
        if (a_to != b_to) return a_to < b_to;
        if (a.from != b.from) return a.from < b.from;
        return a.date < b.date;
      });
      // The records of the disk away are passed over.
      auto due = std::find_if(records_.begin(), records_.end(),
                              [&](const Record& r) { return r.date <= today && r.disk == disk; });
      if (due == records_.end()) return;
      if (!CarryOut(*due, today)) continue;  // postponed: no longer due
      *due = records_.back();
      records_.pop_back();
    }
  }

  // Whether the file at source is the newest copy of its task on its disk, with no copy of its
  // date in another folder.
  bool IsNewestCopy(const std::set<std::string>& files, const std::string& source) const {
    if (!files.count(source)) return false;
    const std::string name = source.substr(source.rfind('/') + 1);
    const std::string task = "/" + name.substr(9, name.size() - 13) + "/";
    for (const std::string& file : files) {
      if (file == source || file.find(task) == std::string::npos) continue;
      if (file.substr(file.rfind('/') + 1, 8) >= name.substr(0, 8)) return false;
    }
    return true;
  }

  // Returns false for a postponed deletion, which is then dated the day after today.
  bool CarryOut(Record& r, const std::string& today) {
    std::set<std::string>& files = files_[r.disk];
    const std::string source = Path(r.from, r.file);
    const std::string kind = std::string(1, r.disk) + " " + std::to_string(r.from) + "->" +
                             std::to_string(r.to) + (r.date < today ? " overdue" : "");
    if (r.to == 0) {
      if (IsNewestCopy(files, source)) {
        const DateTime day{std::stoi(today.substr(0, 4)), std::stoi(today.substr(4, 2)),
                           std::stoi(today.substr(6, 2))};
        r.date = platform::FormatYmd(platform::AddDays(day, 1));
        return false;
      }
      if (files.erase(source)) ++done_[kind];
      return true;
    }
    const std::string target = Path(r.to, r.file);
    if (files.count(source) && !files.count(target)) {
      files.erase(source);
      files.insert(target);
      ++done_[kind];
    }
    return true;
  }

  static std::string Path(int folder, const std::string& file) {
    const std::string task = file.substr(9, file.size() - 13);
    return kCopyFolders[folder] + task + "/" + file;
  }

  std::vector<Record> records_;
  std::map<char, std::set<std::string>> files_;
  std::map<std::string, int> done_;
};

class DiskRotationTest : public ProgramFolder {
 protected:
  void SetUp() override {
    if (system("command -v faketime >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "faketime is not installed (scripts/bootstrap installs it)";
    }
    InstallArchiver();
    WriteFile(path("data/a.txt"), "a");
    WriteConfig(CalendarConfig(path("backup/"), path("data"), kTasks, 400, 0));
  }

  // The copies on a disk, as paths below its root; none when the disk has never been used.
  std::set<std::string> ArchiveTree(const std::string& disk_root) const {
    std::set<std::string> files;
    if (!fs::exists(disk_root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(disk_root)) {
      if (!entry.is_directory() && entry.path().filename() != ".rezerv-disk") {
        files.insert(fs::relative(entry.path(), disk_root).string());
      }
    }
    return files;
  }

  // The identity in the disk file of the disk at the backup root.
  std::string DiskId() const {
    const std::string text = ReadFile(path("backup/.rezerv-disk"));
    const size_t at = text.find("\nId=");
    return at == std::string::npos ? "" : text.substr(at + 4, 16);
  }

  // The saved records, their disks named by letter through the identities seen.
  std::multiset<std::string> SavedRecords(const std::map<std::string, char>& letters) const {
    const std::vector<std::string> config = ConfigLines();
    std::multiset<std::string> records;
    const int count = std::stoi(IniValue(config, "Settings", "NumberOfSchedules"));
    for (int n = 1; n <= count; ++n) {
      const std::string section = "Schedule" + std::to_string(n);
      const auto letter = letters.find(IniValue(config, section, "Disk"));
      records.insert(
          (letter == letters.end() ? std::string("?") : std::string(1, letter->second)) + " " +
          IniValue(config, section, "DirFrom") + " " + IniValue(config, section, "DirTo") + " " +
          IniValue(config, section, "FileName") + " " + IniValue(config, section, "Date"));
    }
    return records;
  }

  // The lines of the last run's block in the log.
  std::vector<std::string> LastBlock() const {
    const std::vector<std::string> log = LogLines();
    size_t start = 0;
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i].find("--- Начало работы программы") != std::string::npos) start = i;
    }
    return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(start), log.end());
  }
};

TEST_F(DiskRotationTest, TwoDisksSwappedEveryWeekEachKeepTheirOwnRotation) {
  RotationModel model;
  std::map<std::string, char> letters;         // identity -> disk
  const DateTime first{2024, 1, 1, 10, 0, 0};  // a Monday
  char in_place = 'A';
  int away_lines = 0;
  for (int day = 0; day <= 71; ++day) {
    const DateTime today = platform::AddDays(first, day);
    const std::string ymd = platform::FormatYmd(today);
    // Wednesday morning: the disk in place goes away, the other one comes back (the first time,
    // a new empty disk).
    if (platform::Weekday(today) == 3) {
      const char other = in_place == 'A' ? 'B' : 'A';
      fs::rename(path("backup"), path(std::string("disk") + in_place));
      if (fs::exists(path(std::string("disk") + other))) {
        fs::rename(path(std::string("disk") + other), path("backup"));
      }
      in_place = other;
    }
    const int due_away = model.DueAway(ymd, in_place);
    const ProgramRun run = RunUnder({"faketime", platform::FormatLogStamp(today)});
    ASSERT_EQ(run.exit_code, 0) << ymd << ": " << run.standard_error;
    model.Run(today, in_place);
    // The disk identity stays the disk's own: made once, found again on every return.
    const std::string id = DiskId();
    ASSERT_EQ(id.size(), 16u) << ymd;
    const auto known = letters.emplace(id, in_place).first;
    ASSERT_EQ(known->second, in_place) << ymd << ": the disk's identity changed";

    const char away = in_place == 'A' ? 'B' : 'A';
    ASSERT_EQ(ArchiveTree(path("backup")), model.Files(in_place)) << "disk in place, " << ymd;
    ASSERT_EQ(ArchiveTree(path(std::string("disk") + away)), model.Files(away))
        << "disk away, " << ymd;
    ASSERT_EQ(SavedRecords(letters), model.Records()) << "after the run of " << ymd;

    const std::vector<std::string> block = LastBlock();
    EXPECT_THAT(block, ::testing::Contains(::testing::HasSubstr("Диск копий: Диск ")));
    const auto waiting = std::count_if(block.begin(), block.end(), [](auto& line) {
      return line.find("копия на другом диске") != std::string::npos;
    });
    EXPECT_EQ(waiting, due_away) << ymd;
    away_lines += static_cast<int>(waiting);
  }
  // Both disks saw every kind of operation, and those that fell due while their disk was away
  // were carried out when it came back.
  for (const char* kind : {" 1->0", " 1->3", " 2->0", " 2->3", " 3->4", " 4->0"}) {
    for (const char disk : {'A', 'B'}) {
      int count = 0;
      for (const auto& [done, n] : model.Done()) {
        if (done.front() == disk && done.find(kind) == 1) count += n;
      }
      EXPECT_GT(count, 0) << disk << kind;
      int overdue = 0;
      for (const auto& [done, n] : model.Done()) {
        if (done.front() == disk && done.ends_with(" overdue")) overdue += n;
      }
      EXPECT_GT(overdue, 0) << disk;
    }
  }
  EXPECT_GT(model.Done().count("A 3->4 overdue"), 0u);
  EXPECT_GT(away_lines, 0);
}

}  // namespace
}  // namespace rezerv::testing
