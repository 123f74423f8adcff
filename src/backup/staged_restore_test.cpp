/*
 * Runs the staged restore against a system held in memory, so that moves, owners, modes and
 * cleanup can be checked without a real archiver or root rights. A test prepares the destination,
 * installs a handler that writes files into the current working directory as the archiver would,
 * runs the restore, then compares the outcome with the files in memory. The handler also records
 * its call, its working directory and the list file, because the restore has undone or removed
 * these by the time it returns. The last test needs no system: it fills an outcome by hand and
 * checks its wording.
 */
#include "backup/staged_restore.h"

#include <gmock/gmock.h>

#include <functional>
#include <map>

#include "platform/paths.h"
#include "support/faulty_system.h"
#include "support/mem_system.h"

namespace rezerv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using testing::FaultySystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::MemSystem;

constexpr char kProgram[] = "/prog/rar";
constexpr char kArchive[] = "/b/Daily/T/20240304_T.rar";

// A restore over the system in memory, where the archiver is a function that writes the files
// it would extract into its working directory (the staging folder).
class StagedRestoreTest : public ::testing::Test {
 protected:
  StagedRestoreTest() {
    system_.AddFolder("/prog");
    system_.AddFolder("/to");
    system_.AddFile(kArchive, "archive");
  }

  // The archiver extracts files (path -> bytes) and ends with end.
  void ArchiverWrites(std::map<std::string, std::string> files,
                      std::optional<platform::ProcessEnd> end = platform::ProcessEnd::Exited(0)) {
    // The handler holds its own copies of files and end, since it runs only when a restore later
    // starts the archiver, after this method has returned.
    system_.SetProcessHandler([this, files, end](const MemSystem::ProcessCall& call) {
      calls_.push_back(call);
      // Recorded during the call, because the working directory is the staging folder only while
      // the archiver is started; read after the restore it would be "/".
      working_dirs_.push_back(system_.CurrentDirectory());
      for (const std::string& arg : call.args) {
        // Skips the three characters of "-n@" to get the path. The list has to be read here, as
        // FinishRestore deletes it; a missing file gives "?", which matches no expected list.
        if (arg.starts_with("-n@")) list_ = system_.Contents(arg.substr(3)).value_or("?");
      }
      // The path is appended as it stands, so the paths given must be relative and the working
      // directory must end with a separator.
      for (const auto& [path, bytes] : files)
        system_.AddFile(system_.CurrentDirectory() + path, bytes);
      // std::nullopt makes the start fail, and StartStagedArchiver then gives nullptr. The files
      // are written even so, which lets a test show that they are not moved.
      return end;
    });
  }

  // Runs the three steps with a password and with a destination that lacks its trailing separator.
  // An error from the preparation fails the test here, so tests of a failed preparation, an abort
  // or a faulty system call the steps themselves.
  RestoreOutcome Restore(std::vector<std::string> chosen = {}, bool replace = false,
                         std::shared_ptr<const ArchiveListing> listing = nullptr) {
    RestoreRequest request{kArchive, "pw", "/to", replace, std::move(chosen), std::move(listing)};
    RestoreRun run = RunRestore(system_, request, "/prog/", kProgram, {});
    EXPECT_EQ(run.error, "");
    return run.outcome;
  }

  // Nothing of the restore is left: no staging folder, no list file, no scratch file.
  void ExpectNothingLeft() {
    for (const std::string& folder : system_.Folders()) {
      EXPECT_THAT(folder, ::testing::Not(HasSubstr(".rezerv-staging-")));
    }
    // The scratch folder given to the restore is "/prog/", so its leftovers would show up beside
    // the archiver program, not in the destination.
    for (const std::string& file : system_.Files()) {
      EXPECT_THAT(file, ::testing::Not(HasSubstr("/prog/restore-")));
      EXPECT_THAT(file, ::testing::Not(HasSubstr(".rezerv-staging-")));
    }
    // Starting the archiver moves the process into the staging folder; it must have left again, as
    // that folder no longer exists.
    EXPECT_EQ(system_.CurrentDirectory(), "/");
  }

