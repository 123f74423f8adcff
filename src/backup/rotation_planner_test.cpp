/*
 * Checks which schedule records a new archive gets and on which dates. A test puts a task row into
 * TaskGrid, runs the planner against a clock it controls, and compares what RenameGrid then holds,
 * in planning order. In the expected records 1 is the daily folder, 2 the periodic, 3 the weekly,
 * 4 the monthly and 5 the yearly one, while 0 as a target means deletion. The task start time and
 * the clock are separate inputs, and one case sets them on different days.
 */
#include "backup/rotation_planner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/error.h"
#include "support/mem_system.h"
#include "support/native_path.h"
#include "support/task_builder.h"

namespace rezerv {
namespace {

using platform::DateTime;
using testing::Native;

// With these defaults an archive made on a Monday in the first seven days of March goes through
// the whole chain of seven records. The month counts from 0, so "2" is compared as 3. The values
// are texts, as in the grid, so that a test can also put in something that is no number.
struct Task {
  std::string daily = "31";
  std::string weekly = "16";
  std::string monthly = "12";
  std::string week = "0";  // MonthlyFirstOrLastWeek
  std::string yearly = "70";
  std::string yearly_month = "2";  // March
  std::string days = "1111111";    // Monday ... Sunday
};

// One planned record without its file name: DirFrom, DirTo, Date.
struct Planned {
  std::string from, to, date;
  friend bool operator==(const Planned&, const Planned&) = default;
};

// Lets a failed comparison print the records as {1,0,20240404}; without it the test library would
// show their raw bytes.
std::ostream& operator<<(std::ostream& out, const Planned& p) {
  return out << "{" << p.from << "," << p.to << "," << p.date << "}";
}

class RotationPlannerTest : public ::testing::Test {
 protected:
  // Must stay above state, which is constructed from it: members are initialised in the order they
  // are declared.
  testing::MemSystem system;
  ProgramState state{system};

  int AddTask(const Task& task) {
    return testing::TaskBuilder("Docs")
        .Daily(task.daily)
        .Weekly(task.weekly)
        .Monthly(task.monthly)
        .MonthlyWeek(task.week)
        .Yearly(task.yearly)
        .YearlyMounth(task.yearly_month)
        .Days(task.days)
        .AddTo(state.TaskGrid);
  }

  // The records planned so far, each checked to name file_name.
  std::vector<Planned> Records(const std::string& file_name) {
    std::vector<Planned> planned;
    if (state.RenameGrid.IsEmpty()) return planned;
    for (const ScheduleRecord& r : state.RenameGrid.Records()) {
      // EXPECT rather than ASSERT, because ASSERT returns without a value and would not compile in
      // a function that returns a vector.
      EXPECT_EQ(r.FileName, file_name);
      planned.push_back({r.DirFrom, r.DirTo, r.Date});
    }
    return planned;
  }

