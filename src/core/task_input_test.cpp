// The task editor's record rules without the window: a record read into the editor's fields,
// the refusals of OK in their order, and the record written from accepted fields.

#include "core/task_input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/source_folders.h"
#include "core/task_record.h"
#include "platform/error.h"
#include "support/task_builder.h"

namespace rezerv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One message covers both a missing name and a missing folder list, so both cases compare with it.
const char kRequired[] =
    "Необходимо обязательно заполнить поле 'Наименование' и выберите каталоги архивации.";

// The record lands in row 0, because the first added task fills the empty row of a new table.
StringTable TableOf(const testing::TaskBuilder& task) {
  StringTable tasks(kTaskColumnCount);
  task.AddTo(tasks);
  return tasks;
}

// The common starting record: a test changes only the cells it is about, and the rest stays
// acceptable to TaskInputOf, the month above all.
testing::TaskBuilder Stored() {
  testing::TaskBuilder task("Почта");
  task.EditorDefaults().Directory("\"/srv/mail\" \"/srv/misc\"").Exceptions("bak; tmp; ");
  return task;
}

// The table ends with this call. The result outlives it because TaskInput holds its texts in
// strings of its own.
TaskInput InputOf(const testing::TaskBuilder& task) {
  const StringTable tasks = TableOf(task);
  return TaskInputOf(TaskView(tasks, 0));
}

TEST(TaskInputTest, ANewTasksFieldsWriteTheEditorDefaults) {
  TaskInput input;
  input.name = "  Документы ";
  input.folders = {"/home/office/Документы"};
  // A new table already has an empty row 0, which WriteTaskRecord can fill without adding one.
  // TaskLastRun is not written and stays empty.
  StringTable tasks(kTaskColumnCount);
  WriteTaskRecord(input, tasks, 0);
  EXPECT_EQ(tasks.Row(0), testing::TaskBuilder("Документы")
                              .EditorDefaults()
                              .Directory("\"/home/office/Документы\"")
                              .Cells());
}

TEST(TaskInputTest, AStoredRecordReadAndWrittenUnchangedOnlySwitchesTheTaskOn) {
  // Each record takes another path through reading and writing: daily mode, periodic mode with a
  // last-week copy, a yearly copy switched off, neither mode, and a sealed password. In the third
  // the edit shows 70, yet "0" must be written back. In the fourth the last run date must survive,
  // since the writer leaves that cell alone.
  const testing::TaskBuilder records[] = {
      Stored(),
      Stored().Days("1111100").Daily("14").Weekly("8").Monthly("6").MonthlyWeek("1"),
      Stored().Yearly("0").YearlyMounth("11").Password("секрет").OnOff("0"),
      Stored().Daily("0").Weekly("0").Days("1010100").LastRun("01.03.2024"),
      Stored().Password(std::string(kSealedPasswordMark) + "AAAAsealed=="),
  };
  for (const testing::TaskBuilder& record : records) {
    StringTable tasks = TableOf(record);
    WriteTaskRecord(TaskInputOf(TaskView(tasks, 0)), tasks, 0);
    std::vector<std::string> expected = record.Cells();
    // The one cell allowed to differ: saving switches a task on even if it was stored as "0".
    expected[kTaskOnOFF] = "1";
    EXPECT_EQ(tasks.Row(0), expected);
  }
}

TEST(TaskInputTest, TheModeComesFromTheWeekdaysThenTheCounts) {
  struct Case {
    const char* daily;
    const char* weekly;
    const char* days;
    TaskMode mode;
  };
  // The rows follow the order of the decision. "31", "16" is daily with all seven flags set but
  // periodic once two are off, and dropping Weekly to "0" brings daily back through the count.
  const Case cases[] = {
      {"31", "16", "1111111", TaskMode::kDaily},     // no weekday "0": every day
      {"0", "0", "1111111", TaskMode::kDaily},       // whatever the counts
      {"31", "16", "1111100", TaskMode::kPeriodic},  // Weekly not "0"
      {"31", "0", "1111100", TaskMode::kDaily},      // no weekly copies, Daily not "0"
      {"0", "0", "1111100", TaskMode::kNeither},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.daily) + " " + c.weekly + " " + c.days);
    const TaskInput input = InputOf(Stored().Daily(c.daily).Weekly(c.weekly).Days(c.days));
    EXPECT_EQ(input.mode, c.mode);
    EXPECT_EQ(input.daily_count, c.daily);
    EXPECT_EQ(input.weekly_count, c.weekly);
    // Index 5 is Saturday, the first day that "1111100" leaves out. The tick must follow its own
    // flag, even where the mode came out as daily.
    EXPECT_EQ(input.weekdays[5], c.days[5] == '1');
  }
}

