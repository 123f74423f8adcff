// A damaged copy repaired with the real archiver: a copy made with a recovery record, bytes in the
// middle overwritten and set aside under its damaged name, is mended by "rar r", tested, given its
// own name back and restored byte for byte; the damage the record cannot mend, and a copy without
// a record, leave the damaged archive as it was.

#include "backup/archive_repair.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>

#include "backup/archive_listing.h"
#include "backup/recheck_index.h"
#include "backup/staged_restore.h"
#include "platform/child_locale.h"
#include "support/test_system.h"

namespace rezerv::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr const char* kPassword = "тайна 42";

class ArchiveRepairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kRealRar)) GTEST_SKIP() << "the real archiver is not installed here";
    std::string noise;
    for (int i = 0; i < 600000; ++i) noise += static_cast<char>((i * 2654435761u) >> 24);
    WriteFile(dir_ / "data/noise.bin", noise);
    WriteFile(dir_ / "data/Отчёт.txt", "итоги года\n");
    MakeDirs(dir_ / "backup/Daily/Docs");
    MakeDirs(dir_ / "to");
  }

  // The copy of 4 March packed from data with the password (and a recovery record of percent),
  // then damaged: count bytes from the middle on overwritten; set aside under its damaged name.
  std::string DamagedCopy(int percent, size_t count) {
    const std::string copy = dir_ / "backup/Daily/Docs/20240304_Docs.rar";
    const std::string command = "cd " + dir_.path() + " && LC_ALL=C.UTF-8 " + kRealRar +
                                " a -r -m0 -idq -p'" + kPassword + "' " +
                                (percent > 0 ? "-rr" + std::to_string(percent) + "% " : "") + copy +
                                " data >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::string bytes = ReadFile(copy);
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + count; ++i) bytes[i] = 'X';
    fs::remove(copy);
    const std::string damaged = dir_ / "backup/Daily/Docs/20240304_Docs.damaged.rar";
    WriteFile(damaged, bytes);
    return damaged;
  }

  bool HasRecoveryRecord(const std::string& archive) {
    const ListingRead read = ReadCopyListing(*system_, kRealRar, dir_.path(), archive, "");
    EXPECT_TRUE(read.listing) << archive;
    return read.listing && read.listing->recovery_record;
  }

  // The four steps of a repair, as the restore window takes them.
  RepairOutcome Repair(const std::string& damaged, std::vector<std::string>* lines) {
    std::string error;
    std::optional<RepairPlan> plan = PrepareRepair(*system_, damaged, dir_.path(), &error);
    EXPECT_TRUE(plan) << error;
    if (!plan) return {};
    const auto environment = platform::Utf8LocaleForChild(*system_);
    std::unique_ptr<platform::ChildProcess> repair =
        StartRepairArchiver(*system_, *plan, kRealRar, environment);
    EXPECT_TRUE(repair);
    std::optional<platform::ProcessEnd> repair_end, test_end;
    if (repair) repair_end = repair->Wait();
    if (repair_end == platform::ProcessEnd::Exited(0)) {
      if (auto test = StartRepairedTest(*system_, *plan, kRealRar, environment, kPassword)) {
        test_end = test->Wait();
      }
    }
    RepairOutcome outcome =
        FinishRepair(*system_, *plan, repair_end, test_end, false, dir_ / "backup/", "20240320");
    *lines = RepairOutcomeLines(outcome, *plan, false);
    return outcome;
  }

  void ExpectNoWorkFolderLeft() {
    for (const auto& entry : fs::directory_iterator(dir_ / "backup/Daily/Docs")) {
      EXPECT_THAT(entry.path().filename().string(), ::testing::Not(HasSubstr(".rezerv-repair-")));
    }
  }

  TempDir dir_;
  platform::System* system_ = &RealSystem();
};

TEST_F(ArchiveRepairTest, ADamagedCopyWithARecoveryRecordIsMendedTestedRenamedAndRestored) {
  const std::string damaged = DamagedCopy(5, 2000);
  ASSERT_TRUE(HasRecoveryRecord(damaged));
  ASSERT_NE(std::system((std::string(kRealRar) + " t -y -p- -inul " + damaged).c_str()), 0)
      << "the damage must be real";
  WriteFile(dir_ / "backup/.rezerv-tested", "damaged 20240304_Docs.damaged.rar\n");

  std::vector<std::string> lines;
  const RepairOutcome outcome = Repair(damaged, &lines);
  ASSERT_TRUE(outcome.Succeeded()) << ::testing::PrintToString(lines);
  const std::string copy = dir_ / "backup/Daily/Docs/20240304_Docs.rar";
  EXPECT_EQ(lines[0], "Архив " + damaged + " восстановлен и проверен: ошибок нет!");
  EXPECT_EQ(lines[1], "  Копия: " + copy);
  EXPECT_FALSE(fs::exists(damaged));
  ExpectNoWorkFolderLeft();
  // The re-test record counts the copy as tested on the day of its repair.
  EXPECT_EQ(ReadRecheckIndex(*system_, dir_ / "backup/"),
            (RecheckIndex{{{"20240304_Docs.rar", "20240320"}}, {}}));

  RestoreRequest request{copy, kPassword, dir_ / "to", false, {}, nullptr};
  const RestoreRun run =
      RunRestore(*system_, request, dir_.path(), kRealRar, platform::Utf8LocaleForChild(*system_));
  ASSERT_EQ(run.error, "");
  EXPECT_TRUE(run.outcome.Succeeded());
  EXPECT_EQ(FileTree(dir_ / "to/data"), FileTree(dir_ / "data"));
}

TEST_F(ArchiveRepairTest, DamageBeyondTheRecordOrNoRecordLeavesTheDamagedArchiveAsItWas) {
  for (const int percent : {0, 1}) {
    SCOPED_TRACE(percent);
    // 1% of 600 kB mends about 6 kB; 100 kB overwritten are beyond it.
    const std::string damaged = DamagedCopy(percent, 100000);
    EXPECT_EQ(HasRecoveryRecord(damaged), percent > 0);
    const std::string before = ReadFile(damaged);
    std::vector<std::string> lines;
    const RepairOutcome outcome = Repair(damaged, &lines);
    EXPECT_FALSE(outcome.Succeeded());
    EXPECT_EQ(lines[0], "ОШИБКА! Архив " + damaged + " восстановить не удалось!");
    EXPECT_EQ(lines[1], "  Поврежденный архив оставлен как был");
    EXPECT_EQ(ReadFile(damaged), before);
    EXPECT_FALSE(fs::exists(dir_ / "backup/Daily/Docs/20240304_Docs.rar"));
    ExpectNoWorkFolderLeft();
    fs::remove(damaged);
  }

  // The copy's own name taken meanwhile (a later run of the same day): nothing is started.
  const std::string damaged = DamagedCopy(5, 2000);
  WriteFile(dir_ / "backup/Daily/Docs/20240304_Docs.rar", "a good copy");
  std::string error;
  EXPECT_FALSE(PrepareRepair(*system_, damaged, dir_.path(), &error));
  EXPECT_EQ(error, "Копия " + dir_ / "backup/Daily/Docs/20240304_Docs.rar" +
                       " уже есть: поврежденный архив оставлен как был");
  EXPECT_EQ(ReadFile(dir_ / "backup/Daily/Docs/20240304_Docs.rar"), "a good copy");
}

}  // namespace
}  // namespace rezerv::testing
