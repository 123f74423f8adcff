#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/error.h"
#include "platform/system.h"
#include "support/test_system.h"

namespace rezerv::platform {
namespace {

using testing::MakeDirs;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// "OK", or the reason of the failure.
std::string Reason(const Status& status) { return status.ToString(); }

// GoogleTest builds a new fixture object for each TEST_F, so no test sees the files of another.
class PosixSystemTest : public ::testing::Test {
 protected:
  std::unique_ptr<System> system_ = CreateSystem();
  TempDir dir_;

  // Counts the names directly in the folder, hidden ones included and subfolders not entered, so a
  // forgotten temporary file raises the number.
  size_t EntryCount() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_.path()),
                                             std::filesystem::directory_iterator()));
  }
};

TEST_F(PosixSystemTest, CopyRefusesAnExistingTargetAndLeavesNoTemporaryFile) {
  WriteFile(dir_ / "a.rar", "new");
  WriteFile(dir_ / "b.rar", "old");
  EXPECT_EQ(Reason(system_->CopyFileNoReplace(dir_ / "a.rar", dir_ / "b.rar")),
            "Файл существует (errno 17)");
  EXPECT_EQ(ReadFile(dir_ / "b.rar"), "old");
  EXPECT_EQ(Reason(system_->CopyFileNoReplace(dir_ / "a.rar", dir_ / "c.rar")), "OK");
  EXPECT_EQ(ReadFile(dir_ / "c.rar"), "new");
  EXPECT_EQ(Reason(system_->CopyFileNoReplace(dir_ / "missing", dir_ / "d.rar")),
            "Нет такого файла или каталога (errno 2)");
  EXPECT_EQ(Reason(system_->CopyFileNoReplace(dir_ / "a.rar", dir_ / "no/such/folder/a.rar")),
            "Нет такого файла или каталога (errno 2)");
  EXPECT_EQ(Reason(system_->CopyFileNoReplace(dir_.path(), dir_ / "e.rar")), "Is a directory");
  EXPECT_EQ(EntryCount(), 3u);
}

TEST_F(PosixSystemTest, RenameRefusesAnExistingTarget) {
  WriteFile(dir_ / "a", "a");
  WriteFile(dir_ / "b", "b");
  EXPECT_EQ(Reason(system_->RenameFile(dir_ / "a", dir_ / "b")), "Файл существует (errno 17)");
  EXPECT_EQ(ReadFile(dir_ / "b"), "b");
  EXPECT_EQ(Reason(system_->RenameFile(dir_ / "a", dir_ / "c")), "OK");
  EXPECT_FALSE(system_->FileExists(dir_ / "a"));
  EXPECT_EQ(ReadFile(dir_ / "c"), "a");
}