  // The message texts of the log lines (after the stamp and its five blanks).
  std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    // 24 is the 19 characters of "2024-03-04 10:00:00" plus five blanks. A shorter line would make
    // substr throw.
    for (const std::string& line : state.log.MemoLog) texts.push_back(line.substr(24));
    return texts;
  }
};

// The clock is not set here; the expected log stamps rely on MemSystem starting at 2024-03-04
// 10:00:00.
TEST_F(RotationPlannerTest, WorkedExampleMonday4March2024) {
  int row = AddTask(Task{});
  DateTime t{2024, 3, 4, 10, 0, 0};
  PlanRotation(state, row, "20240304_Docs.rar", CopyFolder::kDaily, t);

  // From 4 March, 31 days lead to 4 April, 7 to 11 March and 7 * 16 = 112 to 24 June. The monthly
  // copy moves after one month and goes after 12 + 1 = 13, on 4 April 2025. The yearly one moves
  // in March 2025 and goes 70 years later, in 2095.
  EXPECT_EQ(Records("20240304_Docs.rar"), (std::vector<Planned>{{"1", "0", "20240404"},
                                                                {"1", "3", "20240311"},
                                                                {"3", "0", "20240624"},
                                                                {"3", "4", "20240404"},
                                                                {"4", "0", "20250404"},
                                                                {"4", "5", "20250304"},
                                                                {"5", "0", "20950304"}}));
  ASSERT_EQ(state.log.MemoLog.size(), 7u);
  EXPECT_EQ(state.log.MemoLog[0],
            "2024-03-04 10:00:00     Создано задание. 04.04.2024 удаление файла "
            "20240304_Docs.rar из каталога " +
                Native("Daily/"));
  EXPECT_EQ(state.log.MemoLog[1],
            "2024-03-04 10:00:00     Создано задание. 11.03.2024 перемещение файла "
            "20240304_Docs.rar из каталога " +
                Native("Daily/ в каталог Weekly/"));
  EXPECT_EQ(LogTexts()[5],
            "Создано задание. 04.03.2025 перемещение файла 20240304_Docs.rar из каталога " +
                Native("Monthly/ в каталог Yearly/"));
}

TEST_F(RotationPlannerTest, SameDayRerunAddsNothing) {
  int row = AddTask(Task{});
  DateTime t{2024, 3, 4, 10, 0, 0};
  PlanRotation(state, row, "20240304_Docs.rar", CopyFolder::kDaily, t);
  size_t lines = state.log.MemoLog.size();
  // A later hour of the same day gives the same "yyyymmdd" dates, so the seven records equal the
  // planned ones and are refused.
  system.SetNow({2024, 3, 4, 18, 30, 0});
  PlanRotation(state, row, "20240304_Docs.rar", CopyFolder::kDaily, {2024, 3, 4, 18, 30, 0});
  EXPECT_EQ(state.RenameGrid.RowCount(), 7);
  // The log line is written after a successful Add, so refused duplicates must leave the log as it
  // was.
  EXPECT_EQ(state.log.MemoLog.size(), lines);
}

struct PlanCase {
  const char* label;
  DateTime t;  // task start time, and the clock unless now is set
  Task task;
  int folder_code;  // the code of the folder the archive was stored in
  std::vector<Planned> expected;
  // DateTime{} stands for "not set". The field stays last so that the cases can leave it out.
  DateTime now{};
};

TEST_F(RotationPlannerTest, PlansByCountsWeekdaysAndCalendar) {
  // Starts from the default Task and applies the change, so a case names just the fields that
  // matter to it.
  auto task = [](auto change) {
    Task t;
    change(t);
    return t;
  };
  // The first cases stop the chain early: 6 daily days are below the 7 a weekly copy needs, and
  // Saturday is the second ticked day of "0010010", not the first. With weekly "1" the copy is
  // deleted after 7 * 1 days, the day it is moved.
  const PlanCase cases[] = {
      {"daily 0 deletes the new archive today",
       {2024, 3, 4},
       task([](Task& t) { t.daily = "0"; }),
       1,
       {{"1", "0", "20240304"}}},
      {"daily 6 plans only the daily deletion",
       {2024, 3, 4},
       task([](Task& t) { t.daily = "6"; }),
       1,
       {{"1", "0", "20240310"}}},
      {"Wednesday of a Wednesday and Saturday task takes the weekly copy",
       {2024, 3, 13},
       task([](Task& t) { t.days = "0010010"; }),
       2,
       {{"2", "0", "20240413"}, {"2", "3", "20240320"}, {"3", "0", "20240703"}}},
      {"Saturday of that task gets the daily deletion only",
       {2024, 3, 16},
       task([](Task& t) { t.days = "0010010"; }),
       2,
       {{"2", "0", "20240416"}}},
      {"weekly 1 moves and deletes on the same day",
       {2024, 3, 11},
       task([](Task& t) { t.weekly = "1"; }),
       1,
       {{"1", "0", "20240411"}, {"1", "3", "20240318"}, {"3", "0", "20240318"}}},
      {"monthly 0 moves and deletes on the same day",
       {2024, 3, 4},
       task([](Task& t) {
         // The deletion comes 0 + 1 months later, which is also the month of the move, so both
         // fall on 4 April.
         t.monthly = "0";
         // "5" means June, so this March copy gets no yearly records and the case stays on the
         // monthly ones.
         t.yearly_month = "5";
       }),
       1,
       {{"1", "0", "20240404"},
        {"1", "3", "20240311"},
        {"3", "0", "20240624"},
        {"3", "4", "20240404"},
        {"4", "0", "20240404"}}},
      {"first week: day 8 gets no monthly copy",
       {2024, 4, 8},
       Task{},
       1,
       {{"1", "0", "20240509"}, {"1", "3", "20240415"}, {"3", "0", "20240729"}}},
      {"last week: day 23 gets a monthly copy",
       {2024, 3, 23},
       task([](Task& t) {
         t.days = "0000010";
         // Day 23 is the first that passes the last-week test: 31 - 23 = 8.
         t.week = "1";
         t.yearly_month = "5";
       }),
       2,
       {{"2", "0", "20240423"},
        {"2", "3", "20240330"},
        {"3", "0", "20240713"},
        {"3", "4", "20240423"},
        {"4", "0", "20250423"}}},
      {"last week: day 22 gets none",
       {2024, 3, 22},
       task([](Task& t) {
         t.days = "0000100";
         // One day earlier 31 - 22 = 9 fails, so the plan ends with the weekly deletion.
         t.week = "1";
       }),
       2,
       {{"2", "0", "20240422"}, {"2", "3", "20240329"}, {"3", "0", "20240712"}}},
      {"last week of February from day 23",
       {2024, 2, 23},
       task([](Task& t) {
         t.days = "0000100";
         // The rule counts from 31 in February too, so day 23 passes although just six days of the
         // month follow it.
         t.week = "1";
       }),
       2,
       {{"2", "0", "20240325"},
        {"2", "3", "20240301"},
        {"3", "0", "20240614"},
        {"3", "4", "20240323"},
        {"4", "0", "20250323"}}},
      {"November moves to December of the same year",
       {2024, 11, 5},
       task([](Task& t) { t.days = "0100000"; }),
       2,
       {{"2", "0", "20241206"},
        {"2", "3", "20241112"},
        {"3", "0", "20250225"},
        {"3", "4", "20241205"},
        {"4", "0", "20251205"}}},
      {"December moves to January of the next year",
       {2024, 12, 2},
       Task{},
       1,
       {{"1", "0", "20250102"},
        {"1", "3", "20241209"},
        {"3", "0", "20250324"},
        {"3", "4", "20250102"},
        {"4", "0", "20260102"}}},
      {"day 31 becomes the last day of February",
       {2025, 1, 31},
       task([](Task& t) {
         t.days = "0000100";
         // One month after 31 January is cut to 28 February 2025, and 13 months after it to 28
         // February 2026. The 31-day count is not cut and runs on to 3 March.
         t.week = "1";
       }),
       2,
       {{"2", "0", "20250303"},
        {"2", "3", "20250207"},
        {"3", "0", "20250523"},
        {"3", "4", "20250228"},
        {"4", "0", "20260228"}}},
      {"day 31 into April and May",
       {2024, 3, 31},
       task([](Task& t) {
         t.days = "0000001";
         t.week = "1";
         // The move falls on 30 April and the deletion two months on, on 31 May. Both start from
         // day 31; had the deletion started from the cut date, it would be 30 May.
         t.monthly = "1";
         t.yearly_month = "5";
       }),
       2,
       {{"2", "0", "20240501"},
        {"2", "3", "20240407"},
        {"3", "0", "20240721"},
        {"3", "4", "20240430"},
        {"4", "0", "20240531"}}},
      {"last-week copy of 29 February in the yearly month, 70 years",
       {2024, 2, 29},
       task([](Task& t) {
         t.days = "0001000";
         t.week = "1";
         // "1" is February, so the yearly records follow. 2025 and 2025 + 70 = 2095 are common
         // years, and both dates become the 28th.
         t.yearly_month = "1";
       }),
       2,
       {{"2", "0", "20240331"},
        {"2", "3", "20240307"},
        {"3", "0", "20240620"},
        {"3", "4", "20240329"},
        {"4", "0", "20250329"},
        {"4", "5", "20250228"},
        {"5", "0", "20950228"}}},
      {"29 February kept for 3 years lands on a leap day",
       {2024, 2, 29},
       task([](Task& t) {
         t.days = "0001000";
         t.week = "1";
         t.yearly_month = "1";
         // 2025 + 3 = 2028 is a leap year. The day is taken from the start time, not from the move
         // already cut to the 28th, so the deletion is due on the 29th.
         t.yearly = "3";
       }),
       2,
       {{"2", "0", "20240331"},
        {"2", "3", "20240307"},
        {"3", "0", "20240620"},
        {"3", "4", "20240329"},
        {"4", "0", "20250329"},
        {"4", "5", "20250228"},
        {"5", "0", "20280229"}}},
      {"past midnight: day counts from the clock, the monthly copy for the archive's name",
       {2024, 3, 31, 23, 59, 0},
       task([](Task& t) {
         // The start time is a Sunday, the clock already shows Monday 1 April. The weekly copy is
         // planned because the weekday comes from the start time.
         t.days = "0000001";
         // Day 31 of the start time passes the last-week test, but the monthly dates take their
         // day from the clock: 1 May 2024 and 1 May 2025.
         t.week = "1";
         t.yearly_month = "5";
       }),
       2,
       {{"2", "0", "20240502"},
        {"2", "3", "20240408"},
        {"3", "0", "20240722"},
        {"3", "4", "20240501"},
        {"4", "0", "20250501"}},
       {2024, 4, 1, 0, 10, 0}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Records left from the previous case would show up in the comparison, and an equal one would
    // keep a new record from being added.
    state.RenameGrid.Clear();
    state.TaskGrid.Clear();
    // The clock has to be set before planning, since the day counts and the monthly copy read it.
    system.SetNow(c.now == DateTime{} ? c.t : c.now);
    int row = AddTask(c.task);
    // The name is stamped from the start time, so the case past midnight is still called
    // 20240331_Docs.rar.
    std::string file_name = platform::FormatYmd(c.t) + "_Docs.rar";
    PlanRotation(state, row, file_name, static_cast<CopyFolder>(c.folder_code), c.t);
    EXPECT_EQ(Records(file_name), c.expected);
  }
}

TEST_F(RotationPlannerTest, MonthlyCopyOn15JanuaryFor10Months) {
  system.SetNow({2024, 1, 15, 9, 0, 0});
  // Called directly, this needs no task row and no weekly copy. The move is due one month on, 15
  // February, and the deletion 10 + 1 = 11 months on, 15 December.
  PlanMonthlyCopy(state, 10, "20240115_Docs.rar");
  EXPECT_EQ(Records("20240115_Docs.rar"),
            (std::vector<Planned>{{"3", "4", "20240215"}, {"4", "0", "20241215"}}));
}

TEST(MonthsAheadTest, CarriesYearsBothWays) {
  struct Case {
    int year, month, k;
    const char* expected;
  };
  // The negative offsets check the rounding down. For January and -1 the month index is -1, which
  // must borrow a year and give December 2023; division that cuts towards zero would leave month
  // 0. March and -14 gives index -12, exactly one year back, so January 2023.
  const Case cases[] = {{2024, 11, 1, "202412"}, {2024, 12, 1, "202501"}, {2024, 3, 13, "202504"},
                        {2024, 1, 11, "202412"}, {2024, 1, 12, "202501"}, {2024, 1, 0, "202401"},
                        {2024, 1, -1, "202312"}, {2024, 3, -14, "202301"}};
  for (const Case& c : cases) {
    EXPECT_EQ(MonthsAhead(c.year, c.month, c.k), c.expected)
        << c.year << "-" << c.month << " + " << c.k;
  }
}

TEST_F(RotationPlannerTest, CountThatIsNoNumberThrowsAfterEarlierRecords) {
  struct Case {
    int column;
    const char* value;
    size_t planned_before;
  };
  // planned_before shows how far planning gets before it converts the bad count. Weekly fails
  // after the daily deletion and the weekly move, which makes 2; the yearly month after the two
  // monthly records, 5; the yearly count after the yearly move, 6.
  const Case cases[] = {{kDaily, "abc", 0},
                        {kWeekly, "", 2},
                        {kMonthly, "12x", 3},
                        {kYearlyMounth, "март", 5},
                        {kYearly, " ", 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    state.RenameGrid.Clear();
    state.TaskGrid.Clear();
    int row = AddTask(Task{});
    // The bad text replaces one cell of a valid row, so the failure can come from that column
    // alone.
    state.TaskGrid.SetCell(c.column, row, c.value);
    EXPECT_THROW(
        PlanRotation(state, row, "20240304_Docs.rar", CopyFolder::kDaily, {2024, 3, 4, 10, 0, 0}),
        Error);
    // Nothing is rolled back: the records planned before the throw stay in the grid.
    EXPECT_EQ(Records("20240304_Docs.rar").size(), c.planned_before);
  }
}

TEST_F(RotationPlannerTest, HugeCountsNeverGiveAnEightDigitDate) {
  int weeks_row = AddTask(Task{});
  // 7 * 2147483647 does not fit in 32 bits, so the product is formed in 64 and then cut to
  // 4,000,000 days, almost 11,000 years ahead.
  state.TaskGrid.SetCell(kWeekly, weeks_row, "2147483647");
  PlanRotation(state, weeks_row, "20240304_Docs.rar", CopyFolder::kDaily, {2024, 3, 4, 10, 0, 0});
  int days_row = AddTask(Task{});
  // This count is cut to -4,000,000 days. Being below 7 it plans the daily deletion and nothing
  // else, so this row adds one record to the seven of the first.
  state.TaskGrid.SetCell(kDaily, days_row, "-2147483648");
  PlanRotation(state, days_row, "20240304_Docs.rar", CopyFolder::kPeriodicaly,
               {2024, 3, 4, 10, 0, 0});

  std::vector<Planned> planned = Records("20240304_Docs.rar");
  // ASSERT stops the test here, because the lines below index up to element 7.
  ASSERT_EQ(planned.size(), 8u);
  EXPECT_EQ(planned[2].from + planned[2].to, "30");
  EXPECT_GT(planned[2].date.size(), 8u) << planned[2].date;  // a year after 9999
  EXPECT_EQ(planned[7].from + planned[7].to, "20");
  EXPECT_EQ(planned[7].date.front(), '-') << planned[7].date;  // a year before 1
}

TEST_F(RotationPlannerTest, AddScheduleRecordFillsTheEmptyRowAndNamesUnknownFoldersEmpty) {
  // Codes outside the copy folders, as a damaged call could pass them.
  const auto seven = static_cast<CopyFolder>(7), nine = static_cast<CopyFolder>(9);
  AddScheduleRecord(state, seven, CopyFolder::kDelete, "x.rar", "20240304");
  AddScheduleRecord(state, CopyFolder::kWeekly, nine, "x.rar", "20240305");
  // Repeats the first record, so the schedule stays at two rows and the log at two lines.
  AddScheduleRecord(state, seven, CopyFolder::kDelete, "x.rar", "20240304");
  ASSERT_EQ(state.RenameGrid.RowCount(), 2);
  // The record keeps the code "7" even though no folder belongs to it; the empty name shows in the
  // log text, which ends in a blank.
  EXPECT_EQ(state.RenameGrid.Record(0), (ScheduleRecord{"7", "0", "x.rar", "20240304"}));
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{
                            "Создано задание. 04.03.2024 удаление файла x.rar из каталога ",
                            "Создано задание. 05.03.2024 перемещение файла x.rar из каталога " +
                                Native("Weekly/ в каталог ")}));
}

}  // namespace
}  // namespace rezerv
