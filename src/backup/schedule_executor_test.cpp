#include "backup/schedule_executor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/disk_id.h"
#include "core/path_part.h"
#include "platform/error.h"
#include "support/faulty_system.h"
#include "support/mem_system.h"
#include "support/native_path.h"
#include "support/reference_schedule_executor.h"
#include "support/task_builder.h"

namespace rezerv {
namespace {

using platform::DateTime;
using testing::Native;

std::string Describe(const std::vector<ScheduleRecord>& rows) {
  std::ostringstream out;
  for (const ScheduleRecord& r : rows) {
    out << "  {\"" << r.DirFrom << "\", \"" << r.DirTo << "\", \"" << r.FileName << "\", \""
        << r.Date << "\", " << r.Disk << "}\n";
  }
  return out.str();
}

// One randomly made situation: settings, files and folders, and a schedule table.
// The table may arrive sorted by an earlier call. Then comes a run over several tasks: before
// each call of the executor the task may plan records, as a run plans after every archive and
// calls the executor after every task.
struct Scenario {
  std::string reserved_path;
  std::set<std::string> files;
  std::set<std::string> folders;
  std::vector<ScheduleRecord> rows;
  bool presorted = false;
  // planned[i]: the records added before call i; one call per element.
  std::vector<std::vector<ScheduleRecord>> planned = {{}};
  std::vector<std::string> tasks;  // the task list: whose newest copies are kept
  // The disk identity files of the roots: root (without separator) -> the file's text.
  std::map<std::string, std::string> identities;
};

struct Outcome {
  std::vector<std::string> calls;
  std::vector<std::string> files;
  std::vector<std::string> log;
  std::optional<std::string> error;
  std::vector<ScheduleRecord> table;
};

template <typename Execute>
Outcome RunScenario(const Scenario& scenario, Execute execute) {
  testing::MemSystem system;
  for (const std::string& folder : scenario.folders) system.AddFolder(folder);
  for (const std::string& file : scenario.files) system.AddFile(file);
  for (const auto& [root, text] : scenario.identities) {
    system.AddFile(root + platform::kPathSeparator + ".rezerv-disk", text);
  }
  system.KeepJournal();
  ProgramState state(system);
  state.settings.BackupPath = Native("/main/");
  state.settings.ReservedPath = scenario.reserved_path;
  for (const std::string& task : scenario.tasks) testing::TaskBuilder(task).AddTo(state.TaskGrid);
  state.RenameGrid.Assign(scenario.rows);
  if (scenario.presorted) SortSchedules(state.RenameGrid);
  Outcome outcome;
  size_t call = 0;
  try {
    for (; call < scenario.planned.size(); ++call) {
      for (const ScheduleRecord& record : scenario.planned[call]) state.RenameGrid.Add(record);
      execute(state);
    }
  } catch (const Error& e) {
    outcome.error = "call " + std::to_string(call + 1) + ": " + e.what();
  }
  outcome.calls = system.journal();
  outcome.files = system.Files();
  outcome.log = state.log.MemoLog;
  outcome.table = state.RenameGrid.Records();
  return outcome;
}

Scenario RandomScenario(std::mt19937& random, int max_rows, size_t max_calls = 10) {
  auto pick = [&random](const std::vector<std::string>& choices) {
    return choices[std::uniform_int_distribution<size_t>(0, choices.size() - 1)(random)];
  };
  auto chance = [&random](double p) { return std::bernoulli_distribution(p)(random); };

  // Beside the codes, texts that no code has: long ones and ones holding a NUL byte.
  const std::string nul_code("3\0", 2);
  // Texts that are no code make the executor refuse the record; they are drawn now and then.
  const std::vector<std::string> good_from = {"1", "1", "2", "3", "3", "4", "5"};
  const std::vector<std::string> bad_from = {"", "0", "7", "3333333333333333", nul_code};
  const std::vector<std::string> good_to = {"0", "0", "0", "3", "3", "4", "5", "1", "2"};
  const std::vector<std::string> bad_to = {"Z", "", "7", "00"};
  auto from_code = [&] { return chance(0.12) ? pick(bad_from) : pick(good_from); };
  auto to_code = [&] { return chance(0.12) ? pick(bad_to) : pick(good_to); };
  const std::vector<std::string> dates = {"20240304",
                                          "20240304",
                                          "20240303",
                                          "20230101",
                                          "00000000",
                                          "20240305",
                                          "99999999",
                                          "",
                                          "2024030",
                                          "202403041",
                                          "2024o304",
                                          "+2024030",
                                          std::string("2024\0"
                                                      "304",
                                                      8)};
  // Names with a task folder (Latin and Cyrillic), an empty one (13 characters) and one too
  // short; now and then one the executor refuses (a separator, a task folder "..").
  const std::vector<std::string> good_names = {"20240226_Docs.rar", "20240304_Docs.rar",
                                               "20240101_Фото.rar", "20240301_.rar", "a.rar"};
  const std::vector<std::string> bad_names = {"../Docs/a.rar", "20240304_...rar"};
  auto name = [&] { return chance(0.08) ? pick(bad_names) : pick(good_names); };
  const std::vector<std::string> tasks = {"Docs", "Фото", ""};
  const std::vector<std::string> sub_paths = {"Daily", "Periodicaly", "Weekly", "Monthly",
                                              "Yearly"};
  const std::string sep(1, platform::kPathSeparator);

  Scenario s;
  s.reserved_path = pick({"", Native("/reserve/"), Native("/reserve/"), Native("/main/")});
  for (const std::string& root : {Native("/main"), Native("/reserve")}) {
    s.folders.insert(root);
    for (const std::string& sub : sub_paths) {
      if (!chance(0.85)) continue;
      std::string folder = root + sep + sub;
      s.folders.insert(folder);
      for (const std::string& task : tasks) {
        if (!task.empty() && chance(0.5)) s.folders.insert(folder + sep + task);
      }
    }
    for (const std::string& task : tasks) {
      if (!task.empty() && chance(0.2)) s.folders.insert(root + sep + task);
    }
  }
  // Files wherever their folder exists: sources, targets already taken.
  for (const std::string& folder : std::set<std::string>(s.folders)) {
    for (const std::string& file : good_names) {
      if (chance(0.35)) s.files.insert(folder + sep + file);
    }
  }

  // Half the tables draw their rows from a few sort keys only, so that long runs of rows with
  // equal keys are common.
  std::vector<ScheduleRecord> keys;
  if (chance(0.5)) {
    int count = std::uniform_int_distribution<int>(1, 3)(random);
    for (int k = 0; k < count; ++k) keys.push_back({from_code(), to_code(), "", pick(dates)});
  }
  int rows = std::uniform_int_distribution<int>(0, max_rows)(random);
  for (int i = 0; i < rows; ++i) {
    if (chance(0.05)) {
      s.rows.push_back({});
    } else if (!keys.empty()) {
      ScheduleRecord row = keys[std::uniform_int_distribution<size_t>(0, keys.size() - 1)(random)];
      row.FileName = name();
      s.rows.push_back(row);
    } else {
      s.rows.push_back({from_code(), to_code(), name(), pick(dates)});
    }
  }
  for (const std::string& task : tasks) {
    if (!task.empty() && chance(0.6)) s.tasks.push_back(task);
  }
  // The disks: most records carry none or that of the main root; others are of the reserve
  // root's disk or of one away. Drawn apart, so that the draws above stay as they were.
  std::mt19937 disks(static_cast<unsigned>(random()));
  const uint64_t kMainDisk = 0xa1, kReserveDisk = 0xb2, kAwayDisk = 0xc3;
  auto disk = [&disks] {
    const uint64_t choices[] = {0, 0, kMainDisk, kMainDisk, kReserveDisk, kAwayDisk};
    return choices[std::uniform_int_distribution<size_t>(0, std::size(choices) - 1)(disks)];
  };
  for (ScheduleRecord& row : s.rows) row.Disk = disk();
  for (std::vector<ScheduleRecord>& planned : s.planned) {
    for (ScheduleRecord& row : planned) row.Disk = disk();
  }
  const int main_identity = std::uniform_int_distribution<int>(0, 9)(disks);
  if (main_identity < 7) {
    s.identities[Native("/main")] = "Id=" + DiskIdText(main_identity < 6 ? kMainDisk : kAwayDisk);
  } else if (main_identity == 7) {
    s.identities[Native("/main")] = "Id=damaged";
  }
  if (std::bernoulli_distribution(0.6)(disks)) {
    s.identities[Native("/reserve")] = "Id=" + DiskIdText(kReserveDisk);
  }
  s.presorted = chance(0.3);
  // Half the runs have one call; the others are runs over up to max_calls tasks, each planning up
  // to three records (now and then one already planned, or one due today) before its call.
  if (chance(0.5)) {
    s.planned.assign(std::uniform_int_distribution<size_t>(2, max_calls)(random), {});
    for (std::vector<ScheduleRecord>& planned : s.planned) {
      int count = std::uniform_int_distribution<int>(0, 3)(random);
      for (int k = 0; k < count; ++k) {
        if (!s.rows.empty() && chance(0.1)) {
          planned.push_back(
              s.rows[std::uniform_int_distribution<size_t>(0, s.rows.size() - 1)(random)]);
        } else {
          planned.push_back({from_code(), to_code(), name(), pick(dates)});
        }
      }
    }
  }
  return s;
}

// Where two lists of lines part: the line of each there ("-" past the end).
std::string FirstDifference(const std::vector<std::string>& expected,
                            const std::vector<std::string>& actual) {
  size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  if (i == expected.size() && i == actual.size()) return "the same";
  return "line " + std::to_string(i) + ": expected '" + (i < expected.size() ? expected[i] : "-") +
         "', actual '" + (i < actual.size() ? actual[i] : "-") + "'";
}

// Runs the scenario with the reference and with the executor; a failed assertion when they
// differ in anything.
void ExpectSameAsReference(const Scenario& scenario, int n, Outcome& expected) {
  std::vector<ScheduleRecord> kept_in_run;
  expected = RunScenario(
      scenario, [&](ProgramState& s) { testing::ReferenceExecuteSchedules(s, &kept_in_run); });
  ScheduleRunMemory run;
  Outcome actual = RunScenario(scenario, [&](ProgramState& s) { ExecuteSchedules(s, run); });
  bool same = actual.calls == expected.calls && actual.files == expected.files &&
              actual.log == expected.log && actual.error == expected.error &&
              actual.table == expected.table;
  ASSERT_TRUE(same) << "case " << n << ", reserve '" << scenario.reserved_path << "', presorted "
                    << scenario.presorted << ", calls " << scenario.planned.size() << ", table:\n"
                    << Describe(scenario.rows) << "expected table:\n"
                    << Describe(expected.table) << "actual table:\n"
                    << Describe(actual.table) << "error: " << expected.error.value_or("-") << " / "
                    << actual.error.value_or("-")
                    << "\nlog: " << FirstDifference(expected.log, actual.log)
                    << "\ncalls: " << FirstDifference(expected.calls, actual.calls);
}

TEST(ScheduleExecutorTest, MatchesTheRowByRowAlgorithmOnRandomTables) {
  std::mt19937 random(20240304);
  int with_kept = 0, with_several_handled = 0, with_nothing_due = 0;
  int with_refused_beside_handled = 0, with_postponed = 0, runs_over_many_tasks = 0;
  int with_away_beside_handled = 0, with_given_up = 0;
  for (int n = 0; n < 3000; ++n) {
    // Mostly small tables; now and then a larger one with long blocks of equal keys.
    Scenario scenario = RandomScenario(random, n % 20 == 0 ? 40 : 12);
    Outcome expected;
    ExpectSameAsReference(scenario, n, expected);
    if (::testing::Test::HasFatalFailure()) return;
    ScheduleTable sorted, reference_sorted;
    sorted.Assign(scenario.rows);
    reference_sorted.Assign(scenario.rows);
    SortSchedules(sorted);
    testing::ReferenceSortSchedules(reference_sorted);
    ASSERT_EQ(sorted.Records(), reference_sorted.Records()) << "case " << n;
    // Every record carried out opens with one "Выполняем задачу" line.
    auto handled = std::count_if(
        expected.log.begin(), expected.log.end(),
        [](const std::string& l) { return l.find("Выполняем задачу") != std::string::npos; });
    with_kept += std::any_of(expected.log.begin(), expected.log.end(), [](const std::string& l) {
      return l.find("Не могу создать директорию") != std::string::npos;
    });
    with_refused_beside_handled +=
        handled >= 1 && std::any_of(scenario.rows.begin(), scenario.rows.end(), [](auto& r) {
          return r.Date.size() == 8 && r.Date <= "20240304" && ScheduleRecordFault(r);
        });
    with_postponed += std::any_of(expected.log.begin(), expected.log.end(), [](auto& l) {
      return l.find("ВНИМАНИЕ! Удаление файла ") != std::string::npos;
    });
    with_away_beside_handled +=
        handled >= 1 && std::any_of(expected.log.begin(), expected.log.end(), [](auto& l) {
          return l.find("копия на другом диске") != std::string::npos;
        });
    with_given_up += std::any_of(expected.log.begin(), expected.log.end(), [](auto& l) {
      return l.find("не подключался больше года") != std::string::npos;
    });
    with_several_handled += handled >= 2;
    runs_over_many_tasks += scenario.planned.size() >= 5;
    with_nothing_due += handled == 0 && !expected.error;
  }
  // The cases reach every outcome: records kept for a folder error, several records in one call,
  // nothing due, refused records passed over among those carried out, deletions postponed,
  // records of a disk away kept among those carried out, and ones given up after a year.
  EXPECT_GT(with_kept, 100);
  EXPECT_GT(with_away_beside_handled, 300);
  EXPECT_GT(with_given_up, 100);
  EXPECT_GT(with_postponed, 20);
  EXPECT_GT(with_refused_beside_handled, 300);
  EXPECT_GT(with_several_handled, 1000);
  EXPECT_GT(with_nothing_due, 500);
  EXPECT_GT(runs_over_many_tasks, 500);
}

// Whole runs over many tasks and larger tables: the table is sorted once where its order is
// needed, and the run leaves exactly what sorting after every task left.
TEST(ScheduleExecutorTest, MatchesTheRowByRowAlgorithmOverRunsOfManyTasks) {
  std::mt19937 random(20240311);
  for (int n = 0; n < 40; ++n) {
    Scenario scenario = RandomScenario(random, 60, 60);
    Outcome expected;
    ExpectSameAsReference(scenario, n, expected);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(SortSchedulesTest, OrdersMovesByTargetThenDeletionsStably) {
  std::vector<ScheduleRecord> rows = {
      {"1", "0", "a", "20240304"}, {"1", "3", "b", "20240304"},  {"4", "5", "c", "20240101"},
      {"1", "3", "d", "20240304"}, {"1", "Z", "e", "20240304"},  {"", "3", "f", "20240304"},
      {"1", "3", "g", "2024030"},  {"1", "10", "h", "20240304"}, {"1", "0", "i", "20240303"},
      {"0", "0", "j", "20240304"},
  };
  ScheduleTable table;
  table.Assign(rows);
  SortSchedules(table);
  std::string order;
  for (const ScheduleRecord& r : table.Records()) order += r.FileName;
  // "10" before "3" (byte order); "" and "2024030" before longer texts they begin; "0" counts as
  // "Z", so a and e tie and keep their order; deletions after every move.
  EXPECT_EQ(order, "hfgbdcjiae");
  EXPECT_EQ(table.Record(9).DirTo, "Z");
  EXPECT_EQ(table.Record(8).DirTo, "0");
}

TEST(SortSchedulesTest, RemoveScheduleRecordPutsTheLastRowInPlace) {
  ScheduleTable table;
  table.Assign({{"1", "0", "a", "1"}, {"1", "0", "b", "2"}, {"1", "0", "c", "3"}});
  RemoveScheduleRecord(table, 0);
  ASSERT_EQ(table.RowCount(), 2);
  EXPECT_EQ(table.Record(0).FileName, "c");
  EXPECT_EQ(table.Record(1).FileName, "b");
  RemoveScheduleRecord(table, 1);
  RemoveScheduleRecord(table, 0);
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_EQ(table.RowCount(), 1);
}

// Files in memory, on Monday 4 March 2024.
class ScheduleExecutorFilesTest : public ::testing::Test {
 protected:
  testing::MemSystem system;
  testing::FaultySystem faulty{system};  // passes every call on until a test names a fault
  ProgramState state{faulty};
  ScheduleRunMemory run;  // one run's
  std::string main_root = Native("/b/main/");
  std::string reserve_root = Native("/b/reserve/");

  void SetUp() override {
    state.settings.BackupPath = main_root;
    state.settings.ReservedPath = "";
    for (const char* sub : {"Daily", "Weekly", "Monthly"}) system.AddFolder(main_root + sub);
  }

  bool Exists(const std::string& path) const { return system.HasFile(path); }
  std::string ReadFile(const std::string& path) const {
    return system.Contents(path).value_or("(missing)");
  }

  std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    for (const std::string& line : state.log.MemoLog) texts.push_back(line.substr(24));
    return texts;
  }
};

TEST_F(ScheduleExecutorFilesTest, MovesThenFailsTheSameDayDeletionAndKeepsLaterRecords) {
  std::string daily = main_root + Native("Daily/Docs/20240226_Docs.rar");
  std::string weekly = main_root + Native("Weekly/Docs/20240226_Docs.rar");
  std::string old_weekly = main_root + Native("Weekly/Docs/20240101_Docs.rar");
  system.AddFile(daily, "archive of 26 February");
  system.AddFile(old_weekly, "archive of 1 January");
  state.RenameGrid.Assign({
      {"1", "0", "20240305_Docs.rar", "20240305"},  // tomorrow
      {"1", "0", "20240226_Docs.rar", "20240304"},  // the daily deletion, after the move
      {"3", "0", "20240101_Docs.rar", "20240303"},  // overdue since yesterday
      {"1", "3", "20240226_Docs.rar", "20240304"},  // the weekly move
      {"1", "0", "20240227_Docs.rar", "2024034"},   // no date
  });

  ExecuteSchedules(state, run);

  EXPECT_FALSE(Exists(daily));
  EXPECT_EQ(ReadFile(weekly), "archive of 26 February");
  EXPECT_FALSE(Exists(old_weekly));
  std::vector<platform::DirEntry> entries =
      system.ListDirectory(main_root + Native("Weekly/Docs/"));
  ASSERT_EQ(entries.size(), 1u);  // nothing else left beside the moved file
  EXPECT_EQ(entries[0].name, "20240226_Docs.rar");
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{
                            "Выполняем задачу по перемещению файла " + daily + " в файл " + weekly,
                            "Задачу по перемещению файла " + daily + " в файл " + weekly +
                                " выполнена успешно!",
                            "Файл " + daily + " удален успешно!",
                            "Выполняем задачу по удалению файла: " + daily,
                            "ОШИБКА! Не удаление Файла " + daily + " НЕ выполнено!!!",
                            "Выполняем задачу по удалению файла: " + old_weekly,
                            "Файл " + old_weekly + " успешно удален!",
                        }));
  EXPECT_EQ(state.RenameGrid.Records(),
            (std::vector<ScheduleRecord>{{"1", "0", "20240305_Docs.rar", "20240305"},
                                         {"1", "0", "20240227_Docs.rar", "2024034"}}));
}

// The copy of a move is made but its source cannot be deleted: the copy stays whole under its
// new name, the source stays where it was, the failure is an error of the log, and the record
// is done with (a second attempt could only fail on the existing copy); the next record is
// carried out.
TEST_F(ScheduleExecutorFilesTest, AMoveWhoseSourceCannotBeDeletedKeepsBothAndGoesOn) {
  std::string daily = main_root + Native("Daily/Docs/20240226_Docs.rar");
  std::string weekly = main_root + Native("Weekly/Docs/20240226_Docs.rar");
  std::string old_weekly = main_root + Native("Weekly/Docs/20240101_Docs.rar");
  system.AddFile(daily, "archive of 26 February");
  system.AddFile(old_weekly, "archive of 1 January");
  // On one file system a move is a rename, which takes the source with it; a move to another
  // drive is a copy, and then the deletion that fails here.
  system.SetDrive(main_root + "Weekly", uint64_t{1} << 30);
  faulty.Fail(testing::FaultySystem::Call::kDeleteFile, daily);
  state.RenameGrid.Assign(
      {{"1", "3", "20240226_Docs.rar", "20240304"}, {"3", "0", "20240101_Docs.rar", "20240304"}});

  ExecuteSchedules(state, run);

  EXPECT_EQ(ReadFile(weekly), "archive of 26 February");
  EXPECT_EQ(ReadFile(daily), "archive of 26 February");
  EXPECT_FALSE(Exists(old_weekly));
  EXPECT_EQ(faulty.failed(), (std::vector<std::string>{"DeleteFile " + daily}));
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{
                            "Выполняем задачу по перемещению файла " + daily + " в файл " + weekly,
                            "Задачу по перемещению файла " + daily + " в файл " + weekly +
                                " выполнена успешно!",
                            "ОШИБКА! Файл " + daily + " НЕ удален!",
                            "Выполняем задачу по удалению файла: " + old_weekly,
                            "Файл " + old_weekly + " успешно удален!",
                        }));
  EXPECT_TRUE(state.RenameGrid.IsEmpty());
}

