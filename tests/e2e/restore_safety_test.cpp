// A restore run by root into a folder that an unprivileged user writes, with the real archiver:
// the user (nobody, through setpriv) plants links where a folder or a file is restored, owns
// setuid programs in the copy, and the copy is damaged or the restore aborted while files are
// replaced. Nothing outside the destination may change, no setuid program may come back owned
// by root, and a file that is replaced stays as it was until the new one is complete.

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "backup/staged_restore.h"
#include "platform/child_locale.h"
#include "support/test_system.h"

namespace rezerv::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::IsEmpty;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

int Shell(const std::string& command) { return std::system(command.c_str()); }

// A command run as nobody, the attacker.
int AsNobody(const std::string& command) {
  return Shell("setpriv --reuid=65534 --regid=65534 --clear-groups sh -c '" + command + "'");
}

struct stat Lstat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

class RestoreSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the restore under test is root's";
    if (!fs::exists(kRealRar)) GTEST_SKIP() << "the real archiver is not installed here";
    if (Shell("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv here";
    fs::permissions(dir_.path(), fs::perms(0755));
    // The destination is the user's; outside is root's alone.
    MakeDirs(dir_ / "to");
    ASSERT_EQ(::chown((dir_ / "to").c_str(), kNobody, kNogroup), 0);
    MakeDirs(dir_ / "outside");
    fs::permissions(dir_ / "outside", fs::perms(0700));
    WriteFile(dir_ / "outside/victim", "victim");
    fs::permissions(dir_ / "outside/victim", fs::perms(0600));
  }

  // Packs the folder data (below the test's folder) into name with the real archiver, with the
  // owners stored or not.
  std::string Pack(const std::string& name, bool owners) {
    const std::string archive = dir_ / name;
    const std::string command = "cd " + dir_.path() + " && LC_ALL=C.UTF-8 " + kRealRar +
                                " a -r -ol -idq " + (owners ? "-ow " : "") + archive + " data";
    EXPECT_EQ(Shell(command + " >/dev/null"), 0);
    return archive;
  }

  RestoreRun Restore(const std::string& archive, bool replace,
                     std::vector<std::string> chosen = {}) {
    RestoreRequest request{archive, "", dir_ / "to", replace, std::move(chosen), nullptr};
    ListingRead listing = ReadCopyListing(*system_, kRealRar, dir_.path(), archive, "");
    EXPECT_TRUE(listing.outcome.Succeeded());
    request.listing = listing.listing;
    return RunRestore(*system_, request, dir_.path(), kRealRar,
                      platform::Utf8LocaleForChild(*system_));
  }

  // As the user, makes the destination's data folder afresh with only a link at data/name to
  // target; the shell's exit code.
  int PlantLink(const std::string& name, const std::string& target) {
    fs::remove_all(dir_ / "to/data");
    return AsNobody("mkdir " + dir_ / "to/data" + " && ln -s " + target + " " + dir_ / "to/data" +
                    "/" + name);
  }

  void ExpectOutsideUntouched() {
    EXPECT_EQ(Lstat(dir_ / "outside").st_mode & 07777, 0700u);
    EXPECT_EQ(Lstat(dir_ / "outside/victim").st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFile(dir_ / "outside/victim"), "victim");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_ / "outside")) ++entries;
    EXPECT_EQ(entries, 1u) << "nothing written outside";
  }

  void ExpectNoStagingLeft() {
    for (const auto& entry : fs::directory_iterator(dir_ / "to")) {
      EXPECT_EQ(entry.path().filename().string().find(".rezerv-staging-"), std::string::npos);
    }
  }

  TempDir dir_;
  platform::System* system_ = &RealSystem();
};

TEST_F(RestoreSafetyTest, ASetuidProgramKeepsItsBitOnlyWithItsStoredOwner) {
  MakeDirs(dir_ / "data");
  fs::copy_file("/usr/bin/id", dir_ / "data/id");
  // The user's setuid copy of id, and one of root's.
  fs::copy_file("/usr/bin/id", dir_ / "data/root-id");
  ASSERT_EQ(::chown((dir_ / "data/id").c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(::chmod((dir_ / "data/id").c_str(), 04755), 0);
  ASSERT_EQ(::chmod((dir_ / "data/root-id").c_str(), 04755), 0);
  for (const bool owners : {false, true}) {
    SCOPED_TRACE(owners ? "owners stored" : "no owners stored");
    fs::remove_all(dir_ / "to/data");
    const RestoreRun run = Restore(Pack(owners ? "o.rar" : "n.rar", owners), false);
    ASSERT_EQ(run.error, "");
    EXPECT_TRUE(run.outcome.Succeeded())
        << ::testing::PrintToString(RestoreOutcomeLines(run.outcome, "c", "to"));
    const struct stat id = Lstat(dir_ / "to/data/id");
    const struct stat root_id = Lstat(dir_ / "to/data/root-id");
    EXPECT_EQ(id.st_uid, kNobody);
    // Given back to its stored owner, the user's program keeps its bit; without stored owners
    // the destination's owner gets it, without the bit.
    EXPECT_EQ(id.st_mode & 07777, owners ? 04755u : 0755u);
    EXPECT_EQ(root_id.st_uid, owners ? 0u : kNobody);
    EXPECT_EQ(root_id.st_mode & 07777, owners ? 04755u : 0755u);
    // Whatever the case, the user gets no root by running what came back.
    testing::TempDir out;
    fs::permissions(out.path(), fs::perms(0777));
    for (const char* program : {"id", "root-id"}) {
      const std::string result = out / program;
      ASSERT_EQ(AsNobody(dir_ / "to/data/" + program + " -u > " + result), 0);
      EXPECT_EQ(ReadFile(result), owners && std::string(program) == "root-id" ? "0\n" : "65534\n")
          << program;
    }
    ExpectNoStagingLeft();
  }
}

TEST_F(RestoreSafetyTest, ALinkPlantedForAFolderIsNeverWalkedThrough) {
  WriteFile(dir_ / "data/secret/f.txt", "restored");
  fs::permissions(dir_ / "data/secret", fs::perms(0777));
  const std::string archive = Pack("c.rar", false);
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    ASSERT_EQ(PlantLink("secret", dir_ / "outside"), 0);
    const RestoreRun run = Restore(archive, replace);
    ASSERT_EQ(run.error, "");
    ExpectOutsideUntouched();
    if (replace) {
      // The link gave way to the folder.
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir_ / "to/data/secret")));
      EXPECT_EQ(ReadFile(dir_ / "to/data/secret/f.txt"), "restored");
      EXPECT_THAT(run.outcome.replaced, Contains("data/secret"));
    } else {
      EXPECT_TRUE(fs::is_symlink(dir_ / "to/data/secret"));
      EXPECT_THAT(run.outcome.kept, Contains("data/secret"));
    }
    ExpectNoStagingLeft();
  }
}

