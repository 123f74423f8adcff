#include "support/mem_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.h"

namespace rezerv::testing {
namespace {

using ::testing::UnorderedElementsAre;

std::string Reason(const platform::Status& status) { return status.ok() ? "OK" : status.reason(); }

TEST(MemSystemTest, CopyAndRenameNeverReplaceAndNeedTheTargetFolder) {
  MemSystem system;
  system.AddFile("/b/a.rar", "A");
  system.AddFile("/b/b.rar", "B");
  system.AddFolder("/b/sub");

  EXPECT_EQ(Reason(system.CopyFileNoReplace("/b/a.rar", "/b/b.rar")), "File exists");
  EXPECT_EQ(Reason(system.CopyFileNoReplace("/b/a.rar", "/b/sub")), "File exists");
  EXPECT_EQ(Reason(system.CopyFileNoReplace("/b/missing", "/b/c.rar")),
            "No such file or directory");
  EXPECT_EQ(Reason(system.CopyFileNoReplace("/b/sub", "/b/c.rar")), "Is a directory");
  EXPECT_EQ(Reason(system.CopyFileNoReplace("/b/a.rar", "/b/none/c.rar")),
            "No such file or directory");
  EXPECT_EQ(Reason(system.CopyFileNoReplace("/b/a.rar", "/b/sub/a.rar")), "OK");
  EXPECT_EQ(system.Contents("/b/sub/a.rar"), "A");
  EXPECT_EQ(system.Contents("/b/a.rar"), "A");

  EXPECT_EQ(Reason(system.RenameFile("/b/a.rar", "/b/b.rar")), "File exists");
  EXPECT_EQ(system.Contents("/b/b.rar"), "B");
  EXPECT_EQ(Reason(system.RenameFile("/b/sub", "/b/other")), "Operation not permitted");
  EXPECT_EQ(Reason(system.RenameFile("/b/a.rar", "/b/none/a.rar")), "No such file or directory");
  EXPECT_EQ(Reason(system.RenameFile("/b/a.rar", "/b/c.rar")), "OK");
  EXPECT_FALSE(system.HasFile("/b/a.rar"));
  EXPECT_EQ(system.Contents("/b/c.rar"), "A");
  EXPECT_EQ(system.Files(), (std::vector<std::string>{"/b/b.rar", "/b/c.rar", "/b/sub/a.rar"}));
}

TEST(MemSystemTest, MoveIsARenameOnOneDriveAndACopyBetweenDrives) {
  MemSystem system;
  system.SetDrive("/other", 1 << 20);
  system.AddFile("/b/a.rar", "A");
  system.AddFile("/b/b.rar", "B");
  system.AddFolder("/b/sub");
  system.KeepJournal();
  EXPECT_EQ(Reason(system.MoveFileNoReplace("/b/a.rar", "/b/sub/a.rar").placed), "OK");
  EXPECT_EQ(Reason(system.MoveFileNoReplace("/b/b.rar", "/b/sub/a.rar").placed), "File exists");
  const platform::MoveOutcome across = system.MoveFileNoReplace("/b/b.rar", "/other/b.rar");
  EXPECT_EQ(Reason(across.placed), "OK");
  EXPECT_EQ(Reason(across.source_removed), "OK");
  EXPECT_EQ(system.Files(), (std::vector<std::string>{"/b/sub/a.rar", "/other/b.rar"}));
  EXPECT_EQ(system.journal(), (std::vector<std::string>{
                                  "MoveFileNoReplace /b/a.rar -> /b/sub/a.rar = yes",
                                  "MoveFileNoReplace /b/b.rar -> /b/sub/a.rar = no",
                                  "CopyFileNoReplace /b/b.rar -> /other/b.rar = yes",
                                  "DeleteFile /b/b.rar = yes",
                              }));
}

TEST(MemSystemTest, FoldersAreMadeAndRemovedOneLevelAtATime) {
  MemSystem system;
  system.AddFile("/f");
  EXPECT_EQ(Reason(system.CreateDirectory("/x/y/")), "No such file or directory");
  EXPECT_EQ(Reason(system.CreateDirectory("/x/")), "OK");
  EXPECT_EQ(Reason(system.CreatePrivateDirectory("/x/y")), "OK");
  EXPECT_EQ(Reason(system.CreateDirectory("/x")), "File exists");
  EXPECT_EQ(Reason(system.CreateDirectory("/f")), "File exists");
  EXPECT_EQ(Reason(system.CreateDirectory("/f/g")), "Not a directory");
  EXPECT_EQ(Reason(system.CreateDirectory("")), "No such file or directory");
  EXPECT_EQ(Reason(system.RemoveDirectory("/x")), "Directory not empty");
  EXPECT_EQ(Reason(system.RemoveDirectory("/f")), "Not a directory");
  EXPECT_EQ(Reason(system.DeleteFile("/x")), "Is a directory");
  EXPECT_EQ(Reason(system.DeleteFile("/missing")), "No such file or directory");
  EXPECT_EQ(Reason(system.RemoveDirectory("/x/y/")), "OK");
  EXPECT_EQ(Reason(system.RemoveDirectory("/x")), "OK");
  EXPECT_EQ(system.Folders(), (std::vector<std::string>{"/"}));
}

TEST(MemSystemTest, ListsOneLevelAndResolvesPathsAsPosixDoes) {
  MemSystem system;
  system.AddFile("/b/Daily/Docs/1.rar");
  system.AddFile("/b/Daily/2.rar");
  system.AddFile("/b/Daily-old.rar");  // a neighbour whose name begins like the folder
  system.AddFolder("/b/Daily/Фото");

  std::vector<std::string> listed;
  for (const platform::DirEntry& e : system.ListDirectory("/b//Daily/")) {
    listed.push_back(e.name + (e.is_directory ? "/" : ""));
  }
  EXPECT_THAT(listed, UnorderedElementsAre("Docs/", "Фото/", "2.rar"));
  EXPECT_TRUE(system.ListDirectory("/b/Daily/2.rar").empty());
  EXPECT_TRUE(system.ListDirectory("/none").empty());

  ASSERT_TRUE(system.SetCurrentDirectory("/b/Daily"));
  EXPECT_EQ(system.CurrentDirectory(), "/b/Daily/");
  EXPECT_TRUE(system.FileExists("Docs/./1.rar"));
  EXPECT_TRUE(system.FileExists("../Daily/2.rar"));
  EXPECT_TRUE(system.DirectoryExists("./"));
  EXPECT_FALSE(system.FileExists(""));
  EXPECT_EQ(Reason(system.SetCurrentDirectory("/none")), "No such file or directory");
  EXPECT_EQ(system.FileSize("2.rar"), 0u);
  EXPECT_EQ(system.FileSize("Docs"), std::nullopt);
}

TEST(MemSystemTest, WholeFileCallsFailAsTheRealOnesDo) {
  MemSystem system;
  system.AddFolder("/p/sub");
  EXPECT_EQ(system.ReadFile("/p/missing"), std::nullopt);
  EXPECT_THROW(system.ReadFile("/p/sub"), Error);
  EXPECT_THROW(system.WriteFileAtomic("/none/f", "x", 0600), Error);
  EXPECT_THROW(system.WriteFileAtomic("/p/sub", "x", 0600), Error);
  system.WriteFileAtomic("/p/f", "one", 0600);
  system.WriteFileAtomic("/p/f", "two", 0600);
  EXPECT_EQ(system.ReadFile("/p/f"), "two");
}

TEST(MemSystemTest, DrivesClockEnvironmentAndOutputsAreTheTestsOwn) {
  MemSystem system;
  system.SetDrive("/mnt/usb", 5);
  system.SetDrive("/", std::nullopt);
  EXPECT_EQ(system.DriveOf("/mnt/usb/b/Daily/"), "/mnt/usb/");
  EXPECT_EQ(system.DriveOf("/mnt/usbx"), "/");
  EXPECT_EQ(system.FreeSpace("/mnt/usb/"), 5u);
  EXPECT_EQ(system.FreeSpace("/"), std::nullopt);
  EXPECT_EQ(system.MountedDrives(), (std::vector<std::string>{"/", "/mnt/usb/"}));
  EXPECT_TRUE(system.DirectoryExists("/mnt/usb"));

  EXPECT_EQ(system.Now(), (platform::DateTime{2024, 3, 4, 10, 0, 0}));
  system.SetNow({2025, 1, 1, 0, 0, 1});
  EXPECT_EQ(system.Now(), (platform::DateTime{2025, 1, 1, 0, 0, 1}));

  EXPECT_EQ(system.Environment("HOME"), std::nullopt);
  system.SetVariable("HOME", "/home/u");
  EXPECT_EQ(system.Environment("HOME"), "/home/u");

  system.SetProgramDir("/opt/rezerv/");
  EXPECT_EQ(system.ExecutablePath(), "/opt/rezerv/rezerv");

  system.SystemLogError("one");
  system.WriteStandardError("rezerv: two\n");
  EXPECT_EQ(system.system_log(), (std::vector<std::string>{"one"}));
  EXPECT_EQ(system.standard_error(), "rezerv: two\n");
}

TEST(MemSystemTest, RecordsChildProcessesWithTheResultTheTestGives) {
  MemSystem system;
  system.SetProcessResult(platform::ProcessEnd::Exited(3));
  EXPECT_EQ(system.RunProcess("/p/rar", {"a", "x.rar"}, {}).end, platform::ProcessEnd::Exited(3));
  system.SetProcessHandler(
      [&system](const MemSystem::ProcessCall& call) -> std::optional<platform::ProcessEnd> {
        system.AddFile("/p/" + call.args.at(1));
        return std::nullopt;
      });
  const platform::ProcessRun not_started =
      system.RunProcess("/p/rar", {"a", "y.rar"}, {{"LC_ALL", "C.UTF-8"}});
  EXPECT_EQ(not_started.end, std::nullopt);
  EXPECT_EQ(not_started.status.reason(), "No such file or directory");
  EXPECT_TRUE(system.HasFile("/p/y.rar"));
  EXPECT_EQ(system.processes(), (std::vector<MemSystem::ProcessCall>{
                                    {"/p/rar", {"a", "x.rar"}, {}},
                                    {"/p/rar", {"a", "y.rar"}, {{"LC_ALL", "C.UTF-8"}}}}));
}

TEST(MemSystemTest, EveryWriteMakesAFileLaterAndACopyOrRenameKeepsItsTime) {
  MemSystem system;
  EXPECT_EQ(system.FileVersionOf("/a"), std::nullopt);
  system.AddFile("/a", "xy");
  const auto first = system.FileVersionOf("/a");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size, 2u);
  system.WriteFileAtomic("/a", "zw", 0600);
  const auto second = system.FileVersionOf("/a");
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->size, 2u);
  EXPECT_GT(second->modified_ns, first->modified_ns);
  ASSERT_TRUE(system.CopyFileNoReplace("/a", "/b"));
  EXPECT_EQ(system.FileVersionOf("/b"), second);
  ASSERT_TRUE(system.RenameFile("/b", "/c"));
  EXPECT_EQ(system.FileVersionOf("/c"), second);
}