// A file made long ago: the time a move must keep.
void MakeOldFile(const std::string& path, const std::string& bytes) {
  WriteFile(path, bytes);
  // Access time, then modification time. A fixed time far from the present shows up a move that
  // stamps the file anew.
  const struct timespec times[2] = {{1577836800, 0}, {1577836800, 0}};
  // ASSERT_EQ needs a function returning void and leaves only this helper: the calling test goes
  // on.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Whole seconds only. A file that cannot be examined gives 0, which fails the comparison with the
// old time instead of ending the test.
time_t ModificationTime(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : 0;
}

TEST_F(PosixSystemTest, MoveWithinAFileSystemRenamesNeverOverAnotherFile) {
  MakeDirs(dir_ / "Daily");
  MakeDirs(dir_ / "Weekly");
  MakeOldFile(dir_ / "Daily/a.rar", "a");
  WriteFile(dir_ / "Weekly/b.rar", "old");
  WriteFile(dir_ / "Daily/b.rar", "new");
  struct stat before;
  ASSERT_EQ(::stat((dir_ / "Daily/a.rar").c_str(), &before), 0);

  MoveOutcome moved = system_->MoveFileNoReplace(dir_ / "Daily/a.rar", dir_ / "Weekly/a.rar");
  EXPECT_EQ(Reason(moved.placed), "OK");
  EXPECT_EQ(Reason(moved.source_removed), "OK");
  struct stat after;
  ASSERT_EQ(::stat((dir_ / "Weekly/a.rar").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // renamed, not copied
  EXPECT_EQ(after.st_mtim.tv_sec, 1577836800);
  EXPECT_FALSE(system_->FileExists(dir_ / "Daily/a.rar"));

  EXPECT_EQ(Reason(system_->MoveFileNoReplace(dir_ / "Daily/b.rar", dir_ / "Weekly/b.rar").placed),
            "Файл существует (errno 17)");
  EXPECT_EQ(ReadFile(dir_ / "Weekly/b.rar"), "old");
  EXPECT_EQ(ReadFile(dir_ / "Daily/b.rar"), "new");
  EXPECT_EQ(Reason(system_->MoveFileNoReplace(dir_ / "Daily/none", dir_ / "Weekly/none").placed),
            "Нет такого файла или каталога (errno 2)");
  EXPECT_EQ(Reason(system_->MoveFileNoReplace(dir_ / "Daily", dir_ / "Weekly/Daily").placed),
            "Is a directory");
  EXPECT_EQ(Reason(system_->MoveFileNoReplace(dir_ / "Daily/b.rar", dir_ / "Yearly/b.rar").placed),
            "Нет такого файла или каталога (errno 2)");
  EXPECT_EQ(ReadFile(dir_ / "Daily/b.rar"), "new");
}

// Across file systems (the shared memory file system beside the temporary folder, where the two
// differ) the move is a copy that keeps the time, then the deletion of the source.
TEST_F(PosixSystemTest, MoveAcrossFileSystemsCopiesThenDeletesTheSource) {
  struct stat here, there;
  if (::stat(dir_.path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
      here.st_dev == there.st_dev || ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second writable file system beside the temporary folder";
  }
  const std::string other = "/dev/shm/rezerv-move-" + std::to_string(::getpid()) + "/";
  MakeDirs(other);
  MakeOldFile(dir_ / "a.rar", "archive");
  WriteFile(other + "taken.rar", "old");
  MakeOldFile(dir_ / "taken.rar", "new");

  MoveOutcome moved = system_->MoveFileNoReplace(dir_ / "a.rar", other + "a.rar");
  EXPECT_EQ(Reason(moved.placed), "OK");
  EXPECT_EQ(Reason(moved.source_removed), "OK");
  EXPECT_EQ(ReadFile(other + "a.rar"), "archive");
  EXPECT_EQ(ModificationTime(other + "a.rar"), 1577836800);
  EXPECT_FALSE(system_->FileExists(dir_ / "a.rar"));

  EXPECT_EQ(Reason(system_->MoveFileNoReplace(dir_ / "taken.rar", other + "taken.rar").placed),
            "Файл существует (errno 17)");
  EXPECT_EQ(ReadFile(other + "taken.rar"), "old");
  EXPECT_EQ(ReadFile(dir_ / "taken.rar"), "new");
  std::filesystem::remove_all(other);
}

TEST_F(PosixSystemTest, FoldersAreCreatedOneLevelAtATime) {
  EXPECT_EQ(Reason(system_->CreateDirectory(dir_ / "x/y/")),
            "Нет такого файла или каталога (errno 2)");
  EXPECT_TRUE(system_->CreateDirectory(dir_ / "x/"));
  EXPECT_TRUE(system_->DirectoryExists(dir_ / "x/"));
  EXPECT_TRUE(system_->CreateDirectory(dir_ / "x/y"));
  EXPECT_EQ(Reason(system_->CreateDirectory(dir_ / "x")), "Файл существует (errno 17)");
  EXPECT_EQ(Reason(system_->CreateDirectory("")), "Нет такого файла или каталога (errno 2)");
  EXPECT_EQ(Reason(system_->RemoveDirectory(dir_ / "x")), "Directory not empty");
  EXPECT_EQ(Reason(system_->DeleteFile(dir_ / "x")), "Is a directory");
  EXPECT_EQ(Reason(system_->DeleteFile(dir_ / "missing")),
            "Нет такого файла или каталога (errno 2)");
  EXPECT_TRUE(system_->RemoveDirectory(dir_ / "x/y/"));
  EXPECT_TRUE(system_->CreatePrivateDirectory(dir_ / "p"));
  struct stat st;
  ASSERT_EQ(::stat((dir_ / "p").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(system_->DirectoryExists(""));
  EXPECT_EQ(Reason(system_->SetCurrentDirectory(dir_ / "missing")),
            "Нет такого файла или каталога (errno 2)");
}

TEST_F(PosixSystemTest, AtomicWriteReplacesWithTheGivenMode) {
  const std::string path = dir_ / "Backup.cfg";
  WriteFile(path, "old");
  system_->WriteFileAtomic(path, "new contents", 0600);
  EXPECT_EQ(ReadFile(path), "new contents");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mode is the one passed in, whatever mode the helper gave the old file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The temporary file became Backup.cfg by the rename, so one name is left.
  EXPECT_EQ(EntryCount(), 1u);
  EXPECT_THROW(system_->WriteFileAtomic(dir_ / "missing/Backup.cfg", "x", 0600), Error);
}

// The plain write works on the file itself: a new file gets the mode, an existing one is emptied
// and keeps its inode and its mode, a link stays and its target is written.
TEST_F(PosixSystemTest, PlainWriteCreatesWithTheModeOrRewritesInPlace) {
  const std::string path = dir_ / "Docs.tmp";
  system_->WriteFile(path, "*.bak\r\n*.tmp\r\n", 0600);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const ino_t inode = st.st_ino;

  system_->WriteFile(path, "*.x\r\n", 0600);
  EXPECT_EQ(ReadFile(path), "*.x\r\n");
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, inode);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  std::filesystem::create_symlink("Docs.tmp", dir_ / "Link.tmp");
  system_->WriteFile(dir_ / "Link.tmp", "", 0600);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "Link.tmp"));
  EXPECT_EQ(ReadFile(path), "");
  EXPECT_EQ(EntryCount(), 2u);

  MakeDirs(dir_ / "List.tmp");
  for (const auto& [where, reason] :
       {std::pair{dir_ / "missing/Docs.tmp", "Нет такого файла или каталога (errno 2)"},
        std::pair{dir_ / "List.tmp", "Is a directory"}}) {
    try {
      system_->WriteFile(where, "x", 0600);
      ADD_FAILURE() << where << " was written";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), "Не удалось записать файл " + where + ": " + reason);
    }
  }
}

// A configuration or log file that is a symbolic link stays one: the file it points to is
// replaced, through a chain of links too, and a link whose target is missing creates it.
TEST_F(PosixSystemTest, AtomicWriteThroughASymbolicLinkReplacesItsTarget) {
  namespace fs = std::filesystem;
  MakeDirs(dir_ / "program");
  MakeDirs(dir_ / "etc/rezerv");
  WriteFile(dir_ / "etc/rezerv/Backup.cfg", "old");
  // The target is relative to the folder of the link, not to the working directory: it leads from
  // program up and into etc/rezerv.
  fs::create_symlink("../etc/rezerv/Backup.cfg", dir_ / "program/Backup.cfg");      // relative
  fs::create_symlink(dir_ / "program/Backup.cfg", dir_ / "program/Second.cfg");     // a chain
  fs::create_symlink(dir_ / "etc/rezerv/Backup.log", dir_ / "program/Backup.log");  // dangling

  // Passes two links, Second.cfg and then program/Backup.cfg, before it reaches the regular file.
  system_->WriteFileAtomic(dir_ / "program/Second.cfg", "new", 0600);
  system_->WriteFileAtomic(dir_ / "program/Backup.log", "log", 0600);

  EXPECT_TRUE(fs::is_symlink(dir_ / "program/Backup.cfg"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "program/Second.cfg"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "program/Backup.log"));
  EXPECT_EQ(ReadFile(dir_ / "etc/rezerv/Backup.cfg"), "new");
  EXPECT_EQ(ReadFile(dir_ / "etc/rezerv/Backup.log"), "log");
  struct stat st {};
  // lstat does not follow links, so this shows that the target itself is a regular file.
  ASSERT_EQ(::lstat((dir_ / "etc/rezerv/Backup.cfg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No temporary file is left in either folder.
  for (const char* folder : {"program", "etc/rezerv"}) {
    // A leftover is recognised by ".tmp" in its name, so this check depends on how temporary files
    // are named.
    for (const auto& entry : fs::directory_iterator(dir_ / folder)) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
  }

  // A link to itself has no final target. The write must fail and leave the link, not put a file
  // in its place.
  fs::create_symlink("Loop.cfg", dir_ / "program/Loop.cfg");
  EXPECT_THROW(system_->WriteFileAtomic(dir_ / "program/Loop.cfg", "x", 0600), Error);
  EXPECT_TRUE(fs::is_symlink(dir_ / "program/Loop.cfg"));
}

TEST_F(PosixSystemTest, ReadFileTellsMissingFromUnreadable) {
  EXPECT_EQ(system_->ReadFile(dir_ / "missing"), std::nullopt);
  // The length is given because a string built from the literal alone would end at the zero byte,
  // after "a".
  WriteFile(dir_ / "f", std::string("a\0b", 3));
  EXPECT_EQ(system_->ReadFile(dir_ / "f"), std::string("a\0b", 3));
  EXPECT_EQ(system_->FileSize(dir_ / "f"), 3u);
  EXPECT_THROW(system_->ReadFile(dir_.path()), Error);  // a folder
}

TEST_F(PosixSystemTest, ListDirectoryTellsFoldersFilesAndLinks) {
  WriteFile(dir_ / "f.txt", "");
  testing::MakeDirs(dir_ / "sub");
  std::filesystem::create_directory_symlink(dir_ / "sub", dir_ / "link");
  std::filesystem::create_symlink(dir_ / "f.txt", dir_ / "file-link");
  std::filesystem::create_symlink(dir_ / "missing", dir_ / "dangling");
  auto entries = system_->ListDirectory(dir_.path());
  // The listing has no promised order, so it is sorted before the comparison.
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  // DirEntry has no equality operator; this local type has one, so whole lists can be compared at
  // once.
  struct Seen {
    std::string name;
    bool is_directory;
    bool is_symlink;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  for (const DirEntry& e : entries) seen.push_back({e.name, e.is_directory, e.is_symlink});
  // In byte order "f.txt" comes before "file-link", as the dot is less than "i". A dangling link
  // has no target to be a folder, so it counts as a link only.
  EXPECT_EQ(seen, (std::vector<Seen>{{"dangling", false, true},
                                     {"f.txt", false, false},
                                     {"file-link", false, true},
                                     {"link", true, true},
                                     {"sub", true, false}}));
  EXPECT_TRUE(system_->ListDirectory(dir_ / "missing").empty());
}

TEST_F(PosixSystemTest, FolderIdentityIsTheSameThroughEveryPath) {
  testing::MakeDirs(dir_ / "a/b");
  WriteFile(dir_ / "f", "");
  // A link back to its own grandparent makes a/b/up another path to a: the kind of loop that equal
  // identities reveal.
  std::filesystem::create_directory_symlink(dir_ / "a", dir_ / "a/b/up");
  const auto a = system_->FolderIdentity(dir_ / "a");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(system_->FolderIdentity(dir_ / "a/b/up/"), a);
  EXPECT_NE(system_->FolderIdentity(dir_ / "a/b"), a);
  EXPECT_EQ(system_->FolderIdentity(dir_ / "f"), std::nullopt);
  EXPECT_EQ(system_->FolderIdentity(dir_ / "missing"), std::nullopt);
}

TEST_F(PosixSystemTest, ReadFolderGivesTheEntriesAndTheIdentityOfTheOpenedFolder) {
  testing::MakeDirs(dir_ / "a/b");
  WriteFile(dir_ / "a/f.txt", "");
  std::filesystem::create_directory_symlink(dir_ / "a", dir_ / "link");
  const auto listing = system_->ReadFolder(dir_ / "link");
  ASSERT_TRUE(listing.has_value());
  // The identity is that of the folder behind the link, the same as by its direct path.
  EXPECT_EQ(listing->id, system_->FolderIdentity(dir_ / "a"));
  std::vector<std::string> names;
  // A slash marks folders, so one list of texts checks both name and type.
  for (const DirEntry& e : listing->entries) names.push_back(e.name + (e.is_directory ? "/" : ""));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"b/", "f.txt"}));
  EXPECT_FALSE(system_->ReadFolder(dir_ / "a/f.txt").has_value());
  EXPECT_FALSE(system_->ReadFolder(dir_ / "missing").has_value());
  EXPECT_FALSE(system_->ReadFolder("").has_value());
}

TEST_F(PosixSystemTest, SetModeBeneathChangesTheEntryAndLeavesALinkAlone) {
  testing::MakeDirs(dir_ / "top/sub");
  WriteFile(dir_ / "top/sub/file", "");
  WriteFile(dir_ / "target", "");
  ::chmod((dir_ / "target").c_str(), 0600);
  std::filesystem::create_symlink(dir_ / "target", dir_ / "top/link");
  const std::optional<FolderId> top = system_->FolderIdentity(dir_ / "top");
  ASSERT_TRUE(top.has_value());
  const auto at = [&](const std::string& relative) {
    return PathBeneath{dir_ / "top", *top, relative};
  };
  const auto mode_of = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777u;
  };
  EXPECT_EQ(Reason(system_->SetModeBeneath(at("sub/file"), 0640)), "OK");
  EXPECT_EQ(mode_of(dir_ / "top/sub/file"), 0640u);
  EXPECT_EQ(Reason(system_->SetModeBeneath(at("link"), 0644)), "OK");
  EXPECT_EQ(mode_of(dir_ / "target"), 0600u);
  EXPECT_NE(Reason(system_->SetModeBeneath(at("sub/missing"), 0644)), "OK");
}

TEST_F(PosixSystemTest, UserAndGroupNumbersAreFoundByName) {
  EXPECT_EQ(system_->UserIdOf("root"), 0u);
  EXPECT_EQ(system_->GroupIdOf("root"), 0u);
  EXPECT_EQ(system_->UserIdOf("nobody"), 65534u);
  EXPECT_EQ(system_->GroupIdOf("nogroup"), 65534u);
  EXPECT_EQ(system_->UserIdOf("nogroup"), std::nullopt);  // a group's name, not a user's
  EXPECT_EQ(system_->UserIdOf("no-such-user-here"), std::nullopt);
  EXPECT_EQ(system_->GroupIdOf("no-such-group-here"), std::nullopt);
}

TEST_F(PosixSystemTest, DriveIsTheMountPointOfTheNearestExistingAncestor) {
  // None of the last three levels exists, so the search has to climb to dir_.
  auto drive = system_->DriveOf(dir_ / "not/yet/there/");
  ASSERT_TRUE(drive.has_value());
  EXPECT_TRUE(drive->ends_with("/"));
  EXPECT_TRUE((dir_.path()).starts_with(*drive)) << *drive;
  EXPECT_EQ(system_->DriveOf("/proc/self/"), "/proc/");
  EXPECT_TRUE(system_->FreeSpace(*drive).has_value());
  // Unlike DriveOf, FreeSpace does not climb to an existing ancestor.
  EXPECT_EQ(system_->FreeSpace(dir_ / "no-such-drive/"), std::nullopt);
}

TEST_F(PosixSystemTest, RunProcessWaitsAndReportsTheExitCode) {
  const std::string out = dir_ / "out";
  auto end = [this](const std::string& program, const std::vector<std::string>& args) {
    return system_->RunProcess(program, args, {}).end;
  };
  EXPECT_EQ(end("/bin/sh", {"-c", "printf '%s' \"$1\" > \"$2\"; exit 3", "sh", "a b \"c\"", out}),
            platform::ProcessEnd::Exited(3));
  EXPECT_EQ(ReadFile(out), "a b \"c\"");  // one argument, never split by a shell
  // A start that fails tells the system's reason in the program's words, with the number;
  // one that cannot run the file likewise.
  for (const auto& [program, reason] :
       {std::pair{dir_ / "missing", "Нет такого файла или каталога (errno 2)"},
        std::pair{dir_.path(), "Отказано в доступе (errno 13)"}}) {
    for (const bool input : {false, true}) {
      const platform::ProcessRun missing = input
                                               ? system_->RunProcessWithInput(program, {}, {}, "x")
                                               : system_->RunProcess(program, {}, {});
      EXPECT_EQ(missing.end, std::nullopt);
      EXPECT_EQ(missing.status.reason(), reason) << program;
    }
  }
  // A signal is told from an exit code, also from the code a shell would report for it.
  EXPECT_EQ(end("/bin/sh", {"-c", "kill -9 $$"}), platform::ProcessEnd::Signaled(9));
  EXPECT_EQ(end("/bin/sh", {"-c", "exit 137"}), platform::ProcessEnd::Exited(137));
  // A file size limit ends the child by its signal even though this process ignores it.
  signal(SIGXFSZ, SIG_IGN);
  EXPECT_EQ(
      end("/bin/sh", {"-c", "ulimit -f 1; exec head -c 4096 /dev/zero > \"$0\"", dir_ / "big"}),
      platform::ProcessEnd::Signaled(SIGXFSZ));
  signal(SIGXFSZ, SIG_DFL);
}

// The child's environment is this process's, with the given variables set over it: a variable
// set anew appears once, with its new value; the others are inherited.
// The standard input given is what the child reads, and then it ends; the argument vector does
// not hold it. A text longer than the pipe takes at once is refused, the child not started.
TEST_F(PosixSystemTest, RunProcessWithInputGivesTheChildThatInputAlone) {
  const std::string out = dir_ / "out";
  const platform::ProcessRun run = system_->RunProcessWithInput(
      "/bin/sh", {"-c", "cat > \"$0\"; tr '\\0' ' ' < /proc/$$/cmdline >> \"$0\"", out}, {},
      "тайна 42\n");
  EXPECT_EQ(run.end, platform::ProcessEnd::Exited(0));
  const std::string seen = ReadFile(out);
  EXPECT_TRUE(seen.starts_with("тайна 42\n/bin/sh -c ")) << seen;
  EXPECT_EQ(seen.find("тайна", 1), std::string::npos) << seen;
  const platform::ProcessRun refused =
      system_->RunProcessWithInput("/bin/sh", {"-c", "touch \"$0\"", dir_ / "started"}, {},
                                   std::string(System::kMostStandardInput + 1, 'x'));
  EXPECT_EQ(refused.end, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "started"));
}