TEST_F(RestoreSafetyTest, ALinkPlantedForAFileIsReplacedOnlyWhenAskedAndNeverFollowed) {
  WriteFile(dir_ / "data/a.txt", "restored");
  fs::permissions(dir_ / "data/a.txt", fs::perms(0666));
  const std::string archive = Pack("c.rar", false);
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    ASSERT_EQ(PlantLink("a.txt", dir_ / "outside/victim"), 0);
    const RestoreRun run = Restore(archive, replace);
    ASSERT_EQ(run.error, "");
    EXPECT_TRUE(run.outcome.Succeeded());
    ExpectOutsideUntouched();
    if (replace) {
      EXPECT_FALSE(fs::is_symlink(dir_ / "to/data/a.txt"));
      EXPECT_EQ(ReadFile(dir_ / "to/data/a.txt"), "restored");
      EXPECT_EQ(Lstat(dir_ / "to/data/a.txt").st_uid, kNobody);
      EXPECT_THAT(run.outcome.replaced, Contains("data/a.txt"));
    } else {
      EXPECT_TRUE(fs::is_symlink(dir_ / "to/data/a.txt"));
      EXPECT_THAT(run.outcome.kept, Contains("data/a.txt"));
    }
  }
}

TEST_F(RestoreSafetyTest, ReplacingFromADamagedCopyOrAnAbortedRunKeepsTheOldFile) {
  std::string big;
  for (int i = 0; i < 4 << 20; ++i) big += static_cast<char>((i * 2654435761u) >> 24);
  WriteFile(dir_ / "data/big.bin", big);
  WriteFile(dir_ / "data/small.txt", "new");
  const std::string archive = Pack("c.rar", false);
  // The damaged copy: bytes in the middle of the stored data changed.
  const std::string damaged = dir_ / "damaged.rar";
  std::string bytes = ReadFile(archive);
  for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) bytes[i] ^= 0x5A;
  WriteFile(damaged, bytes);

  for (const char* how : {"damaged", "aborted"}) {
    SCOPED_TRACE(how);
    fs::remove_all(dir_ / "to/data");
    WriteFile(dir_ / "to/data/big.bin", "old big");
    WriteFile(dir_ / "to/data/small.txt", "old small");
    RestoreOutcome outcome;
    if (std::string(how) == "damaged") {
      const RestoreRun run = Restore(damaged, true);
      ASSERT_EQ(run.error, "");
      outcome = run.outcome;
    } else {
      RestoreRequest request{archive, "", dir_ / "to", true, {}, nullptr};
      PreparedRestore prepared = PrepareRestore(*system_, request, dir_.path());
      ASSERT_TRUE(prepared.staged) << prepared.error;
      auto child = StartStagedArchiver(*system_, *prepared.staged, kRealRar, {});
      ASSERT_TRUE(child);
      child->Terminate();  // "Прервать", whenever it comes
      outcome = FinishRestore(*system_, *prepared.staged, child->Wait(), true);
    }
    EXPECT_FALSE(outcome.Succeeded());
    EXPECT_EQ(ReadFile(dir_ / "to/data/big.bin"), "old big");
    EXPECT_EQ(ReadFile(dir_ / "to/data/small.txt"), "old small");
    EXPECT_THAT(outcome.replaced, IsEmpty());
    ExpectNoStagingLeft();
  }
}

TEST_F(RestoreSafetyTest, OneChosenFileComesBackWithNamesTheArchiverWouldReadAsMasksOrSwitches) {
  WriteFile(dir_ / "data/-x*?.txt", "chosen");
  WriteFile(dir_ / "data/-xAB.txt", "matched by the mask");
  WriteFile(dir_ / "data/@list", "not a list");
  WriteFile(dir_ / "data/Отчёт за год.txt", "итоги");
  const std::string archive = Pack("c.rar", false);
  const RestoreRun run = Restore(archive, false, {"data/-x*?.txt", "data/Отчёт за год.txt"});
  ASSERT_EQ(run.error, "");
  EXPECT_TRUE(run.outcome.Succeeded());
  EXPECT_EQ(run.outcome.restored, 2);
  EXPECT_EQ(ReadFile(dir_ / "to/data/-x*?.txt"), "chosen");
  EXPECT_EQ(ReadFile(dir_ / "to/data/Отчёт за год.txt"), "итоги");
  EXPECT_FALSE(fs::exists(dir_ / "to/data/-xAB.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "to/data/@list"));
  ExpectNoStagingLeft();
}

}  // namespace
}  // namespace rezerv::testing