TEST(MemSystemTest, StartedChildrenReportTheirResultOrRunUntilTerminated) {
  MemSystem system;
  system.SetProcessResult(platform::ProcessEnd::Exited(1));
  std::unique_ptr<platform::ChildProcess> child =
      system.StartProcess("/p/rar", {"t", "x.rar"}, {}, "/p/out");
  ASSERT_NE(child, nullptr);
  child->Terminate();  // it has ended already: the result stands
  EXPECT_EQ(child->Wait(), platform::ProcessEnd::Exited(1));

  system.SetProcessRunsUntilTerminated(true);
  child = system.StartProcess("/p/rar", {"x", "x.rar"}, {}, {});
  ASSERT_NE(child, nullptr);
  std::thread terminator([&child] { child->Terminate(); });
  EXPECT_EQ(child->Wait(), platform::ProcessEnd::Signaled(15));
  terminator.join();
  EXPECT_EQ(child->Wait(), platform::ProcessEnd::Signaled(15));

  system.SetProcessResult(std::nullopt);
  EXPECT_EQ(system.StartProcess("/p/rar", {}, {}, {}), nullptr);
  EXPECT_EQ(system.processes().size(), 3u);
  EXPECT_EQ(system.output_files(), (std::vector<std::string>{"/p/out", "", ""}));
}

TEST(MemSystemTest, JournalsFileCallsWithTheirOutcomeOnceAsked) {
  MemSystem system;
  system.AddFile("/a");
  system.FileExists("/a");
  system.KeepJournal();
  system.FileExists("/a");
  system.CopyFileNoReplace("/a", "/b");
  system.DeleteFile("/c");
  EXPECT_EQ(system.journal(),
            (std::vector<std::string>{"FileExists /a = yes", "CopyFileNoReplace /a -> /b = yes",
                                      "DeleteFile /c = no"}));
}

TEST(MemSystemDeathTest, CallsTheTestDidNotPrepareAbortNamingTheCall) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(MemSystem().ExecutablePath(),
               "MemSystem: ExecutablePath\\(\\) called, but no program folder was set");
  EXPECT_DEATH(MemSystem().RunProcess("/p/rar", {}, {}),
               "MemSystem: RunProcess\\(/p/rar\\) called, but no result was set");
  EXPECT_DEATH(
      {
        MemSystem system;
        system.AddFile("/f");
        system.AddFolder("/f/g");
      },
      "MemSystem: AddFolder\\(/f/g\\) called, but /f is a file");
}

}  // namespace
}  // namespace rezerv::testing
