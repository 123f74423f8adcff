// A damaged archive is set aside under a name no copy has, and at most one per task is kept.

#include "backup/damaged_archive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/copy_finder.h"
#include "support/faulty_system.h"
#include "support/mem_system.h"
#include "support/native_path.h"

namespace rezerv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::Native;

class DamagedArchiveTest : public ::testing::Test {
 protected:
  DamagedArchiveTest() {
    state_.context.ProgramDir = Native("/prog/");
    state_.settings.BackupPath = Native("/main/");
    state_.settings.ReservedPath = Native("/reserve/");
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& line : state_.log.MemoLog) texts.push_back(line.substr(24));
    return texts;
  }

  testing::MemSystem system_;
  testing::FaultySystem faulty_{system_};
  ProgramState state_{faulty_};
};

// The new damaged archive takes the damaged name; the task's older damaged archives go, in
// every folder of both roots and of the same day, while its copies, another task's damaged
// archive and the damaged name of a task whose name only begins the same stay.
TEST_F(DamagedArchiveTest, TheNewestDamagedArchiveIsTheOnlyOneKept) {
  const std::string archive = Native("/main/Daily/Docs/20240304_Docs.rar");
  system_.AddFile(archive, "damaged today");
  const std::vector<std::string> older = {
      Native("/main/Daily/Docs/20240304_Docs.damaged.rar"),  // an earlier run of the day
      Native("/main/Daily/Docs/20240301_Docs.damaged.rar"),
      Native("/reserve/Periodicaly/Docs/20240226_Docs.damaged.rar"),
  };
  for (const std::string& path : older) system_.AddFile(path, "damaged before");
  const std::vector<std::string> kept = {
      Native("/main/Daily/Docs/20240301_Docs.rar"),
      Native("/main/Daily/Other/20240301_Other.damaged.rar"),
      Native("/main/Daily/Docs.old/20240301_Docs.old.damaged.rar"),
  };
  for (const std::string& path : kept) system_.AddFile(path, "not Docs's damaged archive");

  const std::optional<std::string> aside =
      SetDamagedArchiveAside(state_, archive, "20240304", "Docs");

  ASSERT_EQ(aside, Native("/main/Daily/Docs/20240304_Docs.damaged.rar"));
  EXPECT_EQ(system_.Contents(*aside), "damaged today");
  EXPECT_FALSE(system_.HasFile(archive));
  for (const std::string& path : older) {
    if (path == *aside) continue;
    EXPECT_FALSE(system_.HasFile(path)) << path;
  }
  for (const std::string& path : kept) EXPECT_TRUE(system_.HasFile(path)) << path;
  EXPECT_THAT(Messages(),
              ElementsAre("Удален прежний поврежденный архив задачи Docs: " + older[1],
                          "Удален прежний поврежденный архив задачи Docs: " + older[2]));
  // Neither the restore's list nor the newest-copy guard takes it for a copy.
  const std::vector<FoundCopy> copies =
      FindCopies(system_, state_.settings, state_.context.ProgramDir, "Docs");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].path, kept[0]);

  // A later archive that passes its test takes the last one away.
  state_.log.MemoLog.clear();
  RemoveDamagedArchives(state_, "Docs");
  EXPECT_FALSE(system_.HasFile(*aside));
  EXPECT_THAT(FindDamagedArchives(system_, state_.settings, state_.context.ProgramDir, "Docs"),
              IsEmpty());
  EXPECT_THAT(Messages(), ElementsAre("Удален прежний поврежденный архив задачи Docs: " + *aside));
  for (const std::string& path : kept) EXPECT_TRUE(system_.HasFile(path)) << path;
}

