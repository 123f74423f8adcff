// The disk identity of a backup root: made once, read back as the administrator left it, never
// replaced when damaged; and the rule that tells whether a record's disk is in place.

#include "backup/disk_identity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/disk_id.h"
#include "platform/text_codec.h"
#include "support/faulty_system.h"
#include "support/mem_system.h"
#include "support/native_path.h"

namespace rezerv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Native;

class DiskIdentityTest : public ::testing::Test {
 protected:
  DiskIdentityTest() { system.AddFolder(Native("/media/backup")); }

  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& line : state.log.MemoLog) texts.push_back(line.substr(24));
    return texts;
  }

  const std::string root = Native("/media/backup/");
  const std::string file = root + ".rezerv-disk";
  testing::MemSystem system;  // Monday 4 March 2024
  testing::FaultySystem faulty{system};
  ProgramState state{faulty};
};

TEST_F(DiskIdentityTest, MadeOnceThenReadBackWithTheNameTheAdministratorGaveIt) {
  UseDiskIdentity(state, root);
  const uint64_t id = state.context.RunDiskId;
  ASSERT_NE(id, 0u);
  EXPECT_EQ(state.context.RunDiskName, DefaultDiskName(id));
  EXPECT_EQ(system.Contents(file), DiskIdentityText({id, DefaultDiskName(id)}));
  EXPECT_THAT(Messages(),
              ElementsAre("Корню копий " + root + " присвоена метка диска " + DefaultDiskName(id) +
                              " (" + DiskIdText(id) + ").",
                          "Диск копий: " + DefaultDiskName(id) + " (" + DiskIdText(id) + ")"));

  // The administrator names the disk in a Windows editor (Windows-1251, CR LF, blanks around).
  system.AddFile(file, platform::EncodeWindows1251Lossy("Id = " + DiskIdText(id) +
                                                        "\r\nName = Понедельник \r\n"));
  state.log.MemoLog.clear();
  UseDiskIdentity(state, root);
  EXPECT_EQ(state.context.RunDiskId, id);
  EXPECT_EQ(state.context.RunDiskName, "Понедельник");
  EXPECT_THAT(Messages(), ElementsAre("Диск копий: Понедельник (" + DiskIdText(id) + ")"));

  // Another root gets an identity of its own.
  system.AddFolder(Native("/media/other"));
  UseDiskIdentity(state, Native("/media/other/"));
  EXPECT_NE(state.context.RunDiskId, id);
}

// A file that holds no identity is left as it is and the run goes on without a disk; so does a
// root on which no file can be written.
TEST_F(DiskIdentityTest, ADamagedOrUnwritableFileLeavesTheRunWithoutADisk) {
  struct Case {
    const char* text;  // nullptr: no file, and writing fails
    const char* problem;
  };
  const Case cases[] = {
      {"Id=12345\nName=A\n", "значение Id не метка диска"},
      {"Name=A\n", "в файле нет строки Id="},
      {"", "в файле нет строки Id="},
      {nullptr, "Не могу записать метку диска "},
  };
  for (const Case& c : cases) {
    testing::MemSystem fresh;
    testing::FaultySystem failing{fresh};
    ProgramState run{failing};
    fresh.AddFolder(Native("/media/backup"));
    if (c.text) {
      fresh.AddFile(file, c.text);
    } else {
      failing.Fail(testing::FaultySystem::Call::kWriteFileAtomic, file);
    }
    run.context.RunDiskId = 7;  // left from an earlier run
    UseDiskIdentity(run, root);
    EXPECT_EQ(run.context.RunDiskId, 0u) << c.problem;
    EXPECT_EQ(run.context.RunDiskName, "") << c.problem;
    ASSERT_EQ(run.log.MemoLog.size(), 1u) << c.problem;
    EXPECT_THAT(run.log.MemoLog[0], HasSubstr("ОШИБКА! ")) << c.problem;
    EXPECT_THAT(run.log.MemoLog[0], HasSubstr(c.problem));
    EXPECT_THAT(run.log.MemoLog[0], HasSubstr(file));
    EXPECT_EQ(fresh.Contents(file), c.text ? std::optional<std::string>(c.text) : std::nullopt);
  }
}

// Whether a record's copy is on a disk in place: by its recorded disk, against both roots.
TEST_F(DiskIdentityTest, ARecordOfADiskAwayWaitsAYearThenIsGivenUp) {
  const uint64_t main_disk = 0x1111, reserve_disk = 0x2222, away = 0x3333;
  state.settings.BackupPath = root;
  state.settings.ReservedPath = Native("/media/reserve/");
  system.AddFile(file, "Id=" + DiskIdText(main_disk) + "\n");
  system.AddFile(Native("/media/reserve/.rezerv-disk"), "Id=" + DiskIdText(reserve_disk) + "\n");
  struct Case {
    uint64_t disk;
    const char* date;
    CopyDisk expected;
    const char* line;  // the log line, after its stamp; empty: none
  };
  const Case cases[] = {
      {0, "20200101", CopyDisk::kHere, ""},
      {main_disk, "20200101", CopyDisk::kHere, ""},
      {reserve_disk, "20240304", CopyDisk::kHere, ""},
      {away, "20240304", CopyDisk::kAway,
       "Файл 20240226_Docs.rar не обработан: копия на другом диске (0000000000003333)."},
      {away, "20230305", CopyDisk::kAway,
       "Файл 20240226_Docs.rar не обработан: копия на другом диске (0000000000003333)."},
      {away, "20230304", CopyDisk::kGivenUp,
       "ВНИМАНИЕ! Диск 0000000000003333 с копией 20240226_Docs.rar не подключался больше года: "
       "запланированная операция снята."},
  };
  RootDisks roots(state);
  for (const Case& c : cases) {
    state.log.MemoLog.clear();
    const ScheduleRecord record{"1", "0", "20240226_Docs.rar", c.date, c.disk};
    EXPECT_EQ(DiskOfCopy(state, record, "20240304", roots), c.expected) << c.line;
    EXPECT_EQ(Messages(), std::string(c.line).empty() ? std::vector<std::string>{}
                                                      : std::vector<std::string>{c.line});
  }
  // A root whose identity file is damaged holds no disk: its records wait.
  system.AddFile(file, "Id=damaged\n");
  RootDisks damaged(state);
  EXPECT_EQ(DiskOfCopy(state, {"1", "0", "20240226_Docs.rar", "20240304", main_disk}, "20240304",
                       damaged),
            CopyDisk::kAway);
  // The disk the run archives to is in place without a reading.
  state.context.RunDiskId = away;
  EXPECT_EQ(
      DiskOfCopy(state, {"1", "0", "20240226_Docs.rar", "20240304", away}, "20240304", damaged),
      CopyDisk::kHere);
}

}  // namespace
}  // namespace rezerv
