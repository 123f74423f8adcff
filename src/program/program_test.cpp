#include "program/program.h"

#include <gtest/gtest.h>

#include "support/mem_system.h"

namespace rezerv {
namespace {

using testing::MemSystem;

class StartupFreeSpaceTest : public ::testing::Test {
 protected:
  StartupFreeSpaceTest() {
    state_.context.ProgramDir = "/opt/rezerv/";
    system_.SetDrive("/opt/", uint64_t{3} * 1048576 + 5);  // 3 MB and 5 bytes
    system_.SetDrive("/mnt/backup/", std::nullopt);
  }
  // The message texts recorded, without their time stamps.
  std::vector<std::string> Check() {
    state_.log.MemoTmp.clear();
    CheckStartupFreeSpace(state_);
    std::vector<std::string> texts;
    for (const auto& line : state_.log.MemoTmp) texts.push_back(line.substr(24));
    return texts;
  }
  MemSystem system_;
  ProgramState state_{system_};
};

TEST_F(StartupFreeSpaceTest, ComparesTheFreeMegabytesWithTheQuota) {
  struct Case {
    uint32_t quota;
    bool show;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {4,
       false,
       {"ВНИМАНИЕ! На диске /opt/ свободно: 3145733 байт (3 Мбайт). Это меньше установленной "
        "квоты 4 Мбайт!"}},
      {3, false, {}},  // equal is enough
      {0, false, {}},
      {3, true, {"На диске /opt/ свободно: 3145733 байт (3 Мбайт)"}},
      {4,
       true,
       {"ВНИМАНИЕ! На диске /opt/ свободно: 3145733 байт (3 Мбайт). Это меньше установленной "
        "квоты 4 Мбайт!"}},
  };
  for (const Case& c : cases) {
    state_.settings.DiskQuota = c.quota;
    state_.settings.ShowFreeSpaceOnStartup = c.show;
    EXPECT_EQ(Check(), c.expected) << c.quota << " " << c.show;
  }
}

TEST_F(StartupFreeSpaceTest, DotMeansTheProgramFolderAndAnUnknownSpaceIsSaidOnce) {
  state_.settings.BackupPath = "./";
  state_.settings.DiskQuota = 0;
  state_.settings.ShowFreeSpaceOnStartup = true;
  EXPECT_EQ(Check(), std::vector<std::string>{"На диске /opt/ свободно: 3145733 байт (3 Мбайт)"});
  state_.settings.BackupPath = "/mnt/backup/";
  EXPECT_EQ(Check(), std::vector<std::string>{
                         "ВНИМАНИЕ! Не удалось определить свободное место на диске /mnt/backup/"});
}

// A relative root lies below ProgramDir during a run, and is measured there, not below the
// folder the program was started from.
TEST_F(StartupFreeSpaceTest, ARelativeRootIsMeasuredBelowTheProgramFolder) {
  system_.SetDrive("/opt/rezerv/Копии/", uint64_t{7} * 1048576);
  state_.settings.DiskQuota = 0;
  state_.settings.ShowFreeSpaceOnStartup = true;
  state_.settings.BackupPath = "Копии/";
  EXPECT_EQ(Check(), std::vector<std::string>{
                         "На диске /opt/rezerv/Копии/ свободно: 7340032 байт (7 Мбайт)"});
  state_.settings.BackupPath = "Копии/Ежедневные/";
  EXPECT_EQ(Check(), std::vector<std::string>{
                         "На диске /opt/rezerv/Копии/ свободно: 7340032 байт (7 Мбайт)"});
}

// A start in batch mode that a bad number in the configuration ends: the message goes to standard
// error and the system log through the system, and no window is made.
TEST(RunProgramTest, AnErrorThatEndsABatchStartGoesToStandardErrorAndTheSystemLog) {
  MemSystem system;
  system.SetProgramDir("/opt/rezerv/");
  system.AddFile("/opt/rezerv/Backup.cfg", "[Settings]\nDiskQuota=lots\n");
  bool window_made = false;
  int exit_code = RunProgram(system, "", [&window_made](ProgramState&) {
    window_made = true;
    return std::unique_ptr<Frontend>();
  });
  EXPECT_EQ(exit_code, 1);
  EXPECT_FALSE(window_made);
  EXPECT_TRUE(system.new_files_private()) << "the umask is set before anything is read";
  ASSERT_EQ(system.system_log().size(), 1u);
  EXPECT_NE(system.system_log()[0].find("lots"), std::string::npos) << system.system_log()[0];
  EXPECT_EQ(system.standard_error(), "rezerv: " + system.system_log()[0] + "\n");
  EXPECT_EQ(system.Contents("/opt/rezerv/Backup.cfg"), "[Settings]\nDiskQuota=lots\n");
  EXPECT_FALSE(system.HasFile("/opt/rezerv/Backup.log"));
}

}  // namespace
}  // namespace rezerv
