// Older copies are re-tested, those tested longest ago first, within the time budget; a damaged
// one is set aside and kept.

#include "backup/recheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/copy_finder.h"
#include "backup/damaged_archive.h"
#include "backup/recheck_index.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "support/mem_system.h"
#include "support/native_path.h"
#include "support/task_builder.h"

namespace rezerv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::Native;
using ::testing::Not;

class RecheckTest : public ::testing::Test {
 protected:
  RecheckTest() {
    state_.context.ProgramDir = Native("/prog/");
    state_.settings.BackupPath = Native("/main/");
    state_.settings.ReservedPath = Native("/reserve/");
    system_.SetNow({2024, 3, 10, 3, 0, 0});
    testing::TaskBuilder("Docs").AddTo(state_.TaskGrid);
    testing::TaskBuilder("Mail").Password("pw").AddTo(state_.TaskGrid);
  }

  // Each test takes minutes of the clock and ends with the code codes give its archive (0 when
  // none); the archives tested are recorded in order.
  void ArchiverTakes(int minutes, std::map<std::string, int> codes = {}) {
    system_.SetProcessHandler([this, minutes, codes](const testing::MemSystem::ProcessCall& call) {
      tested_.push_back(call.args.back());
      platform::DateTime now = system_.Now();
      now.minute += minutes;  // within the hour in these tests
      system_.SetNow(now);
      const auto code = codes.find(call.args.back());
      if (code == codes.end()) return std::optional(platform::ProcessEnd::Exited(0));
      for (const std::string& arg : call.args) {
        if (arg.starts_with("-ilog")) system_.AddFile(arg.substr(5), "CRC failed in a.txt\n");
      }
      return std::optional(platform::ProcessEnd::Exited(code->second));
    });
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& line : state_.log.MemoLog) texts.push_back(line.substr(24));
    return texts;
  }

  testing::MemSystem system_;
  ProgramState state_{system_};
  std::vector<std::string> tested_;
};

// The copies tested longest ago first, the older copy first among equals; an entry follows its
// copy into another copy folder; copies made today or tested within the interval wait; the
// budget ends the loop before the next test, and the index keeps today's date for each test and
// drops the entries of copies no longer there.
TEST_F(RecheckTest, OldestTestedFirstWithinTheBudget) {
  const std::string made_today = Native("/main/Daily/Docs/20240310_Docs.rar");
  const std::string tested_0301 = Native("/main/Daily/Docs/20240201_Docs.rar");
  const std::string tested_0201 = Native("/main/Daily/Docs/20240105_Docs.rar");
  const std::string moved_0115 = Native("/main/Monthly/Mail/20231231_Mail.rar");
  const std::string made_0102 = Native("/main/Weekly/Docs/20240102_Docs.rar");
  const std::string made_0203 = Native("/reserve/Daily/Mail/20240203_Mail.rar");
  const std::string made_0101 = Native("/reserve/Daily/Docs/20240101_Docs.rar");
  for (const std::string& copy :
       {made_today, tested_0301, tested_0201, moved_0115, made_0102, made_0203, made_0101}) {
    system_.AddFile(copy, "archive");
  }
  system_.AddFile(Native("/main/.rezerv-tested"),
                  "20240301 20240201_Docs.rar\n20240201 20240105_Docs.rar\n"
                  "20240115 20231231_Mail.rar\n20231201 20231101_Gone.rar\nnot an entry\n");
  state_.settings.RecheckMinutes = 10;
  ArchiverTakes(4);

  EXPECT_TRUE(RecheckOldCopies(state_));

  // 03:00, 03:04, 03:08 start a test; at 03:12 the ten minutes are spent.
  EXPECT_THAT(tested_, ElementsAre(made_0101, made_0102, moved_0115));
  EXPECT_EQ(system_.Contents(Native("/main/.rezerv-tested")),
            "20240310 20231231_Mail.rar\n20240310 20240102_Docs.rar\n"
            "20240201 20240105_Docs.rar\n20240301 20240201_Docs.rar\n");
  EXPECT_EQ(system_.Contents(Native("/reserve/.rezerv-tested")), "20240310 20240101_Docs.rar\n");
  EXPECT_THAT(Messages(),
              Contains("Повторная проверка копий остановлена: отведенное время истекло, ждут "
                       "проверки копий: 2"));
  EXPECT_THAT(Messages(), Contains("  Копия проверена, ошибок нет: " + moved_0115));
  EXPECT_THAT(state_.PagerMemo, IsEmpty());
  // The test is rar's own, with the task's password.
  const testing::MemSystem::ProcessCall& call = system_.processes()[2];
  EXPECT_EQ(call.program, Native("/prog/") + std::string(platform::kArchiverName));
  EXPECT_EQ(call.args[0], "t");
  if (platform::kPasswordOnStandardInput) {
    EXPECT_THAT(call.args, Contains("-p"));
    EXPECT_EQ(call.standard_input, "pw\n");
  } else {
    EXPECT_THAT(call.args, Contains("-ppw"));
  }

  // The next run goes on where this one stopped; a month after its last test a copy is due
  // again.
  for (const auto& [day, expected] : std::vector<std::pair<int, std::vector<std::string>>>{
           {11, {tested_0201, made_0203}}, {30, {}}, {31, {tested_0301}}}) {
    SCOPED_TRACE(day);
    tested_.clear();
    system_.SetNow({2024, 3, day, 3, 0, 0});
    EXPECT_TRUE(RecheckOldCopies(state_));
    EXPECT_EQ(tested_, expected);
  }
}