// A copy that fails for want of space leaves the source as it was and nothing under the target
// name; a deletion refused by the system is an error of the log and leaves the file.
TEST_F(ScheduleExecutorFilesTest, AFailedCopyOrDeletionLeavesTheFileAsItWas) {
  std::string daily = main_root + Native("Daily/Docs/20240226_Docs.rar");
  std::string weekly = main_root + Native("Weekly/Docs/20240226_Docs.rar");
  std::string monthly = main_root + Native("Monthly/Docs/20240101_Docs.rar");
  system.AddFile(daily, "archive of 26 February");
  system.AddFile(monthly, "archive of 1 January");
  system.SetDrive(main_root + "Weekly", uint64_t{1} << 30);  // the move copies across drives
  faulty.Fail(testing::FaultySystem::Call::kCopyFileNoReplace, weekly, "No space left on device");
  faulty.Fail(testing::FaultySystem::Call::kDeleteFile, monthly);
  state.RenameGrid.Assign(
      {{"1", "3", "20240226_Docs.rar", "20240304"}, {"4", "0", "20240101_Docs.rar", "20240304"}});

  ExecuteSchedules(state, run);

  EXPECT_EQ(ReadFile(daily), "archive of 26 February");
  EXPECT_FALSE(Exists(weekly));
  EXPECT_EQ(ReadFile(monthly), "archive of 1 January");
  EXPECT_THAT(LogTexts(),
              ::testing::IsSupersetOf({
                  "ОШИБКА! Копирование файла " + daily + " в файл " + weekly + " НЕ выполнено!",
                  "ОШИБКА! Не удаление Файла " + monthly + " НЕ выполнено!!!",
              }));
  EXPECT_TRUE(state.RenameGrid.IsEmpty());
}