// Stop requests, each in a process of its own (a death test), as the handlers are the process's:
// the first one ends the child's whole group, SIGKILL following SIGTERM for a child that ignores
// it, keeps later children from starting and is told by StopRequest; a second one ends the
// process by its signal.
TEST(PosixStopRequestDeathTest, TheFirstEndsTheChildTheSecondTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto first_ends_the_child = [] {
    std::unique_ptr<System> system = CreateSystem();
    system->CatchStopRequests();
    std::thread stop([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ::kill(::getpid(), SIGTERM);
    });
    // The shell and its sleep both ignore SIGTERM: only SIGKILL to the group ends them.
    const platform::ProcessRun run =
        system->RunProcess("/bin/sh", {"-c", "trap '' TERM; sleep 60; exit 0"}, {});
    stop.join();
    const bool killed = run.end == platform::ProcessEnd::Signaled(SIGKILL);
    const bool told = system->StopRequest() == "SIGTERM";
    const bool refused = !system->RunProcess("/bin/true", {}, {}).end;
    std::_Exit(killed && told && refused ? 0 : 1);
  };
  EXPECT_EXIT(first_ends_the_child(), ::testing::ExitedWithCode(0), "");
  const auto second_ends_the_process = [] {
    std::unique_ptr<System> system = CreateSystem();
    system->CatchStopRequests();
    ::raise(SIGINT);
    if (system->StopRequest() != "SIGINT") std::_Exit(1);
    ::raise(SIGTERM);
    std::_Exit(0);
  };
  EXPECT_EXIT(second_ends_the_process(), ::testing::KilledBySignal(SIGTERM), "");
}

