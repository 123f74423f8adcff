// The newest copy of a task still in the task list outlives its planned deletion while no newer
// copy is made.

#include "backup/newest_copy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/schedule_executor.h"
#include "support/mem_system.h"
#include "support/native_path.h"
#include "support/task_builder.h"

namespace rezerv {
namespace {

using testing::Native;

using ::testing::Contains;
using ::testing::ElementsAre;

class NewestCopyTest : public ::testing::Test {
 protected:
  NewestCopyTest() {
    state_.settings.BackupPath = Native("/main/");
    state_.settings.ReservedPath = Native("/reserve/");
    system_.AddFolder(Native("/main/Daily/Docs"));
    system_.AddFolder(Native("/reserve/Daily"));
    testing::TaskBuilder("Docs").AddTo(state_.TaskGrid);
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& line : state_.log.MemoLog) texts.push_back(line.substr(24));
    return texts;
  }

  testing::MemSystem system_;  // Monday 4 March 2024
  ProgramState state_{system_};
  ScheduleRunMemory run_;
};

// The due deletion of the only copy (a failing task made none since) waits a day, and the
// record shows its new date; the older copies go as planned.
TEST_F(NewestCopyTest, TheNewestCopysDeletionIsPostponedByADay) {
  system_.AddFile(Native("/main/Daily/Docs/20240301_Docs.rar"), "newest");
  system_.AddFile(Native("/main/Weekly/Docs/20240226_Docs.rar"), "older");
  system_.AddFile(Native("/main/Daily/Docs/20240225_Docs.rar"), "oldest");
  state_.RenameGrid.Assign({{"1", "0", "20240301_Docs.rar", "20240304"},
                            {"3", "0", "20240226_Docs.rar", "20240304"},
                            {"1", "0", "20240225_Docs.rar", "20240301"}});
  ExecuteSchedules(state_, run_);
  EXPECT_TRUE(system_.HasFile(Native("/main/Daily/Docs/20240301_Docs.rar")));
  EXPECT_FALSE(system_.HasFile(Native("/main/Weekly/Docs/20240226_Docs.rar")));
  EXPECT_FALSE(system_.HasFile(Native("/main/Daily/Docs/20240225_Docs.rar")));
  EXPECT_THAT(state_.RenameGrid.Records(),
              ElementsAre(ScheduleRecord{"1", "0", "20240301_Docs.rar", "20240305"}));
  EXPECT_THAT(Messages(),
              Contains("ВНИМАНИЕ! Удаление файла " + Native("/main/Daily/Docs/20240301_Docs.rar") +
                       " отложено на один день, до 05.03.2024: это самая новая копия "
                       "задачи Docs."));

  // The next day a new copy is there: the old one goes.
  system_.SetNow({2024, 3, 5, 10, 0, 0});
  system_.AddFile(Native("/main/Daily/Docs/20240305_Docs.rar"), "new");
  ExecuteSchedules(state_, run_);
  EXPECT_FALSE(system_.HasFile(Native("/main/Daily/Docs/20240301_Docs.rar")));
  EXPECT_EQ(state_.RenameGrid.Record(0), ScheduleRecord{});
}

// What counts: the date in the name, across every copy folder of the file's root, each folder once;
// only a task still in the list is protected; a second copy of the same date elsewhere lets
// this one go.
TEST_F(NewestCopyTest, OnlyTheLastCopyOfAListedTaskIsKept) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // besides /main/Daily/Docs/20240301_Docs.rar
    std::string reserved_path;
    const char* task;  // the task in the list
    bool postponed;
  };
  const Case cases[] = {
      {"only copy", {}, Native("/reserve/"), "Docs", true},
      // Each disk keeps its own newest copy.
      {"newer in the reserve root",
       {Native("/reserve/Daily/Docs/20240302_Docs.rar")},
       Native("/reserve/"),
       "Docs",
       true},
      {"newer in the monthly folder",
       {Native("/main/Monthly/Docs/20240303_Docs.rar")},
       Native("/reserve/"),
       "Docs",
       false},
      {"older elsewhere",
       {Native("/main/Yearly/Docs/20230301_Docs.rar")},
       Native("/reserve/"),
       "Docs",
       true},
      {"same date in the weekly folder",
       {Native("/main/Weekly/Docs/20240301_Docs.rar")},
       Native("/reserve/"),
       "Docs",
       false},
      {"both roots one folder", {}, Native("/main/"), "Docs", true},
      {"task removed from the list", {}, Native("/reserve/"), "Other", false},
      {"other files do not count",
       {Native("/main/Daily/Docs/20240303_Doc.rar"), Native("/main/Daily/Docs/2024030x_Docs.rar"),
        Native("/main/Daily/Docs/20240303_Docs.rar.tmp-01a44691-0123456789abcdef"),
        Native("/main/Daily/Docs/20240303_Docs.damaged.rar")},  // a damaged archive set aside
       Native("/reserve/"),
       "Docs",
       true},
  };
  for (const Case& c : cases) {
    testing::MemSystem system;
    ProgramState state(system);
    state.settings.BackupPath = Native("/main/");
    state.settings.ReservedPath = c.reserved_path;
    testing::TaskBuilder(c.task).AddTo(state.TaskGrid);
    system.AddFile(Native("/main/Daily/Docs/20240301_Docs.rar"));
    for (const std::string& file : c.files) system.AddFile(file);
    const ScheduleRecord record{"1", "0", "20240301_Docs.rar", "20240304"};
    const auto date = PostponedDeletionDate(
        state, record, Native("/main/"), Native("/main/Daily/Docs/20240301_Docs.rar"), "20240304");
    EXPECT_EQ(date.has_value(), c.postponed) << c.name;
    if (date) {
      EXPECT_EQ(*date, "20240305") << c.name;
    }
    EXPECT_EQ(state.log.MemoLog.size(), c.postponed ? 1u : 0u) << c.name;
  }
  // A file that is not there is not postponed: its deletion fails as before.
  EXPECT_EQ(
      PostponedDeletionDate(state_, {"1", "0", "20240301_Docs.rar", "20240304"}, Native("/main/"),
                            Native("/main/Daily/Docs/20240301_Docs.rar"), "20240304"),
      std::nullopt);
  // The month and the year turn.
  system_.AddFile(Native("/main/Daily/Docs/20231231_Docs.rar"));
  EXPECT_EQ(
      PostponedDeletionDate(state_, {"1", "0", "20231231_Docs.rar", "20231231"}, Native("/main/"),
                            Native("/main/Daily/Docs/20231231_Docs.rar"), "20231231"),
      "20240101");
}

}  // namespace
}  // namespace rezerv