TEST(TaskInputTest, ACopySwitchedOffByZeroShowsItsDefaultCount) {
  // The stored zero shows only in the flag. Daily and weekly edits differ: they would show "0"
  // itself.
  const TaskInput off = InputOf(Stored().Monthly("0").Yearly("0"));
  EXPECT_FALSE(off.monthly);
  EXPECT_EQ(off.monthly_count, "12");
  EXPECT_FALSE(off.yearly);
  EXPECT_EQ(off.yearly_count, "70");
  const TaskInput on = InputOf(Stored().Monthly("6").Yearly("3"));
  EXPECT_TRUE(on.monthly);
  EXPECT_EQ(on.monthly_count, "6");
  EXPECT_EQ(on.yearly_count, "3");
}

TEST(TaskInputTest, TheFoldersAreReadOnceEach) {
  // /a comes twice, and its first place must be the one kept.
  const TaskInput input = InputOf(Stored().Directory("\"/a\" \"/b\" \"/a\" \"/c\""));
  EXPECT_THAT(input.folders, ElementsAre("/a", "/b", "/c"));
  EXPECT_EQ(input.exceptions, "bak; tmp; ");
}

TEST(TaskInputTest, ASealedPasswordIsNotShownAndIsKeptUntilANewOneIsTyped) {
  const std::string sealed = std::string(kSealedPasswordMark) + "AAAAsealed==";
  StringTable tasks = TableOf(Stored().Password(sealed));
  TaskInput input = TaskInputOf(TaskView(tasks, 0));
  EXPECT_TRUE(input.keep_sealed_password);
  EXPECT_EQ(input.password, "");
  EXPECT_EQ(input.password_repeat, "");
  // The flag is set and the password empty, so the write must leave the sealed text in the cell.
  WriteTaskRecord(input, tasks, 0);
  EXPECT_EQ(tasks.Cell(kTaskPassword, 0), sealed);
  // The flag is still set from reading; the typed text alone must be enough to replace the sealed
  // password.
  input.password = input.password_repeat = "новый";
  WriteTaskRecord(input, tasks, 0);
  EXPECT_EQ(tasks.Cell(kTaskPassword, 0), "новый");

  // The counterpart: a readable password fills both edits, so saving without touching them passes
  // the repetition check.
  const TaskInput plain = InputOf(Stored().Password("секрет"));
  EXPECT_FALSE(plain.keep_sealed_password);
  EXPECT_EQ(plain.password, "секрет");
  EXPECT_EQ(plain.password_repeat, "секрет");
}

TEST(TaskInputTest, ARecordWhoseMonthIsNoMonthCannotBeShown) {
  // An empty text, one past December, one below January and a word must all end in the same
  // message, with the stored text quoted in it.
  for (const char* month : {"", "12", "-1", "x"}) {
    SCOPED_TRACE(month);
    try {
      InputOf(Stored().YearlyMounth(month));
      // Reached only when nothing was thrown; without it a month accepted by mistake would pass
      // the test unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.what(), "Задачу Почта нельзя открыть: месяц годовой копии '" +
                                  std::string(month) + "' не является числом от 0 до 11.");
    }
  }
  // Blanks around the number are trimmed before conversion, and 11 is the last month allowed.
  EXPECT_EQ(InputOf(Stored().YearlyMounth(" 11 ")).month, 11);
}