// The program's own stop request (the window's "Прервать"), from another thread, in a process of
// its own: it ends the child's group as the first signal does, with no signal handler
// installed; once forgotten, children start again, and the grace that would have sent SIGKILL
// after kStopGrace does not reach the next one.
TEST(PosixStopRequestDeathTest, AStopByHandEndsTheChildUntilItIsForgotten) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto stop_by_hand = [] {
    std::unique_ptr<System> system = CreateSystem();
    std::thread stop([&system] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      system->StopByHand();
    });
    const platform::ProcessRun run = system->RunProcess("/bin/sleep", {"60"}, {});
    stop.join();
    const bool killed = run.end == platform::ProcessEnd::Signaled(SIGTERM);
    const bool told = system->StopRequest() == System::kStopByHand;
    const bool refused = !system->RunProcess("/bin/true", {}, {}).end;
    system->ForgetStopByHand();
    const bool forgotten = !system->StopRequest();
    // Runs past the end of the stop's grace: it must end by itself.
    const std::string past_grace = std::to_string(System::kStopGrace.count() + 1);
    const bool runs_again =
        system->RunProcess("/bin/sleep", {past_grace}, {}).end == platform::ProcessEnd::Exited(0);
    std::_Exit(killed && told && refused && forgotten && runs_again ? 0 : 1);
  };
  EXPECT_EXIT(stop_by_hand(), ::testing::ExitedWithCode(0), "");
  // A signal's stop stays: forgetting is for the program's own request alone.
  const auto signal_stays = [] {
    std::unique_ptr<System> system = CreateSystem();
    system->CatchStopRequests();
    ::raise(SIGTERM);
    system->StopByHand();
    system->ForgetStopByHand();
    std::_Exit(system->StopRequest() == "SIGTERM" ? 0 : 1);
  };
  EXPECT_EXIT(signal_stays(), ::testing::ExitedWithCode(0), "");
}

