/*
 * Checks the three-way merge by building a read, a disk and a window version, changing them and
 * comparing the result of MergeConfiguration with expected values. The task tests start from one
 * shared list, so a case states only what the file or the window changed, and compare a short text
 * per task. The schedule test varies the disk and window lists against one fixed read list, and
 * the settings test sets single fields. The cases of a table run in a loop, and a failure prints
 * the case's description.
 */
#include "config/config_merge.h"

#include <gtest/gtest.h>

#include <functional>

namespace rezerv {
namespace {

// A task row: its name, its Daily count and its last run; the other cells empty.
std::vector<std::string> Task(const std::string& name, const std::string& daily = "31",
                              const std::string& last_run = "") {
  // A row has the full column count because the merge walks the columns up to kTaskColumnCount.
  // The source folders stay empty here, so such rows can be paired by name but not by folders.
  std::vector<std::string> cells(kTaskColumnCount);
  cells[kTaskName] = name;
  cells[kDaily] = daily;
  cells[kTaskLastRun] = last_run;
  return cells;
}

StringTable Tasks(const std::vector<std::vector<std::string>>& rows) {
  StringTable table(kTaskColumnCount);
  for (const auto& row : rows) table.AddRow(row);
  return table;
}

// Name, Daily and TaskLastRun of every task, in order.
std::vector<std::string> Summary(const StringTable& tasks) {
  std::vector<std::string> rows;
  // The emptiness test mirrors TaskCount in the merge: a table that reports itself empty holds no
  // task, whatever its row count.
  for (int r = 0; !tasks.IsEmpty() && r < tasks.RowCount(); ++r) {
    // A task without a last run ends in a blank, which is why the expected texts look like "C 31
    // ".
    rows.push_back(tasks.Cell(kTaskName, r) + " " + tasks.Cell(kDaily, r) + " " +
                   tasks.Cell(kTaskLastRun, r));
  }
  return rows;
}

// Three versions made from one read: the file's and the window's are changed by the case.
struct Versions {
  ConfigurationContent read, disk, window;
};

// The disk rows must not share identities with the read rows: the merge has to pair these two by
// cell text, and uses identities only between window and read.
Versions FromRead(const std::vector<std::vector<std::string>>& tasks) {
  Versions v;
  v.read.tasks = Tasks(tasks);
  v.disk = v.read;
  v.disk.tasks = Tasks(tasks);  // the file read anew: other identities
  v.window = v.read;            // the window's rows keep the identities they were read with
  return v;
}

TEST(MergeConfiguration, TasksAreTheWindowsListWithEachFieldFromWhereItChanged) {
  struct Case {
    const char* what;
    std::function<void(Versions&)> change;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a batch run's last runs reach the window's unchanged tasks",
       [](Versions& v) {
         v.disk.tasks.SetCell(kTaskLastRun, 0, "05.03.2024");
         v.disk.tasks.SetCell(kTaskLastRun, 1, "05.03.2024");
       },
       {"A 31 05.03.2024", "B 31 05.03.2024", "C 31 "}},
      {"a field the window changed is the window's, the others the file's",
       [](Versions& v) {
         // Task A has 31 read, 9 on disk and 7 in the window: 7 differs from 31, so it stays. Task
         // B still has 31 in the window and takes the 9.
         v.window.tasks.SetCell(kDaily, 0, "7");
         v.disk.tasks.SetCell(kDaily, 0, "9");
         v.disk.tasks.SetCell(kDaily, 1, "9");
       },
       {"A 7 ", "B 9 ", "C 31 "}},
      {"the later last run wins, whoever wrote it; a date beats no date",
       [](Versions& v) {
         v.read.tasks.SetCell(kTaskLastRun, 0, "01.03.2024");
         v.window.tasks.SetCell(kTaskLastRun, 0, "04.03.2024");  // a run by hand
         v.disk.tasks.SetCell(kTaskLastRun, 0, "03.03.2024");
         v.read.tasks.SetCell(kTaskLastRun, 1, "01.03.2024");
         // Compared as text, "02.12.2023" would beat "01.01.2024"; as year-first numbers 20240101
         // beats 20231202. The file's date wins although the window changed the field.
         v.window.tasks.SetCell(kTaskLastRun, 1, "02.12.2023");
         v.disk.tasks.SetCell(kTaskLastRun, 1, "01.01.2024");
         v.window.tasks.SetCell(kTaskLastRun, 2, "04.03.2024");
         v.disk.tasks.SetCell(kTaskLastRun, 2, "");
       },
       {"A 31 04.03.2024", "B 31 01.01.2024", "C 31 04.03.2024"}},
      {"renamed, moved and deleted in the window: still matched by identity",
       [](Versions& v) {
         // The window goes from A, B, C to C2, B, A, then C2, A, then C2, A, New. B is still
         // paired between read and disk, so its disk row does not count as gained and the deletion
         // holds.
         v.window.tasks.SetCell(kTaskName, 2, "C2");
         v.window.tasks.SwapRows(0, 2);
         v.window.tasks.DeleteRow(1);
         v.window.tasks.AddRow(Task("New", "5"));
         for (int r = 0; r < 3; ++r) v.disk.tasks.SetCell(kTaskLastRun, r, "05.03.2024");
       },
       {"C2 31 05.03.2024", "A 31 05.03.2024", "New 5 "}},
      {"a task the file gained is kept after the window's",
       [](Versions& v) {
         v.disk.tasks.AddRow(Task("Other", "3"));
         v.window.tasks.DeleteRow(0);
       },
       {"B 31 ", "C 31 ", "Other 3 "}},
      {"a task the file lost keeps the window's values",
       [](Versions& v) {
         // Deleting B moves C up to row 1 of the disk table, hence the index in the next line.
         v.disk.tasks.DeleteRow(1);
         v.disk.tasks.SetCell(kDaily, 1, "9");  // C
       },
       {"A 31 ", "B 31 ", "C 9 "}},
      {"a repeated name is matched in order",
       [](Versions& v) {
         // The names are now A, B, A in all three versions. The first A pairs with disk row 0 and
         // gets 1, the second with row 2 and gets 2.
         v.read.tasks.SetCell(kTaskName, 2, "A");
         v.window.tasks.SetCell(kTaskName, 2, "A");
         v.disk.tasks.SetCell(kTaskName, 2, "A");
         v.disk.tasks.SetCell(kDaily, 2, "2");
         v.disk.tasks.SetCell(kDaily, 0, "1");
       },
       {"A 1 ", "B 31 ", "A 2 "}},
      {"the window deleted every task", [](Versions& v) { v.window.tasks.Clear(); }, {}},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that one case's changes cannot reach the next.
    Versions v = FromRead({Task("A"), Task("B"), Task("C")});
    c.change(v);
    EXPECT_EQ(Summary(MergeConfiguration(v.read, v.disk, v.window).tasks), c.expected) << c.what;
  }
}

// A task renamed on either side is one task: it is known by its source folders when its name
// changed, and by its name when its folders changed.
TEST(MergeConfiguration, ATaskRenamedOnEitherSideStaysOneTask) {
  struct Case {
    const char* what;
    std::function<void(Versions&)> change;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"renamed in the file, changed in the window: the file's name, the window's count",
       [](Versions& v) {
         v.disk.tasks.SetCell(kTaskName, 1, "Документы");
         v.disk.tasks.SetCell(kTaskLastRun, 1, "05.03.2024");
         v.window.tasks.SetCell(kDaily, 1, "7");
       },
       {"A 31 ", "Документы 7 05.03.2024", "C 31 "}},
      {"renamed on both sides: the window's name wins",
       [](Versions& v) {
         v.disk.tasks.SetCell(kTaskName, 1, "Документы");
         v.window.tasks.SetCell(kTaskName, 1, "Папка");
       },
       {"A 31 ", "Папка 31 ", "C 31 "}},
      {"its folders changed in the file, its count in the window: found by its name",
       [](Versions& v) {
         // Neither the name with the folders nor the folders alone find B now; the last step, by
         // name, does.
         v.disk.tasks.SetCell(kDirectory, 1, "\"/srv/b2\"");
         v.window.tasks.SetCell(kDaily, 1, "7");
       },
       {"A 31 ", "B 7 ", "C 31 "}},
      {"renamed in the file and a new task of the old name added there: two tasks",
       [](Versions& v) {
         // The folder step runs before the name step, so the read B pairs with the renamed row.
         // The new B is then left unmatched and is appended; with the steps swapped, it would be
         // taken for the old one.
         v.disk.tasks.SetCell(kTaskName, 1, "Документы");
         std::vector<std::string> other = Task("B", "3");
         other[kDirectory] = "\"/srv/other\"";
         v.disk.tasks.AddRow(other);
         v.window.tasks.SetCell(kDaily, 1, "7");
       },
       {"A 31 ", "Документы 7 ", "C 31 ", "B 3 "}},
      {"renamed and moved to other folders in the file: another task",
       [](Versions& v) {
         // No step pairs B any more: the window's row keeps its values and the disk row is added
         // as a gained task.
         v.disk.tasks.SetCell(kTaskName, 1, "Документы");
         v.disk.tasks.SetCell(kDirectory, 1, "\"/srv/b2\"");
       },
       {"A 31 ", "B 31 ", "C 31 ", "Документы 31 "}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<std::string>> tasks = {Task("A"), Task("B"), Task("C")};
    // Distinct folders let the folder step tell the tasks apart; B, at index 1, gets "/srv/1" with
    // the quotes as part of the cell.
    for (size_t i = 0; i < tasks.size(); ++i)
      tasks[i][kDirectory] = "\"/srv/" + std::to_string(i) + "\"";
    Versions v = FromRead(tasks);
    c.change(v);
    const ConfigurationContent merged = MergeConfiguration(v.read, v.disk, v.window);
    EXPECT_EQ(Summary(merged.tasks), c.expected) << c.what;
  }
}

TEST(MergeConfiguration, ATaskAddedToAnEmptyListIsKept) {
  // An empty read table yields no read tasks, so the window's row counts as added whatever
  // identity it carries.
  Versions v = FromRead({});
  v.window.tasks.AddRow(Task("First"));  // fills the empty row it read
  v.disk.tasks.AddRow(Task("Theirs"));
  EXPECT_EQ(Summary(MergeConfiguration(v.read, v.disk, v.window).tasks),
            (std::vector<std::string>{"First 31 ", "Theirs 31 "}));
}

// The first two fields are the same throughout, so file name and date tell the records apart.
ScheduleRecord Record(const std::string& file, const std::string& date) {
  return {"1", "0", file, date};
}

TEST(MergeConfiguration, ScheduleIsTheFilesRecordsWithTheWindowsRemovalsAndAdditions) {
  const ScheduleRecord a = Record("a", "20240301"), b = Record("b", "20240302"),
                       c = Record("c", "20240303"), run = Record("run", "20240401"),
                       own = Record("own", "20240402");
  // Another date makes another record: the merge sees b removed and b_changed added.
  ScheduleRecord b_changed = b;
  b_changed.Date = "20240309";
  struct Case {
    const char* what;
    std::vector<ScheduleRecord> disk, window, expected;
  };
  // The order is checked too: surviving disk records first, then the window's additions. In the
  // second case c is missing from the window and is dropped from the disk list, which leaves a, b,
  // run; own follows. In the first case a is in the window but was also read, so it is no addition
  // and does not come back.
  const Case cases[] = {
      {"the run carried out a and planned run", {b, c, run}, {a, b, c}, {b, c, run}},
      {"the window deleted c and added own", {a, b, c, run}, {a, b, own}, {a, b, run, own}},
      {"a changed record is removed and added", {a, b, c}, {a, b_changed, c}, {a, c, b_changed}},
      {"the window and the run removed the same record", {a, b}, {a, b}, {a, b}},
      {"both added the same record: once", {a, b, c, run}, {a, b, c, run}, {a, b, c, run}},
      {"the run carried out a record the window changed",
       {b, c},
       {Record("a", "20240309"), b, c},
       {b, c, Record("a", "20240309")}},
      {"everything gone", {}, {}, {}},
  };
  for (const Case& test : cases) {
    ConfigurationContent read, disk, window;
    read.schedules = {a, b, c};
    disk.schedules = test.disk;
    window.schedules = test.window;
    EXPECT_EQ(MergeConfiguration(read, disk, window).schedules, test.expected) << test.what;
  }
}

TEST(MergeConfiguration, SettingsAreTheWindowsWhereItChangedThemElseTheFiles) {
  ConfigurationContent read, disk, window;
  read.settings.BackupPath = disk.settings.BackupPath = "/old/";
  window.settings.BackupPath = "/new/";
  // Read and window agree on this field, so the file's value comes through.
  disk.settings.MailTo = "theirs@example.org";
  disk.settings.DiskQuota = 7;
  window.settings.DiskQuota = 9;  // changed in both: the window's
  read.settings.DiskQuota = 5;
  disk.settings.ActivateSort = true;
  disk.settings.NumberOfTasks = 3;  // follows the tables, not merged
  const ProgramSettings merged = MergeConfiguration(read, disk, window).settings;
  EXPECT_EQ(merged.BackupPath, "/new/");
  EXPECT_EQ(merged.MailTo, "theirs@example.org");
  EXPECT_EQ(merged.DiskQuota, 9u);
  EXPECT_TRUE(merged.ActivateSort);
  // The merge starts from a copy of the window's settings and skips the counts, so the file's 3 is
  // not taken over; AssignContent sets them from the tables.
  EXPECT_EQ(merged.NumberOfTasks, 0);
  EXPECT_TRUE(SameContent(read, read));
  // Tasks and schedules are empty on both sides; the changed settings alone make the difference.
  EXPECT_FALSE(SameContent(read, window));
}

}  // namespace
}  // namespace rezerv
