/*
 * Exercises MemSystem, the in-memory System, through the same calls the program makes, and
 * compares the outcomes with fixed reason texts, file lists and recorded calls. Each test builds
 * its own tree, so no state passes between tests, but within a test the calls build on one another
 * and their order matters. Set-up goes through AddFile, AddFolder and the Set functions, and
 * results are read back through Files, Contents, the journal and the process records. Most paths
 * are written once in POSIX form and converted. The drive tests differ by platform, because POSIX
 * has mount points in one tree and Windows has separate drives.
 */
#include "support/mem_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "support/native_path.h"

namespace rezerv::testing {
namespace {

using ::testing::UnorderedElementsAre;

// Turns a status into one text, so that a single EXPECT_EQ covers success and failure, and a
// mismatch prints the actual reason. reason() is read only when the status is not ok.
std::string Reason(const platform::Status& status) { return status.ok() ? "OK" : status.reason(); }

// The tests write paths in the POSIX form: N() is the system's form, A() the resolved one.
std::string N(std::string_view posix_path) { return Native(posix_path); }
// Files(), Folders() and CurrentDirectory() report resolved paths, so expectations on them use A.
// Arguments use N, and so do journal lines, which repeat the arguments as given.
std::string A(std::string_view posix_path) { return NativeAbsolute(posix_path); }

// Refused calls must leave the tree untouched: the later steps use /b/a.rar again after several
// refusals, and the list at the end would show any stray file.
TEST(MemSystemTest, CopyAndRenameNeverReplaceAndNeedTheTargetFolder) {
  MemSystem system;
  system.AddFile(N("/b/a.rar"), "A");
  system.AddFile(N("/b/b.rar"), "B");
  system.AddFolder(N("/b/sub"));

  EXPECT_EQ(Reason(system.CopyFileNoReplace(N("/b/a.rar"), N("/b/b.rar"))),
            "Файл существует (errno 17)");
  // A folder as the target is refused like a file. The copy is not placed inside it under the
  // source's name.
  EXPECT_EQ(Reason(system.CopyFileNoReplace(N("/b/a.rar"), N("/b/sub"))),
            "Файл существует (errno 17)");
  EXPECT_EQ(Reason(system.CopyFileNoReplace(N("/b/missing"), N("/b/c.rar"))),
            "Нет такого файла или каталога (errno 2)");
  EXPECT_EQ(Reason(system.CopyFileNoReplace(N("/b/sub"), N("/b/c.rar"))), "Is a directory");
  // The source exists here, so errno 2 comes from the missing folder /b/none. A copy creates no
  // folders, unlike AddFile.
  EXPECT_EQ(Reason(system.CopyFileNoReplace(N("/b/a.rar"), N("/b/none/c.rar"))),
            "Нет такого файла или каталога (errno 2)");
  EXPECT_EQ(Reason(system.CopyFileNoReplace(N("/b/a.rar"), N("/b/sub/a.rar"))), "OK");
  EXPECT_EQ(system.Contents(N("/b/sub/a.rar")), "A");
  EXPECT_EQ(system.Contents(N("/b/a.rar")), "A");

  EXPECT_EQ(Reason(system.RenameFile(N("/b/a.rar"), N("/b/b.rar"))), "Файл существует (errno 17)");
  EXPECT_EQ(system.Contents(N("/b/b.rar")), "B");
  // Only files can be renamed. The target /b/other is free, so the refusal is about the source
  // being a folder.
  EXPECT_EQ(Reason(system.RenameFile(N("/b/sub"), N("/b/other"))),
            "Операция не позволена (errno 1)");
  EXPECT_EQ(Reason(system.RenameFile(N("/b/a.rar"), N("/b/none/a.rar"))),
            "Нет такого файла или каталога (errno 2)");
  EXPECT_EQ(Reason(system.RenameFile(N("/b/a.rar"), N("/b/c.rar"))), "OK");
  EXPECT_FALSE(system.HasFile(N("/b/a.rar")));
  EXPECT_EQ(system.Contents(N("/b/c.rar")), "A");
  // What remains is b.rar as it was, a.rar under its new name c.rar, and the copy made in sub, in
  // sorted order.
  EXPECT_EQ(system.Files(),
            (std::vector<std::string>{A("/b/b.rar"), A("/b/c.rar"), A("/b/sub/a.rar")}));
}

TEST(MemSystemTest, MoveIsARenameOnOneDriveAndACopyBetweenDrives) {
  MemSystem system;
#ifdef _WIN32
  const std::string other = "D:\\", other_file = "D:\\b.rar";
#else
  const std::string other = "/other", other_file = "/other/b.rar";
#endif
  // SetDrive also creates the mount folder, which the later move needs as its target's folder.
  system.SetDrive(other, 1 << 20);
  system.AddFile(N("/b/a.rar"), "A");
  system.AddFile(N("/b/b.rar"), "B");
  system.AddFolder(N("/b/sub"));
  system.KeepJournal();
  EXPECT_EQ(Reason(system.MoveFileNoReplace(N("/b/a.rar"), N("/b/sub/a.rar")).placed), "OK");
  // The previous move put a.rar at this target. Within one drive the refusal is final: the journal
  // shows one failed move and no attempt to copy.
  EXPECT_EQ(Reason(system.MoveFileNoReplace(N("/b/b.rar"), N("/b/sub/a.rar")).placed),
            "Файл существует (errno 17)");
  // Between drives the move has two steps that can fail separately, so the outcome carries one
  // status for the placed copy and another for the removed source.
  const platform::MoveOutcome across = system.MoveFileNoReplace(N("/b/b.rar"), other_file);
  EXPECT_EQ(Reason(across.placed), "OK");
  EXPECT_EQ(Reason(across.source_removed), "OK");
  EXPECT_EQ(system.Files(), (std::vector<std::string>{A("/b/sub/a.rar"), other_file}));
  // N converts the separators of the whole journal line. other_file is already in the system's
  // form and is appended outside N.
  EXPECT_EQ(system.journal(), (std::vector<std::string>{
                                  N("MoveFileNoReplace /b/a.rar -> /b/sub/a.rar = yes"),
                                  N("MoveFileNoReplace /b/b.rar -> /b/sub/a.rar = no"),
                                  N("CopyFileNoReplace /b/b.rar -> ") + other_file + " = yes",
                                  N("DeleteFile /b/b.rar = yes"),
                              }));
}

TEST(MemSystemTest, FoldersAreMadeAndRemovedOneLevelAtATime) {
  MemSystem system;
  system.AddFile(N("/f"));
  // Fails because the parent /x is missing. The trailing separator does no harm, as the next call
  // with /x/ succeeds.
  EXPECT_EQ(Reason(system.CreateDirectory(N("/x/y/"))), "Нет такого файла или каталога (errno 2)");
  EXPECT_EQ(Reason(system.CreateDirectory(N("/x/"))), "OK");
  EXPECT_EQ(Reason(system.CreatePrivateDirectory(N("/x/y"))), "OK");
  EXPECT_EQ(Reason(system.CreateDirectory(N("/x"))), "Файл существует (errno 17)");
  EXPECT_EQ(Reason(system.CreateDirectory(N("/f"))), "Файл существует (errno 17)");
  // A parent that is a file gives a different reason from a parent that is missing.
  EXPECT_EQ(Reason(system.CreateDirectory(N("/f/g"))), "Not a directory");
  // An empty path names nothing. It is not taken as the current directory.
  EXPECT_EQ(Reason(system.CreateDirectory("")), "Нет такого файла или каталога (errno 2)");
  EXPECT_EQ(Reason(system.RemoveDirectory(N("/x"))), "Directory not empty");
  EXPECT_EQ(Reason(system.RemoveDirectory(N("/f"))), "Not a directory");
  EXPECT_EQ(Reason(system.DeleteFile(N("/x"))), "Is a directory");
  EXPECT_EQ(Reason(system.DeleteFile(N("/missing"))), "Нет такого файла или каталога (errno 2)");
  // /x/y has to go first, since /x was refused above while it still held a folder.
  EXPECT_EQ(Reason(system.RemoveDirectory(N("/x/y/"))), "OK");
  EXPECT_EQ(Reason(system.RemoveDirectory(N("/x"))), "OK");
  // The root is a folder of its own in the list. /f still exists but is a file, so it does not
  // appear.
  EXPECT_EQ(system.Folders(), (std::vector<std::string>{A("/")}));
}

TEST(MemSystemTest, ListsOneLevelAndResolvesPathsAsTheSystemDoes) {
  MemSystem system;
  system.AddFile(N("/b/Daily/Docs/1.rar"));
  system.AddFile(N("/b/Daily/2.rar"));
  system.AddFile(N("/b/Daily-old.rar"));  // a neighbour whose name begins like the folder
  system.AddFolder(N("/b/Daily/Фото"));

  std::vector<std::string> listed;
  // The doubled and the trailing separator must not change which folder is listed. Docs/1.rar lies
  // one level deeper and must not show up.
  for (const platform::DirEntry& e : system.ListDirectory(N("/b//Daily/"))) {
    listed.push_back(e.name + (e.is_directory ? "/" : ""));
  }
  // Compared without regard to order, so the test does not fix the order in which ListDirectory
  // returns entries.
  EXPECT_THAT(listed, UnorderedElementsAre("Docs/", "Фото/", "2.rar"));
  // A file or a missing path gives an empty list, so a caller cannot tell these from an empty
  // folder by the list alone.
  EXPECT_TRUE(system.ListDirectory(N("/b/Daily/2.rar")).empty());
  EXPECT_TRUE(system.ListDirectory(N("/none")).empty());

  // The relative paths below count from this folder, so the test stops here if the change fails.
  ASSERT_TRUE(system.SetCurrentDirectory(N("/b/Daily")));
  EXPECT_EQ(system.CurrentDirectory(), A("/b/Daily/"));
  EXPECT_TRUE(system.FileExists(N("Docs/./1.rar")));
  EXPECT_TRUE(system.FileExists(N("../Daily/2.rar")));
  EXPECT_TRUE(system.FileExists(N("../../../b/Daily/2.rar")));  // ".." stops at the root
  EXPECT_TRUE(system.DirectoryExists(N("./")));
  EXPECT_FALSE(system.FileExists(""));
  EXPECT_EQ(Reason(system.SetCurrentDirectory(N("/none"))),
            "Нет такого файла или каталога (errno 2)");
  // The file was added without bytes, so its size is 0. That differs from std::nullopt, which a
  // folder gives.
  EXPECT_EQ(system.FileSize("2.rar"), 0u);
  EXPECT_EQ(system.FileSize("Docs"), std::nullopt);
}

TEST(MemSystemTest, WholeFileCallsFailAsTheRealOnesDo) {
  MemSystem system;
  system.AddFolder(N("/p/sub"));
  // A missing file is an ordinary result, std::nullopt, while reading a folder throws.
  EXPECT_EQ(system.ReadFile(N("/p/missing")), std::nullopt);
  EXPECT_THROW(system.ReadFile(N("/p/sub")), Error);
  EXPECT_THROW(system.WriteFileAtomic(N("/none/f"), "x", 0600), Error);
  EXPECT_THROW(system.WriteFileAtomic(N("/p/sub"), "x", 0600), Error);
  system.WriteFileAtomic(N("/p/f"), "one", 0600);
  // The whole-file write replaces an existing file, unlike a copy or rename.
  system.WriteFileAtomic(N("/p/f"), "two", 0600);
  EXPECT_EQ(system.ReadFile(N("/p/f")), "two");
}

#ifndef _WIN32
TEST(MemSystemTest, DrivesAreMountPointsOfTheOneTree) {
  MemSystem system;
  system.SetDrive("/mnt/usb", 5);
  system.SetDrive("/", std::nullopt);
  EXPECT_EQ(system.DriveOf("/mnt/usb/b/Daily/"), "/mnt/usb/");
  // The name begins with the same letters as the mount point /mnt/usb but is a different folder,
  // so matching has to end at a separator.
  EXPECT_EQ(system.DriveOf("/mnt/usbx"), "/");
  EXPECT_EQ(system.FreeSpace("/mnt/usb/"), 5u);
  EXPECT_EQ(system.FreeSpace("/"), std::nullopt);
  EXPECT_EQ(system.MountedDrives(), (std::vector<std::string>{"/", "/mnt/usb/"}));
  EXPECT_TRUE(system.DirectoryExists("/mnt/usb"));
  EXPECT_FALSE(system.FileExists("C:\\a"));
  system.AddFile("C:\\a");  // a name like any other
  // The backslash is no separator here, so the text is one relative name, resolved against the
  // current directory "/".
  EXPECT_EQ(system.Files(), (std::vector<std::string>{"/C:\\a"}));
}
#else
// Paths as the Win32 calls take them: drives are roots, "\" and "/" both separate, a leading
// separator means the working directory's drive, names ignore letter case and keep their own.
TEST(MemSystemTest, WindowsPathsLieOnDrivesAndIgnoreLetterCase) {
  MemSystem system;
  system.SetDrive("D:\\", 5);
  system.SetDrive("\\\\server\\share", 7);
  system.SetDrive("c:\\", std::nullopt);
  // The network share is a drive for DriveOf and FreeSpace but is not listed. Setting "c:\"
  // changed the existing C: and added no second one.
  EXPECT_EQ(system.MountedDrives(), (std::vector<std::string>{"C:\\", "D:\\"}));
  EXPECT_EQ(system.DriveOf("d:/b/Daily/"), "d:\\");
  EXPECT_EQ(system.DriveOf("\\b"), "C:\\");
  EXPECT_EQ(system.DriveOf("\\\\server\\share\\x"), "\\\\server\\share\\");
  EXPECT_EQ(system.DriveOf("E:\\x"), "E:\\");  // whether or not there is such a drive
  EXPECT_EQ(system.FreeSpace("d:\\"), 5u);
  EXPECT_EQ(system.FreeSpace("\\\\SERVER\\Share\\"), 7u);
  EXPECT_EQ(system.FreeSpace("C:\\"), std::nullopt);
  EXPECT_EQ(system.FreeSpace("E:\\"), std::nullopt);

  system.AddFile("D:\\Копии\\Docs/1.rar", "1");
  system.AddFolder("\\\\server\\share\\Фото");
  EXPECT_EQ(Reason(system.CreateDirectory("E:\\x")), "Нет такого файла или каталога (errno 2)");
  EXPECT_TRUE(system.FileExists("d:/копии/DOCS/1.RAR"));
  EXPECT_EQ(system.Files(), (std::vector<std::string>{"D:\\Копии\\Docs\\1.rar"}));
  ASSERT_EQ(system.ListDirectory("d:\\КОПИИ").size(), 1u);
  EXPECT_EQ(system.ListDirectory("d:\\КОПИИ")[0].name, "Docs");
  EXPECT_TRUE(system.DirectoryExists("\\\\Server\\SHARE\\фото\\"));
  // D: also holds a folder at this point, yet the reason is that the root is busy, not that it is
  // not empty.
  EXPECT_EQ(Reason(system.RemoveDirectory("D:\\")), "Устройство или ресурс занято (errno 16)");

  // A volume mounted in a folder: a drive of its own for moves and free space, not for DriveOf.
  system.SetDrive("C:\\mnt", 9);
  EXPECT_EQ(system.DriveOf("C:\\mnt\\x"), "C:\\");
  EXPECT_EQ(system.FreeSpace("c:\\MNT\\"), 9u);
  EXPECT_EQ(system.MountedDrives().size(), 2u);
  system.AddFile("C:\\a.rar");
  system.KeepJournal();
  EXPECT_TRUE(system.MoveFileNoReplace("C:\\a.rar", "C:\\mnt\\a.rar").placed);
  EXPECT_EQ(system.journal(),
            (std::vector<std::string>{"CopyFileNoReplace C:\\a.rar -> C:\\mnt\\a.rar = yes",
                                      "DeleteFile C:\\a.rar = yes"}));

  ASSERT_TRUE(system.SetCurrentDirectory("d:\\Копии"));
  EXPECT_EQ(system.CurrentDirectory(), "d:\\Копии\\");
  EXPECT_TRUE(system.FileExists("Docs\\1.rar"));
  EXPECT_TRUE(system.FileExists("d:Docs\\1.rar"));   // on D: from the working directory
  EXPECT_TRUE(system.DirectoryExists("\\Копии"));    // the root of the working drive
  EXPECT_TRUE(system.DirectoryExists("C:.."));       // the root of C: ("C:" alone)
  EXPECT_FALSE(system.FileExists("C:Docs\\1.rar"));  // from C:\ itself
  EXPECT_TRUE(system.FileExists("..\\..\\Копии\\Docs\\1.rar"));
  // Both names have the same key, so the target that seems to exist is the source itself and must
  // not be refused.
  ASSERT_TRUE(system.RenameFile("Docs\\1.rar", "docs\\1.RAR"));  // a new letter case only
  EXPECT_EQ(system.Files(), (std::vector<std::string>{"C:\\mnt\\a.rar", "D:\\Копии\\Docs\\1.RAR"}));
}
#endif

TEST(MemSystemTest, ClockEnvironmentAndOutputsAreTheTestsOwn) {
  MemSystem system;

  EXPECT_EQ(system.Now(), (platform::DateTime{2024, 3, 4, 10, 0, 0}));
  system.SetNow({2025, 1, 1, 0, 0, 1});
  EXPECT_EQ(system.Now(), (platform::DateTime{2025, 1, 1, 0, 0, 1}));

  EXPECT_EQ(system.Environment("HOME"), std::nullopt);
  system.SetVariable("HOME", N("/home/u"));
  EXPECT_EQ(system.Environment("HOME"), N("/home/u"));

  system.SetProgramDir(N("/opt/rezerv/"));
  // The program name is appended directly to the folder, which is why SetProgramDir was given a
  // trailing separator.
  EXPECT_EQ(system.ExecutablePath(),
            N("/opt/rezerv/") + (platform::kPathSeparator == '/' ? "rezerv" : "rezerv.exe"));

  system.SystemLogError("one");
  system.WriteStandardError("rezerv: two\n");
  EXPECT_EQ(system.system_log(), (std::vector<std::string>{"one"}));
  EXPECT_EQ(system.standard_error(), "rezerv: two\n");
}

TEST(MemSystemTest, RecordsChildProcessesWithTheResultTheTestGives) {
  MemSystem system;
  system.SetProcessResult(platform::ProcessEnd::Exited(3));
  EXPECT_EQ(system.RunProcess(N("/p/rar"), {"a", "x.rar"}, {}).end,
            platform::ProcessEnd::Exited(3));
  // Once set, the handler decides instead of the fixed result Exited(3). It captures system by
  // reference and changes its files, as a real child would.
  system.SetProcessHandler(
      [&system](const MemSystem::ProcessCall& call) -> std::optional<platform::ProcessEnd> {
        system.AddFile(N("/p/") + call.args.at(1));
        return std::nullopt;
      });
  const platform::ProcessRun not_started =
      system.RunProcess(N("/p/rar"), {"a", "y.rar"}, {{"LC_ALL", "C.UTF-8"}});
  // std::nullopt means the child did not start, so the reason is in the status. The call is still
  // recorded, and the file the handler made stays.
  EXPECT_EQ(not_started.end, std::nullopt);
  EXPECT_EQ(not_started.status.reason(), "Нет такого файла или каталога (errno 2)");
  EXPECT_TRUE(system.HasFile(N("/p/y.rar")));
  EXPECT_EQ(system.processes(), (std::vector<MemSystem::ProcessCall>{
                                    {N("/p/rar"), {"a", "x.rar"}, {}, ""},
                                    {N("/p/rar"), {"a", "y.rar"}, {{"LC_ALL", "C.UTF-8"}}, ""}}));
}

TEST(MemSystemTest, EveryWriteMakesAFileLaterAndACopyOrRenameKeepsItsTime) {
  MemSystem system;
  EXPECT_EQ(system.FileVersionOf(N("/a")), std::nullopt);
  system.AddFile(N("/a"), "xy");
  const auto first = system.FileVersionOf(N("/a"));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size, 2u);
  // The new bytes have the same length as the old ones, so only the modification time can tell the
  // two versions apart.
  system.WriteFileAtomic(N("/a"), "zw", 0600);
  const auto second = system.FileVersionOf(N("/a"));
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->size, 2u);
  EXPECT_GT(second->modified_ns, first->modified_ns);
  ASSERT_TRUE(system.CopyFileNoReplace(N("/a"), N("/b")));
  EXPECT_EQ(system.FileVersionOf(N("/b")), second);
  ASSERT_TRUE(system.RenameFile(N("/b"), N("/c")));
  EXPECT_EQ(system.FileVersionOf(N("/c")), second);
}

