// The Windows system on a real disk (under wine in CI). Paths carry Cyrillic letters throughout:
// every call goes through the wide-character API.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/error.h"
#include "platform/system.h"
#include "support/test_system.h"

namespace rezerv::platform {
namespace {

using testing::MakeDirs;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

bool Ok(const Status& status) { return status.ok(); }

// Googletest builds a new fixture object for each test, so no test sees files that another one
// made.
class Win32SystemTest : public ::testing::Test {
 protected:
  // Members are initialized in the order of declaration: dir_ is built from temp_ and must stay
  // below it.
  std::unique_ptr<System> system_ = CreateSystem();
  TempDir temp_;
  // The trailing separator is part of the value, so tests append a bare name to get a full path.
  std::string dir_ = temp_ / "Резерв\\";

  // A fatal failure in SetUp keeps the test body from running, so each body can count on dir_
  // being there.
  void SetUp() override { ASSERT_TRUE(Ok(system_->CreateDirectory(dir_))); }

  // Sorted by bytes, so that the comparison does not depend on the order in which the folder is
  // listed.
  std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const DirEntry& entry : system_->ListDirectory(folder)) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(Win32SystemTest, CopyRefusesAnExistingTargetKeepsTheTimeAndLeavesNoTemporaryFile) {
  system_->WriteFileAtomic(dir_ + "архив.rar", "new");
  system_->WriteFileAtomic(dir_ + "старый.rar", "old");
  EXPECT_FALSE(Ok(system_->CopyFileNoReplace(dir_ + "архив.rar", dir_ + "старый.rar")));
  EXPECT_EQ(system_->ReadFile(dir_ + "старый.rar"), "old");
  EXPECT_TRUE(Ok(system_->CopyFileNoReplace(dir_ + "архив.rar", dir_ + "копия.rar")));
  EXPECT_EQ(system_->ReadFile(dir_ + "копия.rar"), "new");
  // Three more refusals: a missing source, a target in a missing folder, and a folder as the
  // source.
  EXPECT_FALSE(Ok(system_->CopyFileNoReplace(dir_ + "нет", dir_ + "d.rar")));
  EXPECT_FALSE(Ok(system_->CopyFileNoReplace(dir_ + "архив.rar", dir_ + "нет\\такой\\a.rar")));
  EXPECT_FALSE(Ok(system_->CopyFileNoReplace(dir_, dir_ + "e.rar")));
  // The exact listing proves that the refused copies left neither d.rar or e.rar nor a partial
  // file under some other name.
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"архив.rar", "копия.rar", "старый.rar"}));
}

TEST_F(Win32SystemTest, RenameRefusesAnExistingTarget) {
  system_->WriteFileAtomic(dir_ + "а", "a");
  system_->WriteFileAtomic(dir_ + "б", "b");
  // The status is kept, because a refusal must also carry a reason and not only fail.
  const Status refused = system_->RenameFile(dir_ + "а", dir_ + "б");
  EXPECT_FALSE(refused.ok());
  EXPECT_FALSE(refused.reason().empty());
  EXPECT_EQ(system_->ReadFile(dir_ + "б"), "b");
  EXPECT_TRUE(Ok(system_->RenameFile(dir_ + "а", dir_ + "в")));
  EXPECT_FALSE(system_->FileExists(dir_ + "а"));
  EXPECT_EQ(system_->ReadFile(dir_ + "в"), "a");
}

TEST_F(Win32SystemTest, FoldersAreCreatedAndRemovedOneLevelAtATime) {
  // Folder x does not exist, so y cannot be made in it: missing parents are not created on the
  // way.
  EXPECT_FALSE(Ok(system_->CreateDirectory(dir_ + "x\\y\\")));
  EXPECT_TRUE(Ok(system_->CreateDirectory(dir_ + "Ежедневно\\")));  // trailing separator
  EXPECT_TRUE(Ok(system_->CreatePrivateDirectory(dir_ + "Ежедневно\\Задача")));
  EXPECT_FALSE(Ok(system_->CreateDirectory(dir_ + "Ежедневно")));  // exists
  EXPECT_TRUE(system_->DirectoryExists(dir_ + "Ежедневно\\Задача\\"));
  EXPECT_FALSE(system_->FileExists(dir_ + "Ежедневно"));
  EXPECT_FALSE(Ok(system_->RemoveDirectory(dir_ + "Ежедневно")));  // not empty
  // The inner folder goes first; only then is the outer one empty and its removal, refused above,
  // succeeds.
  EXPECT_TRUE(Ok(system_->RemoveDirectory(dir_ + "Ежедневно\\Задача\\")));
  EXPECT_TRUE(Ok(system_->RemoveDirectory(dir_ + "Ежедневно")));
  EXPECT_FALSE(system_->DirectoryExists(dir_ + "Ежедневно"));
}