// The child's environment is this process's, with the given variables set over it: a variable
// set anew appears once, with its new value; the others are inherited.
TEST_F(PosixSystemTest, RunProcessSetsVariablesOverTheInheritedEnvironment) {
  const std::string out = dir_ / "env";
  ::setenv("REZERV_TEST_KEPT", "kept", 1);
  ::setenv("REZERV_TEST_LC", "old", 1);
  // The path is passed as $0. The filter drops the rest of the environment, and sorting makes the
  // order of the lines predictable.
  const platform::ProcessRun run =
      system_->RunProcess("/bin/sh", {"-c", "env | grep ^REZERV_TEST_ | sort > \"$0\"", out},
                          {{"REZERV_TEST_LC", "C.UTF-8"}, {"REZERV_TEST_NEW", "a b"}});
  ::unsetenv("REZERV_TEST_KEPT");
  ::unsetenv("REZERV_TEST_LC");
  // Checked only after the variables are unset, as a failed ASSERT leaves the test at once.
  ASSERT_EQ(run.end, platform::ProcessEnd::Exited(0));
  EXPECT_EQ(ReadFile(out), "REZERV_TEST_KEPT=kept\nREZERV_TEST_LC=C.UTF-8\nREZERV_TEST_NEW=a b\n");
}

TEST_F(PosixSystemTest, FileVersionTellsAWrite) {
  const std::string file = dir_ / "f";
  EXPECT_EQ(system_->FileVersionOf(file), std::nullopt);
  EXPECT_EQ(system_->FileVersionOf(dir_.path()), std::nullopt);  // a folder is no file
  WriteFile(file, "abc");
  const auto first = system_->FileVersionOf(file);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size, 3u);
  // UTIME_OMIT leaves the access time alone; the modification time becomes 1,000,000 seconds and 5
  // nanoseconds.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000, 5}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  // 1,000,000 s times 1,000,000,000 plus 5 ns. The size is still 3, so the time alone tells the
  // versions apart.
  EXPECT_EQ(system_->FileVersionOf(file), (platform::FileVersion{3, 1'000'000'000'000'000 + 5}));
}

// The child's standard input is a pipe that holds the text given and ends: the child reads it
// to its end and never waits for the terminal.
TEST_F(PosixSystemTest, StartedChildReadsTheGivenStandardInputToItsEnd) {
  std::unique_ptr<platform::ChildProcess> child = system_->StartProcessWithInput(
      "/bin/sh", {"-c", "cat; echo end"}, {}, dir_ / "output", "пароль 42\n");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Wait(), platform::ProcessEnd::Exited(0));
  EXPECT_EQ(ReadFile(dir_ / "output"), "пароль 42\nend\n");
  // Nothing given: the input ends at once.
  child =
      system_->StartProcessWithInput("/bin/sh", {"-c", "cat; echo end"}, {}, dir_ / "output", {});
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Wait(), platform::ProcessEnd::Exited(0));
  EXPECT_EQ(ReadFile(dir_ / "output"), "end\n");
  // More than the pipe takes at once, or no program: not started.
  EXPECT_EQ(
      system_->StartProcessWithInput("/bin/cat", {}, {}, dir_ / "output",
                                     std::string(platform::System::kMostStandardInput + 1, 'x')),
      nullptr);
  EXPECT_EQ(system_->StartProcessWithInput(dir_ / "missing", {}, {}, {}, "x"), nullptr);
}