TEST(MemSystemTest, StartedChildrenReportTheirResultOrRunUntilTerminated) {
  MemSystem system;
  system.SetProcessResult(platform::ProcessEnd::Exited(1));
  std::unique_ptr<platform::ChildProcess> child =
      system.StartProcess(N("/p/rar"), {"t", "x.rar"}, {}, N("/p/out"));
  ASSERT_NE(child, nullptr);
  child->Terminate();  // it has ended already: the result stands
  EXPECT_EQ(child->Wait(), platform::ProcessEnd::Exited(1));

  system.SetProcessRunsUntilTerminated(true);
  // The fixed result Exited(1) is still set, but this child ignores it and ends only through
  // Terminate.
  child = system.StartProcess(N("/p/rar"), {"x", "x.rar"}, {}, {});
  ASSERT_NE(child, nullptr);
  // Wait blocks until Terminate, so another thread has to make that call. Either may come first;
  // the result is the same signal.
  std::thread terminator([&child] { child->Terminate(); });
  EXPECT_EQ(child->Wait(), platform::ProcessEnd::Signaled(15));
  // The thread uses child by reference, so it must finish before child is assigned or destroyed.
  terminator.join();
  EXPECT_EQ(child->Wait(), platform::ProcessEnd::Signaled(15));

  system.SetProcessResult(std::nullopt);
  // A child that does not start gives no handle, even while children are set to run until
  // terminated. The call and its empty output file still count below.
  EXPECT_EQ(system.StartProcess(N("/p/rar"), {}, {}, {}), nullptr);
  EXPECT_EQ(system.processes().size(), 3u);
  EXPECT_EQ(system.output_files(), (std::vector<std::string>{N("/p/out"), "", ""}));
}