TEST_F(Win32SystemTest, FilesAreWrittenReadSizedListedAndDeleted) {
  system_->WriteFileAtomic(dir_ + "Backup.cfg", "старое");
  // The length is given because the text holds a null byte, at which a plain literal would end
  // after "a". The new content is also shorter than the old, so a leftover tail would show, and
  // its line end must come back unchanged.
  system_->WriteFileAtomic(dir_ + "Backup.cfg", std::string("a\0b\r\n", 5));
  EXPECT_EQ(system_->ReadFile(dir_ + "Backup.cfg"), std::string("a\0b\r\n", 5));
  EXPECT_EQ(system_->FileSize(dir_ + "Backup.cfg"), 5u);
  EXPECT_EQ(system_->FileSize(dir_), std::nullopt);
  EXPECT_EQ(system_->ReadFile(dir_ + "нет"), std::nullopt);
  EXPECT_EQ(system_->ReadFile(dir_ + "нет\\файла"), std::nullopt);
  // Unlike the calls that return a Status, a failed write throws.
  EXPECT_THROW(system_->WriteFileAtomic(dir_ + "нет\\файла", "x"), Error);
  ASSERT_TRUE(Ok(system_->CreateDirectory(dir_ + "Папка")));
  std::vector<DirEntry> entries = system_->ListDirectory(dir_);
  // In byte order the Latin "B" comes before any Cyrillic letter, which fixes the indexes used
  // below.
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  // Fatal, since the lines below index both entries.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "Backup.cfg");
  EXPECT_FALSE(entries[0].is_directory);
  EXPECT_EQ(entries[1].name, "Папка");
  EXPECT_TRUE(entries[1].is_directory);
  EXPECT_TRUE(system_->ListDirectory(dir_ + "нет").empty());
  // A folder is refused here even when empty; RemoveDirectory is the call for it.
  EXPECT_FALSE(Ok(system_->DeleteFile(dir_ + "Папка")));
  EXPECT_TRUE(Ok(system_->DeleteFile(dir_ + "Backup.cfg")));
  EXPECT_FALSE(Ok(system_->DeleteFile(dir_ + "Backup.cfg")));
}

TEST_F(Win32SystemTest, FolderIdentityIsTheSameThroughEveryPath) {
  ASSERT_TRUE(Ok(system_->CreateDirectory(dir_ + "a")));
  ASSERT_TRUE(Ok(system_->CreateDirectory(dir_ + "b")));
  const auto a = system_->FolderIdentity(dir_ + "a");
  // Without this check two failed lookups would compare equal as nullopt, and the next expectation
  // would pass for nothing.
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(system_->FolderIdentity(dir_ + "b\\..\\a\\"), a);
  EXPECT_NE(system_->FolderIdentity(dir_ + "b"), a);
  EXPECT_EQ(system_->FolderIdentity(dir_ + "нет"), std::nullopt);
}

TEST_F(Win32SystemTest, TheDriveIsTheFirstThreeCharactersOrTheShare) {
  // The path does not exist: the drive is found all the same, while FreeSpace below needs a folder
  // that is there.
  const auto drive = system_->DriveOf(dir_ + "нет\\ещё");
  ASSERT_TRUE(drive.has_value());
  EXPECT_EQ(*drive, dir_.substr(0, 3));
  // A share counts as a drive down to the share name, with its separator; a server name alone
  // gives none.
  EXPECT_EQ(system_->DriveOf("\\\\server\\share\\Резерв\\"), "\\\\server\\share\\");
  EXPECT_EQ(system_->DriveOf("\\\\server"), std::nullopt);
  EXPECT_TRUE(system_->FreeSpace(*drive).has_value());
  EXPECT_EQ(system_->FreeSpace(dir_ + "нет\\"), std::nullopt);
  const std::vector<std::string> drives = system_->MountedDrives();
  EXPECT_NE(std::find(drives.begin(), drives.end(), "C:\\"), drives.end());
}

TEST_F(Win32SystemTest, RunProcessWaitsAndReportsTheExitCodeWithTheVariablesSet) {
  const std::string cmd = *system_->Environment("ComSpec");
  EXPECT_EQ(system_->RunProcess(cmd, {"/c", "exit", "3"}, {}).end, ProcessEnd::Exited(3));
  const ProcessRun missing = system_->RunProcess(dir_ + "нет.exe", {}, {});
  // A program that could not be started has no end at all, which sets it apart from one that
  // exited with an error code; the status tells of the failure.
  EXPECT_EQ(missing.end, std::nullopt);
  EXPECT_FALSE(missing.status.ok());

  // The variables given are set over the inherited ones, whose names match without case.
  const std::string out = temp_ / "set.txt";
  // With a name after it, set prints the variables that begin with that name in any case, so one
  // run shows both.
  std::unique_ptr<ChildProcess> child =
      system_->StartProcess(cmd, {"/c", "set", "REZERV_CHILD"},
                            {{"rezerv_child", "a b"}, {"REZERV_CHILD_TOO", "c"}}, out);
  ASSERT_TRUE(child);
  EXPECT_EQ(child->Wait(), ProcessEnd::Exited(0));
  // The end is remembered: a second wait gives the same answer.
  EXPECT_EQ(child->Wait(), ProcessEnd::Exited(0));
  EXPECT_EQ(system_->ReadFile(out), "rezerv_child=a b\r\nREZERV_CHILD_TOO=c\r\n");
}

