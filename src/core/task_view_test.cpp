/*
 * Checks the readings of a task row by adding rows with chosen cell texts and comparing what the
 * view returns. The fixture owns the table, and GoogleTest builds a fresh fixture for each test,
 * so rows never pass from one test to the next. Within a test each case adds a row and reads it
 * through its own view.
 */
#include "core/task_view.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "support/task_builder.h"

namespace rezerv {
namespace {

using testing::TaskBuilder;

class TaskViewTest : public ::testing::Test {
 protected:
  // The view refers to the table member, so it may be handed back by value and stays usable as
  // long as the fixture lives.
  TaskView Add(const TaskBuilder& task) { return TaskView(tasks, task.AddTo(tasks)); }

  StringTable tasks{kTaskColumnCount};
};

TEST_F(TaskViewTest, SwitchedOffIsTheTrimmedZeroForARunAndTheExactZeroForTheList) {
  // The zero with a blank before it and a tab after it is where the two rules part: IsSwitchedOff
  // trims it to "0", while Mark compares the stored text and says on.
  const struct {
    const char* cell;
    bool switched_off;
    OnOffMark mark;
  } cases[] = {
      {"0", true, OnOffMark::kOff},   {"1", false, OnOffMark::kOn},  {"", false, OnOffMark::kNone},
      {" 0\t", true, OnOffMark::kOn}, {"00", false, OnOffMark::kOn}, {"нет", false, OnOffMark::kOn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("TaskOnOFF '") + c.cell + "'");
    const TaskView task = Add(TaskBuilder("T").OnOff(c.cell));
    EXPECT_EQ(task.IsSwitchedOff(), c.switched_off);
    EXPECT_EQ(task.Mark(), c.mark);
  }
}

TEST_F(TaskViewTest, WeekdayFlagsGiveTheDueDaysTheFolderAndTheFirstTickedDay) {
  const struct {
    const char* days;
    bool daily;
    int first_ticked;
  } cases[] = {
      {"1111111", true, 1},  {"0010010", false, 3}, {"0000000", false, 1},  // none ticked: Monday
      {"1111110", false, 1}, {"x1y1111", true, 2},  // a flag that is neither: not due, but not "0"
                                                    // either
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    const TaskView task = Add(TaskBuilder("T").Days(c.days));
    EXPECT_EQ(task.IsDaily(), c.daily);
    EXPECT_EQ(task.FirstFolder(), c.daily ? CopyFolder::kDaily : CopyFolder::kPeriodicaly);
    EXPECT_EQ(task.FirstTickedWeekday(), c.first_ticked);
    // Day w is character w - 1 of the text, so in "0010010" RunsOn is true for Wednesday and
    // Saturday.
    for (int w = 1; w <= 7; ++w) EXPECT_EQ(task.RunsOn(w), c.days[w - 1] == '1') << w;
  }
  // Empty flags (a row the editor never wrote) are no "0": a daily task due on no day.
  const TaskView empty = Add(TaskBuilder("E"));
  EXPECT_TRUE(empty.IsDaily());
  EXPECT_FALSE(empty.RunsOn(1));
}

TEST_F(TaskViewTest, CountsAreWholeNumbersOrAConversionError) {
  const TaskView task = Add(TaskBuilder("T")
                                .Daily(" 31")
                                .Weekly("-2")
                                .Monthly("0")
                                .Yearly("2147483647")
                                .YearlyMounth("11"));
  EXPECT_EQ(task.DailyCount(), 31);
  EXPECT_EQ(task.WeeklyCount(), -2);
  EXPECT_EQ(task.MonthlyCount(), 0);
  EXPECT_EQ(task.YearlyCount(), 2147483647);
  EXPECT_EQ(task.YearlyMonth(), 11);

  // A trailing blank is refused though a leading one is taken above, and an empty cell is an
  // error, not zero.
  const TaskView bad =
      Add(TaskBuilder("B").Daily("").Weekly("16 ").Monthly("12a").Yearly("1.5").YearlyMounth("x"));
  EXPECT_THROW(bad.DailyCount(), Error);
  EXPECT_THROW(bad.WeeklyCount(), Error);
  EXPECT_THROW(bad.MonthlyCount(), Error);
  EXPECT_THROW(bad.YearlyCount(), Error);
  EXPECT_THROW(bad.YearlyMonth(), Error);
}

TEST_F(TaskViewTest, MonthlyWeekIsFirstLastOrNeither) {
  EXPECT_EQ(Add(TaskBuilder("A").MonthlyWeek("0")).MonthlyCopyWeek(), MonthlyWeek::kFirst);
  EXPECT_EQ(Add(TaskBuilder("B").MonthlyWeek("1")).MonthlyCopyWeek(), MonthlyWeek::kLast);
  // The cell is compared without trimming or number conversion, so " 0" and "01" are neither.
  for (const char* cell : {"", " 0", "2", "01"}) {
    EXPECT_EQ(Add(TaskBuilder("C").MonthlyWeek(cell)).MonthlyCopyWeek(), MonthlyWeek::kNeither)
        << cell;
  }
}

TEST_F(TaskViewTest, SetTaskOnOffWritesTheFlagText) {
  const int row = TaskBuilder("T").OnOff("").AddTo(tasks);
  SetTaskOnOff(tasks, row, false);
  EXPECT_EQ(tasks.Cell(kTaskOnOFF, row), "0");
  SetTaskOnOff(tasks, row, true);
  EXPECT_EQ(tasks.Cell(kTaskOnOFF, row), "1");
}

}  // namespace
}  // namespace rezerv