TEST_F(ScheduleExecutorFilesTest, ActsWithinTheReserveRootWhereTheArchiveLies) {
  state.settings.ReservedPath = reserve_root;
  for (const char* sub : {"Daily", "Weekly"}) system.AddFolder(reserve_root + sub);
  std::string reserve_daily = reserve_root + Native("Daily/Docs/20240226_Docs.rar");
  std::string reserve_old = reserve_root + Native("Daily/Docs/20240201_Docs.rar");
  std::string main_both = main_root + Native("Daily/Docs/20240202_Docs.rar");
  std::string reserve_both = reserve_root + Native("Daily/Docs/20240202_Docs.rar");
  for (const std::string& file : {reserve_daily, reserve_old, main_both, reserve_both}) {
    system.AddFile(file, file);
  }
  state.RenameGrid.Assign({{"1", "3", "20240226_Docs.rar", "20240304"},
                           {"1", "0", "20240201_Docs.rar", "20240304"},
                           {"1", "0", "20240202_Docs.rar", "20240304"},
                           {"1", "0", "20240203_Docs.rar", "20240304"}});

  ExecuteSchedules(state, run);

  std::string reserve_weekly = reserve_root + Native("Weekly/Docs/20240226_Docs.rar");
  EXPECT_EQ(ReadFile(reserve_weekly), reserve_daily);
  EXPECT_FALSE(Exists(reserve_daily));
  EXPECT_FALSE(system.DirectoryExists(main_root + Native("Weekly/Docs/")));
  EXPECT_FALSE(Exists(reserve_old));
  EXPECT_FALSE(Exists(main_both));  // found under the main root first
  EXPECT_TRUE(Exists(reserve_both));
  // A file in neither root is reported under the main root.
  EXPECT_THAT(LogTexts(),
              ::testing::Contains("ОШИБКА! Не удаление Файла " + main_root +
                                  Native("Daily/Docs/20240203_Docs.rar") + " НЕ выполнено!!!"));
  EXPECT_TRUE(state.RenameGrid.IsEmpty());
}