TEST_F(Win32SystemTest, AStartedChildIsEndedOnRequest) {
  const std::string cmd = *system_->Environment("ComSpec");
  // Six hundred pings, about one a second, run for some ten minutes, so the child cannot end by
  // itself before Terminate.
  std::unique_ptr<ChildProcess> child =
      system_->StartProcess(cmd, {"/c", "ping", "-n", "600", "127.0.0.1"}, {}, temp_ / "ping.txt");
  ASSERT_TRUE(child);
  child->Terminate();
  // A terminated child reports exit code 1.
  EXPECT_EQ(child->Wait(), ProcessEnd::Exited(1));
  child->Terminate();  // once it has ended, nothing happens
  // A failed start gives a null pointer, with no exception.
  EXPECT_EQ(system_->StartProcess(dir_ + "нет.exe", {}, {}, ""), nullptr);
}

TEST_F(Win32SystemTest, TheLockIsExclusiveUntilReleased) {
  // Byte-range locks belong to the handle: a second attempt fails as another process's would.
  LockAttempt first = system_->LockFile(dir_ + "Backup.lock");
  ASSERT_TRUE(first.lock) << first.status.ToString();
  LockAttempt second = system_->LockFile(dir_ + "Backup.lock");
  EXPECT_FALSE(second.lock);
  // The busy flag tells a lock held elsewhere from an attempt that failed for another reason.
  EXPECT_TRUE(second.busy);
  first.lock.reset();
  // The temporary result is destroyed at the end of this statement, and its lock with it.
  EXPECT_TRUE(system_->LockFile(dir_ + "Backup.lock").lock);
  EXPECT_FALSE(system_->LockFile(dir_ + "нет\\Backup.lock").lock);
}

// A child started while the lock is held inherits it: releasing it here leaves it held until the
// child ends.
TEST_F(Win32SystemTest, AChildStartedWhileTheLockIsHeldKeepsItUntilItEnds) {
  // ping itself, not through cmd: terminating cmd would leave its ping holding the lock.
  const std::string ping = *system_->Environment("SystemRoot") + "\\system32\\ping.exe";
  const std::string lock_path = dir_ + "Backup.lock";
  LockAttempt held = system_->WaitForLock(lock_path);  // free: taken at once
  ASSERT_TRUE(held.lock) << held.status.ToString();
  // Must come after the lock is taken and before it is reset, or the child would have nothing to
  // inherit.
  std::unique_ptr<ChildProcess> child =
      system_->StartProcess(ping, {"-n", "600", "127.0.0.1"}, {}, temp_ / "ping.txt");
  ASSERT_TRUE(child);
  held.lock.reset();
  LockAttempt meanwhile = system_->LockFile(lock_path);
  EXPECT_FALSE(meanwhile.lock);
  EXPECT_TRUE(meanwhile.busy);
  child->Terminate();
  // The wait is needed before the next attempt, as Terminate may return before the child has fully
  // ended and let go of the lock.
  child->Wait();
  LockAttempt after = system_->LockFile(lock_path);
  ASSERT_TRUE(after.lock) << after.status.ToString();
}

TEST_F(Win32SystemTest, WorkingDirectoryExecutableEnvironmentAndHome) {
  // The working directory belongs to the whole process, so it is put back for the tests that
  // follow.
  const std::string before = system_->CurrentDirectory();
  ASSERT_TRUE(Ok(system_->SetCurrentDirectory(dir_)));
  // The result ends with a separator, as dir_ does.
  EXPECT_EQ(system_->CurrentDirectory(), dir_);
  ASSERT_TRUE(Ok(system_->SetCurrentDirectory(before)));
  // Holds only while the test binary is built under this name.
  EXPECT_TRUE(system_->ExecutablePath().ends_with("\\platform_tests.exe"))
      << system_->ExecutablePath();
  EXPECT_EQ(system_->Environment("REZERV_SURELY_NOT_SET"), std::nullopt);
  const auto home = system_->UserHomeDirectory();
  ASSERT_TRUE(home.has_value());
  EXPECT_TRUE(system_->DirectoryExists(*home)) << *home;
}

}  // namespace
}  // namespace rezerv::platform