  MemSystem system_;
  // Gains one element for each archiver start, in step with working_dirs_. Neither is emptied
  // between two restores in one test.
  std::vector<MemSystem::ProcessCall> calls_;
  std::vector<std::string> working_dirs_;
  std::string list_;
};

// Five files are extracted and three restored: the one whose name is literally "data/-x*?.txt" and
// the two below data/sub. The choice is matched by exact name when the files are moved, so
// "-xAB.txt" stays out although the archiver's mask took it.
TEST_F(StagedRestoreTest, TheArchiverWorksInAPrivateStagingFolderAndTheChosenEntriesMoveIntoPlace) {
  // The archiver takes '*' and '?' in the list as masks and extracts more than was chosen.
  ArchiverWrites({{"data/-x*?.txt", "mask"},
                  {"data/-xAB.txt", "also matched by the mask"},
                  {"data/sub/b.txt", "b"},
                  {"data/sub/deeper/c.txt", "c"},
                  {"data/other.txt", "not chosen"}});
  const RestoreOutcome outcome = Restore({"data/-x*?.txt", "/data/sub/"});
  EXPECT_TRUE(outcome.Succeeded());
  EXPECT_EQ(outcome.restored, 3);
  EXPECT_THAT(outcome.kept, IsEmpty());
  EXPECT_EQ(system_.Contents("/to/data/-x*?.txt"), "mask");
  EXPECT_EQ(system_.Contents("/to/data/sub/b.txt"), "b");
  EXPECT_EQ(system_.Contents("/to/data/sub/deeper/c.txt"), "c");
  EXPECT_FALSE(system_.HasFile("/to/data/-xAB.txt"));
  EXPECT_FALSE(system_.HasFile("/to/data/other.txt"));

  ASSERT_EQ(calls_.size(), 1u);
  ASSERT_EQ(working_dirs_.size(), 1u);
  EXPECT_THAT(working_dirs_[0], HasSubstr("/to/.rezerv-staging-"));
  // The order of the arguments is checked only at both ends: the command with its first switches,
  // and the archive followed by the target folder. What lies between may change places.
  const std::vector<std::string>& args = calls_[0].args;
  EXPECT_EQ(calls_[0].program, kProgram);
  EXPECT_THAT(
      std::vector<std::string>(args.begin(), args.begin() + 5),
      ElementsAre("x", "-y", platform::kPasswordOnStandardInput ? "-p" : "-ppw", "-o+", "-idp"));
  EXPECT_EQ(calls_[0].standard_input, platform::kPasswordOnStandardInput ? "pw\n" : "");
  EXPECT_THAT(args, Contains("-scfl"));
  EXPECT_THAT(std::vector<std::string>(args.end() - 2, args.end()), ElementsAre(kArchive, "./"));
  // "/data/sub/" was chosen and "data/sub" is listed: slashes at either end are dropped, while the
  // mask characters are passed on unchanged.
  EXPECT_EQ(list_, "data/-x*?.txt\ndata/sub\n");  // the stored paths, one a line
  ExpectNothingLeft();
}