TEST_F(ScheduleExecutorFilesTest, MoveOntoAnExistingFileFailsAndKeepsBoth) {
  std::string daily = main_root + Native("Daily/Docs/20240226_Docs.rar");
  std::string weekly = main_root + Native("Weekly/Docs/20240226_Docs.rar");
  system.AddFile(daily, "new");
  system.AddFile(weekly, "old");
  state.RenameGrid.Assign({{"1", "3", "20240226_Docs.rar", "20240304"}});

  ExecuteSchedules(state, run);

  EXPECT_EQ(ReadFile(daily), "new");
  EXPECT_EQ(ReadFile(weekly), "old");
  EXPECT_EQ(LogTexts().back(),
            "ОШИБКА! Копирование файла " + daily + " в файл " + weekly + " НЕ выполнено!");
  EXPECT_TRUE(state.RenameGrid.IsEmpty());
}

// On one drive a move is a rename; where the weekly copy folder lies on a drive of its own, a
// copy and then the deletion of the source, whose failure leaves the file in both folders.
TEST_F(ScheduleExecutorFilesTest, MoveIsARenameOnOneDriveAndACopyAcrossDrives) {
  // A copy across drives whose source cannot be deleted.
  class SourceStays : public platform::SystemWrapper {
   public:
    using SystemWrapper::SystemWrapper;
    platform::MoveOutcome MoveFileNoReplace(const std::string& from,
                                            const std::string& to) override {
      return {target().CopyFileNoReplace(from, to), platform::Status::Error("Permission denied")};
    }
  };
  system.SetDrive(main_root + "Weekly", 1 << 30);
  const std::string daily = main_root + Native("Daily/Docs/");
  system.AddFile(daily + "20240226_Docs.rar", "a");
  system.AddFile(daily + "20240227_Docs.rar", "b");
  system.AddFile(daily + "20240228_Docs.rar", "c");
  state.RenameGrid.Assign(
      {{"1", "4", "20240226_Docs.rar", "20240304"}, {"1", "3", "20240227_Docs.rar", "20240304"}});
  system.KeepJournal();
  ExecuteSchedules(state, run);
  EXPECT_EQ(ReadFile(main_root + Native("Monthly/Docs/20240226_Docs.rar")), "a");
  EXPECT_EQ(ReadFile(main_root + Native("Weekly/Docs/20240227_Docs.rar")), "b");
  EXPECT_FALSE(Exists(daily + "20240226_Docs.rar"));
  EXPECT_FALSE(Exists(daily + "20240227_Docs.rar"));
  auto has = [&](const std::string& line) {
    return std::find(system.journal().begin(), system.journal().end(), line) !=
           system.journal().end();
  };
  EXPECT_TRUE(has("MoveFileNoReplace " + daily + "20240226_Docs.rar -> " + main_root +
                  Native("Monthly/Docs/20240226_Docs.rar") + " = yes"));
  EXPECT_TRUE(has("CopyFileNoReplace " + daily + "20240227_Docs.rar -> " + main_root +
                  Native("Weekly/Docs/20240227_Docs.rar") + " = yes"));
  EXPECT_TRUE(has("DeleteFile " + daily + "20240227_Docs.rar = yes"));

  SourceStays failing(system);
  ProgramState other(failing);
  other.settings.BackupPath = main_root;
  other.RenameGrid.Assign({{"1", "3", "20240228_Docs.rar", "20240304"}});
  ScheduleRunMemory other_run;
  ExecuteSchedules(other, other_run);
  EXPECT_EQ(ReadFile(main_root + Native("Weekly/Docs/20240228_Docs.rar")), "c");
  EXPECT_EQ(ReadFile(daily + "20240228_Docs.rar"), "c");
  ASSERT_FALSE(other.log.MemoLog.empty());
  EXPECT_EQ(other.log.MemoLog.back().substr(24),
            "ОШИБКА! Файл " + daily + "20240228_Docs.rar НЕ удален!");
}