TEST(TaskInputTest, TheRecordIsWrittenByTheEditorsRules) {
  // Counts other than the defaults, so a cell left alone can be told from one overwritten with 31
  // or 16.
  StringTable tasks = TableOf(Stored().Daily("14").Weekly("8"));
  TaskInput input = TaskInputOf(TaskView(tasks, 0));
  input.mode = TaskMode::kDaily;
  // Ticks days 2, 4 and 6. Daily mode must ignore them and write "1" for all seven.
  input.weekdays = {false, true, false, true, false, true, false};
  input.daily_count = "";      // not written: the record keeps 14
  input.weekly_count = " 5 ";  // trimmed
  input.monthly_count = "";    // a monthly copy without a count keeps one
  input.yearly = false;        // the count does not matter
  input.month = -1;            // none chosen
  input.name = "\tПочта 2 ";
  WriteTaskRecord(input, tasks, 0);
  EXPECT_EQ(tasks.Cell(kTaskName, 0), "Почта 2");
  EXPECT_EQ(tasks.Cell(kDaily, 0), "14");
  EXPECT_EQ(tasks.Cell(kWeekly, 0), "5");
  for (int day = 1; day <= 7; ++day) EXPECT_EQ(tasks.Cell(WeekdayColumn(day), 0), "1");
  EXPECT_EQ(tasks.Cell(kMonthly, 0), "1");
  EXPECT_EQ(tasks.Cell(kYearly, 0), "0");
  EXPECT_EQ(tasks.Cell(kYearlyMounth, 0), "0");

  // The same input is written again with only the mode changed. The ticks were not altered by the
  // first write, so the even days now get "1" and the odd ones "0".
  input.mode = TaskMode::kPeriodic;
  WriteTaskRecord(input, tasks, 0);
  for (int day = 1; day <= 7; ++day) {
    EXPECT_EQ(tasks.Cell(WeekdayColumn(day), 0), day % 2 == 0 ? "1" : "0") << day;
  }
}

TEST(TaskInputTest, TheNameAndTheFoldersAreRequiredAndTheNameFollowsItsRules) {
  const StringTable tasks = TableOf(Stored());
  TaskInput input;
  input.folders = {"/srv/docs"};
  // Not empty as typed, but nothing is left after trimming, so it counts as missing.
  input.name = "   ";
  EXPECT_THAT(NameAndFolderProblems(input, tasks, -1), ElementsAre(kRequired));
  input.name = "Отчёты";
  input.folders.clear();
  EXPECT_THAT(NameAndFolderProblems(input, tasks, -1), ElementsAre(kRequired));
  input.folders = {"/srv/docs"};
  EXPECT_THAT(NameAndFolderProblems(input, tasks, -1), IsEmpty());
  input.name = " Почта ";  // the name of the task in row 0
  EXPECT_THAT(NameAndFolderProblems(input, tasks, -1),
              ElementsAre("Задача с наименованием 'Почта' уже есть."));
  // The same name and table pass once own_row points at row 0, which the duplicate search then
  // skips.
  EXPECT_THAT(NameAndFolderProblems(input, tasks, 0), IsEmpty());  // its own name
}

TEST(TaskInputTest, TheValueRefusalsComeInTheirOrder) {
  TaskInput input;
  input.folders = {"/srv/docs"};
  // The defaults 31, 16, 12 and 70 lie within their ranges, and two empty passwords match.
  EXPECT_THAT(ValueProblems(input), IsEmpty());
  input.monthly_count = "";  // allowed: written as "1"
  input.yearly_count = "";
  EXPECT_THAT(ValueProblems(input), IsEmpty());

  input.daily_count = "0";
  // Refused, unlike the empty monthly count still set from above: that one adds no message, so
  // three count refusals are expected and not four.
  input.weekly_count = "";
  input.yearly_count = "x";
  // The name alone is exactly at the limit of 2047; the two quotes put around it make the value
  // 2049 characters long.
  input.folders = {std::string(kMaxTaskValueLength, 'a')};
  // No quotes are added to this value, so it needs the extra character to pass the limit.
  input.exceptions = std::string(kMaxTaskValueLength + 1, 'b');
  // The two differ only in the case of the first letter, which is enough for a mismatch.
  input.password = "Секрет";
  input.password_repeat = "секрет";
  EXPECT_THAT(
      ValueProblems(input),
      ElementsAre("Поле 'Хранить (дней):' должно содержать целое число от 1 до 100000.",
                  "Поле 'Хранить (недель):' должно содержать целое число от 0 до 100000.",
                  "Поле 'Хранить (лет):' должно содержать целое число от 0 до 100000.",
                  "Список каталогов для архивации длиннее 2047 символов. Уберите часть каталогов.",
                  "Список исключаемых расширений длиннее 2047 символов. Отметьте часть из них.",
                  "Пароль не совпадает! Повторите ввод пароля."));

  // Starts from fresh fields with matching passwords, because the mark is looked for only when the
  // repetition agrees. The message names the mark and not the password typed.
  TaskInput sealed;
  sealed.folders = {"/srv/docs"};
  sealed.password = sealed.password_repeat = std::string(kSealedPasswordMark) + "x";
  EXPECT_THAT(ValueProblems(sealed), ElementsAre("Пароль не может начинаться с " +
                                                 std::string(kSealedPasswordMark) + "."));
}

}  // namespace
}  // namespace rezerv