// Without replace a.txt keeps "old" and is reported as kept; with it the file holds "new" and is
// reported as replaced. In both passes restored is 1, for b.txt alone, because that count covers
// only entries that were not there before.
TEST_F(StagedRestoreTest, AnExistingFileIsKeptOrReplacedAsAskedAndTheOutcomeSaysWhich) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    system_.AddFile("/to/data/a.txt", "old");
    system_.AddFile("/to/data/keep.txt", "untouched");
    ArchiverWrites({{"data/a.txt", "new"}, {"data/b.txt", "b"}});
    const RestoreOutcome outcome = Restore({}, replace);
    EXPECT_TRUE(outcome.Succeeded());
    EXPECT_EQ(system_.Contents("/to/data/a.txt"), replace ? "new" : "old");
    EXPECT_EQ(system_.Contents("/to/data/b.txt"), "b");
    EXPECT_EQ(system_.Contents("/to/data/keep.txt"), "untouched");
    EXPECT_EQ(outcome.restored, 1);
    EXPECT_EQ(outcome.kept,
              replace ? std::vector<std::string>{} : std::vector<std::string>{"data/a.txt"});
    EXPECT_EQ(outcome.replaced,
              replace ? std::vector<std::string>{"data/a.txt"} : std::vector<std::string>{});
    ExpectNothingLeft();
    // Both passes share one system. Were data left in place, b.txt would already exist in the
    // second pass and no longer count as restored.
    system_.RemoveTreeBeneath({"/to", *system_.FolderIdentity("/to"), "data"});
  }
}