// A move whose folder cannot be made (here the yearly copy folder is missing) is logged and
// kept for a later run; everything else due is carried out, the deletion that sorts after it
// included.
TEST_F(ScheduleExecutorFilesTest, MissingCopyFolderKeepsTheRecordAndGoesOn) {
  std::string monthly = main_root + Native("Monthly/Docs/20230304_Docs.rar");
  std::string daily = main_root + Native("Daily/Docs/20240201_Docs.rar");
  system.AddFile(monthly, "x");
  system.AddFile(daily, "y");
  state.RenameGrid.Assign({{"1", "0", "20240201_Docs.rar", "20240304"},
                           {"4", "5", "20230304_Docs.rar", "20240303"},
                           {"1", "0", "20240301_Docs.rar", "20240401"}});

  ExecuteSchedules(state, run);

  EXPECT_TRUE(Exists(monthly));
  EXPECT_FALSE(Exists(daily));
  EXPECT_EQ(LogTexts().front(),
            "ОШИБКА! Не могу создать директорию: " + main_root + Native("Yearly/Docs/"));
  EXPECT_EQ(state.RenameGrid.Records(),
            (std::vector<ScheduleRecord>{{"4", "5", "20230304_Docs.rar", "20240303"},
                                         {"1", "0", "20240301_Docs.rar", "20240401"}}));
  // The later calls of the run (one after every task) pass it over without a word or a look at
  // the disk, also when another record falls due beside it; the next run tries it again, once.
  state.log.MemoLog.clear();
  system.KeepJournal();
  ExecuteSchedules(state, run);
  state.RenameGrid.Add({"1", "0", "20240201_Docs.rar", "20240304"});  // planned again
  ExecuteSchedules(state, run);
  EXPECT_EQ(system.journal(), (std::vector<std::string>{"FileExists " + daily + " = no",
                                                        "DeleteFile " + daily + " = no"}));
  EXPECT_EQ(LogTexts(),
            (std::vector<std::string>{"Выполняем задачу по удалению файла: " + daily,
                                      "ОШИБКА! Не удаление Файла " + daily + " НЕ выполнено!!!"}));
  state.log.MemoLog.clear();
  ScheduleRunMemory next_run;
  ExecuteSchedules(state, next_run);
  EXPECT_EQ(LogTexts(), std::vector<std::string>{"ОШИБКА! Не могу создать директорию: " +
                                                 main_root + Native("Yearly/Docs/")});
  EXPECT_EQ(state.RenameGrid.Records(),
            (std::vector<ScheduleRecord>{{"4", "5", "20230304_Docs.rar", "20240303"},
                                         {"1", "0", "20240301_Docs.rar", "20240401"}}));
}

}  // namespace
}  // namespace rezerv

