// The password of a restore never stands in the archiver's command line, which every local user
// can read in /proc: a running restore's archiver is looked at there, and the real archiver
// lists, tests and restores an encrypted copy with the password on its standard input.

#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "backup/archive_listing.h"
#include "backup/restore_commands.h"
#include "backup/scratch_files.h"
#include "backup/staged_restore.h"
#include "platform/child_locale.h"
#include "support/test_system.h"

namespace rezerv::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;

constexpr const char* kPassword = "тайна с пробелом 42";

// The arguments of a running process, from /proc/<pid>/cmdline.
std::vector<std::string> CommandLineOf(const std::string& pid) {
  const std::string bytes = ReadFile("/proc/" + pid + "/cmdline");
  std::vector<std::string> args;
  size_t start = 0;
  for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
    args.push_back(bytes.substr(start, end - start));
  }
  return args;
}

TEST(RestorePassword, ARunningRestoreShowsNoPasswordInItsCommandLine) {
  TempDir dir;
  MakeDirs(dir / "to");
  // An archiver that takes what comes on its standard input, says its process id and holds.
  const std::string program = dir / "holding-rar";
  WriteFile(program,
            "#!/bin/sh\ncat > \"$INPUT_COPY\"\necho $$ > \"$PID_FILE.new\"\n"
            "mv \"$PID_FILE.new\" \"$PID_FILE\"\nwhile :; do sleep 1; done\n");
  fs::permissions(program, fs::perms(0700));
  platform::System& system = RealSystem();
  RestoreRequest request{dir / "copy.rar", kPassword, dir / "to", false, {}, nullptr};
  PreparedRestore prepared = PrepareRestore(system, request, dir.path());
  ASSERT_TRUE(prepared.staged) << prepared.error;
  std::unique_ptr<platform::ChildProcess> child =
      StartStagedArchiver(system, *prepared.staged, program,
                          {{"INPUT_COPY", dir / "input"}, {"PID_FILE", dir / "pid"}});
  ASSERT_TRUE(child);
  // Only an upper bound for a child that never starts; nothing is timed.
  for (int i = 0; i < 600 && !fs::exists(dir / "pid"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(fs::exists(dir / "pid"));
  std::string pid = ReadFile(dir / "pid");
  pid.erase(pid.find_last_not_of('\n') + 1);
  const std::vector<std::string> args = CommandLineOf(pid);
  EXPECT_THAT(args, Contains(dir / "copy.rar"));  // it is the restore's archiver
  EXPECT_THAT(args, Contains("-p"));
  for (const std::string& arg : args) {
    EXPECT_EQ(arg.find("тайна"), std::string::npos) << arg;
  }
  EXPECT_EQ(ReadFile(dir / "input"), std::string(kPassword) + "\n");
  child->Terminate();
  const RestoreOutcome outcome = FinishRestore(system, *prepared.staged, child->Wait(), true);
  EXPECT_FALSE(outcome.Succeeded());
}

TEST(RestorePassword, TheRealArchiverListsTestsAndRestoresAnEncryptedCopyThisWay) {
  if (!fs::exists(kRealRar)) GTEST_SKIP() << "the real archiver is not installed here";
  TempDir dir;
  WriteFile(dir / "data/Отчёт.txt", "итоги года\n");
  WriteFile(dir / "data/b/c.bin", std::string(70000, '\x5a'));
  MakeDirs(dir / "to");
  const std::string archive = dir / "20240304_Docs.rar";
  ASSERT_EQ(std::system(("cd " + dir.path() + " && LC_ALL=C.UTF-8 " + kRealRar + " a -r -idq '-p" +
                         kPassword + "' " + archive + " data >/dev/null")
                            .c_str()),
            0);
  platform::System& system = RealSystem();
  const auto environment = platform::Utf8LocaleForChild(system);

  const ListingRead listed = ReadCopyListing(system, kRealRar, dir.path(), archive, kPassword);
  ASSERT_TRUE(listed.listing);
  EXPECT_EQ(listed.listing->entries.size(), 4u);

  // The test: with the password it passes; with a wrong one the archiver says so (code 11).
  for (const std::string& password : {std::string(kPassword), std::string("не тот")}) {
    SCOPED_TRACE(password);
    const ScratchFiles scratch = NewScratchFiles(system, dir.path(), "test");
    auto child =
        system.StartProcessWithInput(kRealRar, TestArguments(archive, password, scratch.error_log),
                                     environment, scratch.output, password + "\n");
    ASSERT_TRUE(child);
    const ArchiverOutcome outcome =
        ReadArchiverOutcome(system, child->Wait(), false, scratch.output, scratch.error_log);
    EXPECT_EQ(outcome.Succeeded(), password == kPassword);
    EXPECT_EQ(outcome.WrongPassword(), password != kPassword);
  }

  RestoreRequest request{archive, kPassword, dir / "to", false, {}, listed.listing};
  const RestoreRun run = RunRestore(system, request, dir.path(), kRealRar, environment);
  ASSERT_EQ(run.error, "");
  EXPECT_TRUE(run.outcome.Succeeded());
  EXPECT_EQ(ReadFile(dir / "to/data/Отчёт.txt"), "итоги года\n");
  EXPECT_EQ(ReadFile(dir / "to/data/b/c.bin"), std::string(70000, '\x5a'));
}

}  // namespace
}  // namespace rezerv::testing