TEST_F(PosixSystemTest, StartedChildIsWaitedForOrTerminatedFromAnotherThread) {
  std::unique_ptr<platform::ChildProcess> child = system_->StartProcess(
      "/bin/sh", {"-c", "echo out; echo err >&2; exit 4"}, {}, dir_ / "output");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Wait(), platform::ProcessEnd::Exited(4));
  child->Terminate();  // ended and reaped: nothing to signal
  EXPECT_EQ(child->Wait(), platform::ProcessEnd::Exited(4));
  EXPECT_EQ(ReadFile(dir_ / "output"), "out\nerr\n");  // both streams, into the one file
  // The program exists, but its output file cannot be opened, so no child is started.
  EXPECT_EQ(system_->StartProcess("/bin/true", {}, {}, dir_ / "no/such/folder/output"), nullptr);

  // A child that would never end by itself is ended while another thread waits for it.
  child = system_->StartProcess("/bin/sleep", {"infinity"}, {}, {});
  ASSERT_NE(child, nullptr);
  std::optional<platform::ProcessEnd> end;
  // The thread writes end through a reference, so end may be read only after the join.
  std::thread waiter([&] { end = child->Wait(); });
  // May run before or after the other thread enters Wait; the result must be the same either way.
  child->Terminate();
  waiter.join();
  EXPECT_EQ(end, platform::ProcessEnd::Signaled(SIGTERM));

  EXPECT_EQ(system_->StartProcess(dir_ / "missing", {}, {}, {}), nullptr);

  // A handle dropped while its child runs ends the child: its pipe's writer goes away.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // The shell opens the pipe's write end as its standard output, and exec turns it into sleep, so
  // ending this one process closes the child's copies.
  child = system_->StartProcess(
      "/bin/sh", {"-c", "exec sleep infinity >&" + std::to_string(pipe_fds[1])}, {}, {});
  ASSERT_NE(child, nullptr);
  ::close(pipe_fds[1]);
  child.reset();
  char byte;
  // read returns 0 only when every write end is closed, this process's own included, which is why
  // that one is closed first. A child still running would make the read block.
  EXPECT_EQ(::read(pipe_fds[0], &byte, 1), 0);  // end of file: no writer left
  ::close(pipe_fds[0]);
}