namespace rezerv {
namespace {

// Two disks take turns at the main root. The records of the disk away wait, untouched, even where
// the disk in place holds a file of the same name; those of the disk in place, or of no disk,
// are carried out as ever (a missing copy an error); a record whose disk has been away a year is
// given up. When the disk is back its waiting records are carried out as overdue ones.
TEST_F(ScheduleExecutorFilesTest, ARecordOfADiskAwayWaitsForItsDisk) {
  const uint64_t disk_a = 0xa, disk_b = 0xb;
  const std::string identity = main_root + ".rezerv-disk";
  const std::string daily = main_root + Native("Daily/Docs/");
  const std::string weekly = main_root + Native("Weekly/Docs/");
  // Disk B in place, with a copy of its own under the name of A's copy of the 26th.
  system.AddFile(identity, "Id=" + DiskIdText(disk_b) + "\n");
  system.AddFile(daily + "20240226_Docs.rar", "B's copy");
  const std::vector<ScheduleRecord> waiting = {
      {"1", "3", "20240226_Docs.rar", "20240304", disk_a},  // the weekly move, due today
      {"1", "0", "20240225_Docs.rar", "20240303", disk_a},  // the daily deletion, overdue
  };
  state.RenameGrid.Assign({waiting[0],
                           waiting[1],
                           {"1", "0", "20240227_Docs.rar", "20240304", disk_b},  // missing on B
                           {"1", "0", "20240228_Docs.rar", "20240304", 0},       // of no disk
                           {"1", "0", "20230101_Docs.rar", "20230304", disk_a}});

  ExecuteSchedules(state, run);
  // The run's later calls pass the waiting records over without a word.
  const std::vector<std::string> first_call = LogTexts();
  ExecuteSchedules(state, run);
  EXPECT_EQ(LogTexts(), first_call);

  EXPECT_EQ(ReadFile(daily + "20240226_Docs.rar"), "B's copy");
  EXPECT_FALSE(Exists(weekly + "20240226_Docs.rar"));
  EXPECT_THAT(LogTexts(),
              ::testing::UnorderedElementsAre(
                  "Файл 20240226_Docs.rar не обработан: копия на другом диске (000000000000000a).",
                  "Файл 20240225_Docs.rar не обработан: копия на другом диске (000000000000000a).",
                  "Выполняем задачу по удалению файла: " + daily + "20240227_Docs.rar",
                  "ОШИБКА! Не удаление Файла " + daily + "20240227_Docs.rar НЕ выполнено!!!",
                  "Выполняем задачу по удалению файла: " + daily + "20240228_Docs.rar",
                  "ОШИБКА! Не удаление Файла " + daily + "20240228_Docs.rar НЕ выполнено!!!",
                  "ВНИМАНИЕ! Диск 000000000000000a с копией 20230101_Docs.rar не подключался "
                  "больше года: запланированная операция снята."));
  EXPECT_THAT(state.RenameGrid.Records(), ::testing::UnorderedElementsAreArray(waiting));

  // The next day disk A is back, with its copies: both records are carried out, the move first.
  system.SetNow({2024, 3, 5, 10, 0, 0});
  system.AddFile(identity, "Id=" + DiskIdText(disk_a) + "\nName=Понедельник\n");
  system.AddFile(daily + "20240226_Docs.rar", "A's copy");
  system.AddFile(daily + "20240225_Docs.rar", "A's older copy");
  system.AddFile(daily + "20240305_Docs.rar", "A's newest copy");
  state.log.MemoLog.clear();
  ScheduleRunMemory next_run;
  ExecuteSchedules(state, next_run);
  EXPECT_EQ(ReadFile(weekly + "20240226_Docs.rar"), "A's copy");
  EXPECT_FALSE(Exists(daily + "20240226_Docs.rar"));
  EXPECT_FALSE(Exists(daily + "20240225_Docs.rar"));
  EXPECT_TRUE(state.RenameGrid.IsEmpty());
  EXPECT_THAT(LogTexts(), ::testing::Each(::testing::Not(::testing::HasSubstr("ОШИБКА!"))));
}

}  // namespace
}  // namespace rezerv