// Under a relative root the finder names the files from the program folder, the run from the
// working directory: the one just set aside is still told apart and kept.
TEST_F(DamagedArchiveTest, TheOneSetAsideStaysUnderARelativeRoot) {
  state_.settings.BackupPath = Native("./");
  state_.settings.ReservedPath = "";
  system_.AddFile(Native("/prog/Daily/Docs/20240304_Docs.rar"), "damaged today");
  system_.AddFile(Native("/prog/Daily/Docs/20240301_Docs.damaged.rar"), "damaged before");
  ASSERT_TRUE(system_.SetCurrentDirectory(Native("/prog/")));
  const std::optional<std::string> aside =
      SetDamagedArchiveAside(state_, Native("./Daily/Docs/20240304_Docs.rar"), "20240304", "Docs");
  ASSERT_EQ(aside, Native("./Daily/Docs/20240304_Docs.damaged.rar"));
  EXPECT_TRUE(system_.HasFile(Native("/prog/Daily/Docs/20240304_Docs.damaged.rar")));
  EXPECT_FALSE(system_.HasFile(Native("/prog/Daily/Docs/20240301_Docs.damaged.rar")));
}

// A damaged archive that cannot be renamed must not keep a copy's name: it is deleted, and the
// line says so; when that fails too, the line gives both reasons.
TEST_F(DamagedArchiveTest, OneThatCannotBeRenamedIsDeleted) {
  using Call = testing::FaultySystem::Call;
  const std::string archive = Native("/main/Daily/Docs/20240304_Docs.rar");
  const std::string aside = Native("/main/Daily/Docs/20240304_Docs.damaged.rar");
  system_.AddFile(archive, "damaged");
  faulty_.Fail(Call::kRenameFile, archive, "Input/output error");
  EXPECT_EQ(SetDamagedArchiveAside(state_, archive, "20240304", "Docs"), std::nullopt);
  EXPECT_FALSE(system_.HasFile(archive));
  EXPECT_FALSE(system_.HasFile(aside));
  EXPECT_THAT(Messages(),
              ElementsAre("ОШИБКА! Поврежденный архив " + archive + " не удалось переименовать в " +
                          aside + ": Input/output error. Архив удален, копией он не считается!"));

  state_.log.MemoLog.clear();
  system_.AddFile(archive, "damaged");
  faulty_.Fail(Call::kDeleteFile, archive);
  EXPECT_EQ(SetDamagedArchiveAside(state_, archive, "20240304", "Docs"), std::nullopt);
  EXPECT_THAT(Messages(), Contains(HasSubstr(": Input/output error. Удалить его тоже не удалось: "
                                             "Permission denied!")));
}

// Older copies that a re-test set aside stay when a new damaged archive comes: those the index of
// their root names, and every one under a root whose index cannot be read. Each root's index is
// read once for all of its damaged archives.
TEST_F(DamagedArchiveTest, CopiesSetAsideByAReTestStayAndEachIndexIsReadOnce) {
  system_.AddFile(Native("/main/.rezerv-tested"),
                  "damaged 20240105_Docs.damaged.rar\ndamaged 20231201_Docs.damaged.rar\n");
  const std::vector<std::string> kept = {
      Native("/main/Weekly/Docs/20240105_Docs.damaged.rar"),
      Native("/main/Monthly/Docs/20231201_Docs.damaged.rar"),
      Native("/reserve/Weekly/Docs/20240112_Docs.damaged.rar"),
      Native("/reserve/Monthly/Docs/20231101_Docs.damaged.rar"),
  };
  for (const std::string& path : kept) system_.AddFile(path, "set aside by a re-test");
  const std::string unknown = Native("/main/Daily/Docs/20240301_Docs.damaged.rar");
  system_.AddFile(unknown, "damaged before");
  faulty_.Fail(testing::FaultySystem::Call::kReadFile, Native("/reserve/.rezerv-tested"));
  const std::string archive = Native("/main/Daily/Docs/20240304_Docs.rar");
  system_.AddFile(archive, "damaged today");

  ASSERT_TRUE(SetDamagedArchiveAside(state_, archive, "20240304", "Docs"));

  for (const std::string& path : kept) EXPECT_TRUE(system_.HasFile(path)) << path;
  EXPECT_FALSE(system_.HasFile(unknown));
  EXPECT_THAT(faulty_.failed(), ElementsAre("ReadFile " + Native("/reserve/.rezerv-tested")));
}

}  // namespace
}  // namespace rezerv