TEST(MemSystemTest, JournalsFileCallsWithTheirOutcomeOnceAsked) {
  MemSystem system;
  system.AddFile(N("/a"));
  // Made before KeepJournal, so it must leave no entry. The same call after it is the first line
  // expected.
  system.FileExists(N("/a"));
  system.KeepJournal();
  system.FileExists(N("/a"));
  system.CopyFileNoReplace(N("/a"), N("/b"));
  system.DeleteFile(N("/c"));
  EXPECT_EQ(system.journal(), (std::vector<std::string>{N("FileExists /a = yes"),
                                                        N("CopyFileNoReplace /a -> /b = yes"),
                                                        N("DeleteFile /c = no")}));
}

TEST(MemSystemDeathTest, CallsTheTestDidNotPrepareAbortNamingTheCall) {
  // In this style GoogleTest runs the test program anew for each death check instead of only
  // forking, which is more reliable when threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(MemSystem().ExecutablePath(),
               "MemSystem: ExecutablePath\\(\\) called, but no program folder was set");
  EXPECT_DEATH(MemSystem().RunProcess("rar", {}, {}),
               "MemSystem: RunProcess\\(rar\\) called, but no result was set");
  // The expected text is a regular expression: the dots in ".f.g" match either separator, so one
  // pattern serves both platforms.
  EXPECT_DEATH(
      {
        MemSystem system;
        system.AddFile(N("/f"));
        system.AddFolder(N("/f/g"));
      },
      "MemSystem: AddFolder\\(.f.g\\) called, but .*f is a file");
#ifdef _WIN32
  EXPECT_DEATH(MemSystem().AddFile("E:\\f"),
               "MemSystem: AddFolder\\(E:.\\) called, but no drive E:.");
#endif
}

}  // namespace
}  // namespace rezerv::testing