// Without the test of new archives, a copy without an entry was never tested and comes first;
// a budget of 0 tests nothing.
TEST_F(RecheckTest, UntestedCopiesFirstAndNoneWithoutABudget) {
  const std::string tested = Native("/main/Daily/Docs/20240101_Docs.rar");
  const std::string untested = Native("/main/Daily/Docs/20240305_Docs.rar");
  system_.AddFile(tested, "archive");
  system_.AddFile(untested, "archive");
  system_.AddFile(Native("/main/.rezerv-tested"), "20240102 20240101_Docs.rar\n");
  ArchiverTakes(1);

  state_.settings.RecheckMinutes = 0;
  EXPECT_TRUE(RecheckOldCopies(state_));
  EXPECT_THAT(system_.processes(), IsEmpty());

  state_.settings.RecheckMinutes = 10;
  state_.settings.VerifyArchives = false;
  EXPECT_TRUE(RecheckOldCopies(state_));
  EXPECT_THAT(tested_, ElementsAre(untested, tested));
}

// A copy the archiver finds damaged is renamed to its damaged name, its planned operations go,
// the run is told (an error line, a pager line, false) and the copy is kept when a new archive
// of its task passes its test later. A password that does not open a copy is a warning; a test
// that cannot run is an error that sets nothing aside.
TEST_F(RecheckTest, ADamagedCopyIsSetAsideAndKept) {
  const std::string damaged = Native("/main/Weekly/Docs/20240126_Docs.rar");
  const std::string other_password = Native("/main/Daily/Mail/20240127_Mail.rar");
  const std::string refused = Native("/main/Daily/Docs/20240128_Docs.rar");
  const std::string good = Native("/main/Daily/Docs/20240129_Docs.rar");
  for (const std::string& copy : {damaged, other_password, refused, good}) {
    system_.AddFile(copy, "archive");
  }
  state_.RenameGrid.Add({"3", "4", "20240126_Docs.rar", "20240320"});
  state_.RenameGrid.Add({"1", "0", "20240129_Docs.rar", "20240310"});
  state_.settings.RecheckMinutes = 10;
  ArchiverTakes(1, {{damaged, 3}, {other_password, 11}, {refused, 7}});

  EXPECT_FALSE(RecheckOldCopies(state_));

  const std::string aside = Native("/main/Weekly/Docs/20240126_Docs.damaged.rar");
  EXPECT_FALSE(system_.HasFile(damaged));
  EXPECT_TRUE(system_.HasFile(aside));
  EXPECT_TRUE(system_.HasFile(other_password));
  EXPECT_TRUE(system_.HasFile(refused));
  EXPECT_THAT(state_.RenameGrid.Records(),
              ElementsAre(ScheduleRecord{"1", "0", "20240129_Docs.rar", "20240310"}));
  EXPECT_THAT(Messages(), Contains("ОШИБКА! Копия " + damaged +
                                   " повреждена: проверка завершилась с кодом 3 [CRC failed in "
                                   "a.txt]! Переименована в " +
                                   aside + " и копией не считается!"));
  EXPECT_THAT(Messages(), Contains("ВНИМАНИЕ! Копию " + other_password +
                                   " не удалось проверить: пароль задачи Mail к ней не подходит."));
  EXPECT_THAT(Messages(), Contains("ОШИБКА! Копию " + refused +
                                   " не удалось проверить: проверка завершилась с кодом 7 [CRC "
                                   "failed in a.txt]!"));
  EXPECT_THAT(
      state_.PagerMemo,
      ElementsAre(
          platform::EncodeKoi8rLossy("ОШИБКА! Задача:Docs копия 20240126_Docs.rar ПОВРЕЖДЕНА!"),
          platform::EncodeKoi8rLossy("ОШИБКА! Задача:Docs копия 20240128_Docs.rar НЕ ПРОВЕРЕНА!")));
  EXPECT_EQ(system_.Contents(Native("/main/.rezerv-tested")),
            "20240310 20240127_Mail.rar\n20240310 20240129_Docs.rar\n"
            "damaged 20240126_Docs.damaged.rar\n");
  EXPECT_FALSE(system_.HasFile(Native("/prog/.rezerv-recheck.rarlog")));

  // No copy any more for the newest-copy guard or the restore's list, but a damaged file found.
  for (const FoundCopy& copy :
       FindCopies(system_, state_.settings, state_.context.ProgramDir, "Docs")) {
    EXPECT_NE(copy.path, aside);
  }
  EXPECT_THAT(FindDamagedArchives(system_, state_.settings, state_.context.ProgramDir, "Docs"),
              Not(IsEmpty()));
  // A new damaged archive replaces another one, but not the damaged old copy; nor does a new
  // archive that passes its test.
  const std::string new_damaged = Native("/main/Daily/Docs/20240310_Docs.rar");
  system_.AddFile(new_damaged, "damaged today");
  ASSERT_TRUE(SetDamagedArchiveAside(state_, new_damaged, "20240310", "Docs"));
  EXPECT_TRUE(system_.HasFile(aside));
  RemoveDamagedArchives(state_, "Docs");
  EXPECT_TRUE(system_.HasFile(aside));
  EXPECT_FALSE(system_.HasFile(Native("/main/Daily/Docs/20240310_Docs.damaged.rar")));
}

// The run is being stopped: the test ended by a signal ends the re-tests, nothing set aside.
TEST_F(RecheckTest, ASignalEndsTheRetests) {
  const std::string first = Native("/main/Daily/Docs/20240101_Docs.rar");
  const std::string second = Native("/main/Daily/Docs/20240102_Docs.rar");
  system_.AddFile(first, "archive");
  system_.AddFile(second, "archive");
  state_.settings.RecheckMinutes = 10;
  system_.SetProcessHandler([&](const testing::MemSystem::ProcessCall& call) {
    tested_.push_back(call.args.back());
    return std::optional(platform::ProcessEnd::Signaled(15));
  });

  EXPECT_FALSE(RecheckOldCopies(state_));

  EXPECT_THAT(tested_, ElementsAre(first));
  EXPECT_TRUE(system_.HasFile(first));
  EXPECT_THAT(Messages(), Contains(HasSubstr("проверка прервана сигналом 15")));
}

}  // namespace
}  // namespace rezerv
