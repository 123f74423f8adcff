#include "program/program.h"

#include <gtest/gtest.h>

#include "support/test_system.h"

namespace rezerv {
namespace {

using testing::TestSystem;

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
  TestSystem system_;
  ProgramState state_{system_};
};

TEST_F(StartupFreeSpaceTest, ComparesTheFreeMegabytesWithTheQuota) {
  struct Case {
    uint32_t quota;
    bool show;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {4, false,
       {"ВНИМАНИЕ! На диске /opt/ свободно: 3145733 байт (3 Мбайт). Это меньше установленной "
        "квоты 4 Мбайт!"}},
      {3, false, {}},  // equal is enough
      {0, false, {}},
      {3, true, {"На диске /opt/ свободно: 3145733 байт (3 Мбайт)"}},
      {4, true,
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

}  // namespace
}  // namespace rezerv