// Calls the steps one by one, because RunRestore has no way to say that the user ended the
// archiver.
TEST_F(StagedRestoreTest, AfterAnAbortOrAnErrorNothingInTheDestinationIsTouched) {
  const struct {
    const char* what;
    std::optional<platform::ProcessEnd> end;
    bool terminated;
  } cases[] = {
      {"damaged copy", platform::ProcessEnd::Exited(3), false},
      {"aborted", platform::ProcessEnd::Signaled(15), true},
      {"not started", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    system_.AddFile("/to/data/a.txt", "old");
    ArchiverWrites({{"data/a.txt", "half written"}, {"data/b.txt", "b"}}, c.end);
    // Replace is on, the harder case: if the moves were made after all, a.txt would lose its old
    // content.
    RestoreRequest request{kArchive, "", "/to", true, {}, nullptr};
    PreparedRestore prepared = PrepareRestore(system_, request, "/prog/");
    // Has to stop the test on failure, since the lines below dereference staged.
    ASSERT_TRUE(prepared.staged) << prepared.error;
    std::unique_ptr<platform::ChildProcess> child =
        StartStagedArchiver(system_, *prepared.staged, kProgram, {});
    EXPECT_EQ(child != nullptr, c.end.has_value());
    // A null child becomes std::nullopt, which tells FinishRestore that the archiver never ran.
    // The call is still needed then, to remove the staging folder and the scratch files.
    const RestoreOutcome outcome =
        FinishRestore(system_, *prepared.staged,
                      child ? std::optional(child->Wait()) : std::nullopt, c.terminated);
    EXPECT_FALSE(outcome.Succeeded());
    EXPECT_FALSE(outcome.moved);
    EXPECT_EQ(system_.Contents("/to/data/a.txt"), "old");
    EXPECT_FALSE(system_.HasFile("/to/data/b.txt"));
    EXPECT_THAT(RestoreOutcomeLines(outcome, kArchive, "/to/"),
                Contains("  В каталоге /to/ ничего не изменено"));
    ExpectNothingLeft();
  }
}

TEST_F(StagedRestoreTest, SetIdBitsStayOnlyWithTheStoredOwnerGivenBack) {
  auto entry = [](const std::string& path, unsigned mode, const std::string& owner) {
    ArchiveEntry e;
    e.path = path;
    e.mode = mode;
    e.owner = owner;
    // "ghost" is given the known group "nogroup" on purpose: the unknown user alone must be enough
    // to make the entry fall back to the destination's owner and group.
    e.group = owner.empty() ? "" : "nogroup";
    return e;
  };
  const auto listing = std::make_shared<const ArchiveListing>(ArchiveListing{{
      entry("d/stored", 04755, "nobody"),  // the owner is known here
      entry("d/unknown", 04755, "ghost"),  // no such user here
      entry("d/unstored", 02755, ""),      // packed without owners
  }});
  system_.SetUser("nobody", 65534);
  system_.SetGroup("nogroup", 65534);
  // The empty relative path means the destination folder itself. Its owner 1000:1001 differs from
  // both the stored 65534 and the 0 that new files have here, so each result shows where it came
  // from.
  const platform::PathBeneath to{"/to", *system_.FolderIdentity("/to"), ""};
  system_.SetOwnerBeneath(to, 1000, 1001);
  for (const bool root : {true, false}) {
    SCOPED_TRACE(root);
    system_.SetMayGiveOwners(root);
    ArchiverWrites({{"d/stored", "s"}, {"d/unknown", "u"}, {"d/unstored", "n"}});
    EXPECT_TRUE(Restore({}, false, listing).Succeeded());
    auto status = [&](const std::string& relative) {
      return system_.StatusBeneath({"/to", to.folder_id, relative}).value();
    };
    const struct {
      const char* path;
      unsigned mode;
      uint32_t user, group;
    } expected_as_root[] = {
        {"d/stored", 04755, 65534, 65534},
        {"d/unknown", 0755, 1000, 1001},
        {"d/unstored", 0755, 1000, 1001},
        {"d", 0700, 1000, 1001},  // a folder the listing does not name: the destination's owner
    };
    for (const auto& e : expected_as_root) {
      const platform::EntryStatus got = status(e.path);
      // 06000 is setuid (04000) together with setgid (02000). Without the right to give owners,
      // 04755 must come out as 0755 even for the entry whose owner is known, and the files keep
      // user and group 0.
      EXPECT_EQ(got.mode, root ? e.mode : (e.mode & ~06000u)) << e.path;
      EXPECT_EQ(got.user, root ? e.user : 0u) << e.path;
      EXPECT_EQ(got.group, root ? e.group : 0u) << e.path;
    }
    system_.RemoveTreeBeneath({"/to", to.folder_id, "d"});
  }
}

// Only the file is chosen, yet both folders above it have to be made. "deep" takes mode and owner
// from the listing; "deep/er" is not listed and falls back to the destination's owner.
TEST_F(StagedRestoreTest, FoldersMadeOnTheWayToAChosenFileGetTheirOwners) {
  ArchiveEntry deep;
  deep.path = "deep";
  deep.kind = ArchiveEntryKind::kFolder;
  deep.mode = 0755;
  deep.owner = "nobody";
  deep.group = "nogroup";
  system_.SetUser("nobody", 65534);
  system_.SetGroup("nogroup", 65534);
  system_.SetMayGiveOwners(true);
  const platform::PathBeneath to{"/to", *system_.FolderIdentity("/to"), ""};
  system_.SetOwnerBeneath(to, 1000, 1001);
  ArchiverWrites({{"deep/er/f.txt", "f"}, {"deep/other.txt", "o"}});
  EXPECT_TRUE(Restore({"deep/er/f.txt"}, false,
                      std::make_shared<const ArchiveListing>(ArchiveListing{{deep}}))
                  .Succeeded());
  EXPECT_EQ(system_.Contents("/to/deep/er/f.txt"), "f");
  EXPECT_FALSE(system_.HasFile("/to/deep/other.txt"));
  const platform::EntryStatus top = *system_.StatusBeneath({"/to", to.folder_id, "deep"});
  EXPECT_EQ(top.mode, 0755u);
  EXPECT_EQ(top.user, 65534u);
  const platform::EntryStatus below = *system_.StatusBeneath({"/to", to.folder_id, "deep/er"});
  EXPECT_EQ(below.user, 1000u);  // not in the listing: the destination's owner
  EXPECT_EQ(below.group, 1001u);
}

TEST_F(StagedRestoreTest, AnEntryThatCannotBePutInPlaceIsNamedAndTheOthersStillCome) {
  // Wraps the same memory system, so the restore goes through faulty while the checks read system_
  // directly.
  FaultySystem faulty(system_);
  // The failing file lies between two good ones: c.txt arriving shows that the moves go on after a
  // failure.
  faulty.Fail(FaultySystem::Call::kMoveBeneath, "/to/d/b.txt", "Input/output error");
  ArchiverWrites({{"d/a.txt", "a"}, {"d/b.txt", "b"}, {"d/c.txt", "c"}});
  RestoreRequest request{kArchive, "", "/to", false, {}, nullptr};
  const RestoreRun run = RunRestore(faulty, request, "/prog/", kProgram, {});
  EXPECT_FALSE(run.outcome.Succeeded());
  EXPECT_EQ(run.outcome.restored, 2);
  EXPECT_EQ(run.outcome.failed, std::vector<std::string>{"d/b.txt: Input/output error"});
  EXPECT_EQ(system_.Contents("/to/d/c.txt"), "c");
  EXPECT_FALSE(system_.HasFile("/to/d/b.txt"));
  // The archiver itself ended with 0, so the failed move alone turns the verdict into an error.
  EXPECT_EQ(RestoreOutcomeLines(run.outcome, kArchive, "/to/").front(),
            std::string("ОШИБКА! Восстановление копии ") + kArchive + " завершено с ошибками!");
  ExpectNothingLeft();  // the file that stayed behind went with the staging folder
}

TEST_F(StagedRestoreTest, APrepareThatCannotBeDoneLeavesNothing) {
  const struct {
    const char* destination;
    std::vector<std::string> chosen;
    const char* error;
  } cases[] = {
      {"/missing", {}, "Каталог /missing/ не найден"},
      {"/to", {"a\nb"}, "Недопустимое имя в архиве: a\nb"},
      {"/to", {"/"}, "Недопустимое имя в архиве: /"},
  };
  for (const auto& c : cases) {
    RestoreRequest request{kArchive, "", c.destination, false, c.chosen, nullptr};
    const PreparedRestore prepared = PrepareRestore(system_, request, "/prog/");
    EXPECT_FALSE(prepared.staged);
    EXPECT_EQ(prepared.error, c.error);
    ExpectNothingLeft();
  }
}

TEST(RestoreOutcomeLines, NameTheFirstTwentyKeptAndReplacedWithTheirCount) {
  RestoreOutcome outcome;
  outcome.archiver.end = platform::ProcessEnd::Exited(0);
  outcome.moved = true;
  outcome.restored = 2;
  // One more than the limit of twenty, so that the list must be cut and end in "..." while the
  // count still says 21.
  for (int i = 1; i <= 21; ++i) outcome.kept.push_back("f" + std::to_string(i));
  outcome.replaced = {"r.txt"};
  std::string twenty;
  for (int i = 1; i <= 20; ++i) twenty += (i > 1 ? ", f" : "f") + std::to_string(i);
  const std::vector<std::string> lines = RestoreOutcomeLines(outcome, "/c.rar", "/to/");
  EXPECT_EQ(lines.front(), "Восстановление копии /c.rar завершено успешно!");
  // 3 is the 2 restored plus the 1 replaced; the 21 kept files are not counted.
  EXPECT_THAT(lines, Contains("  Восстановлено файлов: 3"));
  EXPECT_THAT(lines, Contains("  Оставлены как были (21): " + twenty + ", ..."));
  EXPECT_THAT(lines, Contains("  Заменены (1): r.txt"));

  // The archiver's end is still a success here, which shows that a failure on the list is enough
  // to change the verdict.
  outcome.failed = {"d/x: Is a directory"};
  const std::vector<std::string> failed = RestoreOutcomeLines(outcome, "/c.rar", "/to/");
  EXPECT_EQ(failed.front(), "ОШИБКА! Восстановление копии /c.rar завершено с ошибками!");
  EXPECT_THAT(failed, Contains("  Не восстановлено: d/x: Is a directory"));
}

}  // namespace
}  // namespace rezerv