TEST_F(PosixSystemTest, WorkingDirectoryAndExecutable) {
  // Remembered because the working directory belongs to the whole process, and dir_ lasts only as
  // long as this test.
  const std::string before = system_->CurrentDirectory();
  ASSERT_TRUE(system_->SetCurrentDirectory(dir_.path()));
  // Both sides are resolved, so a final slash or a link in the temporary path makes no difference.
  EXPECT_EQ(std::filesystem::canonical(system_->CurrentDirectory()),
            std::filesystem::canonical(dir_.path()));
  EXPECT_TRUE(system_->CurrentDirectory().ends_with("/"));
  ASSERT_TRUE(system_->SetCurrentDirectory(before));
  // The name of the test program itself: renaming that build target means changing this text.
  EXPECT_TRUE(system_->ExecutablePath().ends_with("platform_tests"));
}

TEST_F(PosixSystemTest, MountedDrivesStartWithTheRootAndLeaveOutPseudoFileSystems) {
  const std::vector<std::string> drives = system_->MountedDrives();
  // An ASSERT, because front() and begin() + 1 below need at least one element.
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives.front(), "/");
  EXPECT_TRUE(std::is_sorted(drives.begin() + 1, drives.end()));
  // Comparing neighbours is enough to find duplicates, as equal names stand side by side in a
  // sorted list.
  EXPECT_EQ(std::adjacent_find(drives.begin(), drives.end()), drives.end());
  for (const std::string& drive : drives) {
    EXPECT_TRUE(drive.ends_with('/')) << drive;
    EXPECT_FALSE(drive.starts_with("/proc/") || drive.starts_with("/sys/")) << drive;
  }
}

}  // namespace
}  // namespace rezerv::platform
