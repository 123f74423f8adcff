#include "backup/archiver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/task_record.h"
#include "platform/error.h"
#include "platform/text_codec.h"
#include "stand_in_rar/stand_in_archive.h"
#include "support/mem_system.h"
#include "support/native_path.h"
#include "support/task_builder.h"
#include "support/test_system.h"
#include "support/wide_path.h"

namespace rezerv {
namespace {

using ::testing::ElementsAre;
using testing::Native;
using ::testing::SizeIs;
using testing::TempDir;
using testing::TestSystem;
using Args = std::vector<std::string>;

// "yyyy-mm-dd hh:mm:ss     " of the fixed clock.
constexpr std::string_view kStamp = "2024-03-04 10:00:00     ";

// Builds a complete log line, stamp included. Lines of level 0 and level 1 look the same in
// MemoLog, so this serves for both.
std::string LogLine(std::string_view text) { return std::string(kStamp) + std::string(text); }

// The fixed clock, and a count of the processes started (each still really run).
class RecordingSystem : public TestSystem {
 public:
  // Counts first and then hands the call on unchanged, so the process really runs and a start that
  // fails is counted too.
  platform::ProcessRun RunProcess(
      const std::string& program, const Args& args,
      const std::vector<platform::EnvironmentVariable>& environment) override {
    ++runs;
    return TestSystem::RunProcess(program, args, environment);
  }
  // Lets a test tell a task refused before the archiver (0) from one whose packing ran but left
  // nothing to test (1).
  int runs = 0;
};

// Adds a task row with the given name, folders, exclusions and password; other cells empty.
void AddTask(ProgramState& state, const std::string& name, const std::string& directory,
             const std::string& exceptions = "", const std::string& password = "") {
  // The first task added to a fresh state becomes row 0, the row that the tests pass to
  // ArchiveTask and ArchiverArguments.
  testing::TaskBuilder(name)
      .Directory(directory)
      .Exceptions(exceptions)
      .Password(password)
      .AddTo(state.TaskGrid);
}

// The -ilog switch of a task Docs in the program folder /opt/rezerv/: by full path on POSIX,
// where the archiver puts a bare name into $HOME; a bare name on Windows, where it goes into the
// archiver's working directory, the program folder.
const std::string kIlog = platform::kArchiverLogByFullPath
                              ? "-ilog" + Native("/opt/rezerv/Docs.rarlog")
                              : std::string("-ilogDocs.rarlog");

// The archiver in the program folder /opt/rezerv/.
const std::string kArchiver = Native("/opt/rezerv/") + std::string(platform::kArchiverName);

// Links stored as links, owners stored (POSIX), the archiver's own configuration ignored.
const Args kLinksOwnersNoConfig =
    platform::kArchiverStoresOwners ? Args{"-ol", "-ow", "-cfg-"} : Args{"-ol", "-cfg-"};

// Each case changes one or two settings and compares the whole argument list, so a switch that
// moves, doubles or vanishes fails the case even when its own text is right. Nothing here is
// quoted or escaped: the pieces are separate arguments, and a password with a blank and a quote
// stays one piece.
TEST(ArchiverArguments, OnePiecePerArgument) {
  const Args kHead = {"a", Native("/backup/Daily/Docs/20240304_Docs.rar"), "-y"};
  // The -ms list spells out the default StoredTypes, which no case changes; a new default has to
  // be entered here and in the dot-slash test below.
  Args middle = {"-r", "-dh", "-idp", "-ri15", "-ms*.rar;*.arj;*.zip;*.jpg;*.jpeg;*.mp3;*.cab"};
  middle.insert(middle.end(), kLinksOwnersNoConfig.begin(), kLinksOwnersNoConfig.end());
  middle.push_back("-x@" + Native("/opt/rezerv/Docs.tmp"));
  const Args kMiddle = middle;
  // The password stays out of the command line where other users can read one.
  const std::string kPasswordSwitch = platform::kPasswordOnStandardInput ? "-p" : "-pse cret\"x";
  // Joins the pieces in the order given, so that a case shows just the part in which it differs
  // between the common head and middle.
  auto concat = [](std::initializer_list<Args> parts) {
    Args all;
    for (const Args& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    const char* name;
    std::function<void(ProgramState&)> setup;
    Args expected;
  };
  // A setup runs on a state that already holds the Docs task in row 0, so it can overwrite a cell
  // of that row or a setting.
  const Case cases[] = {
      // The worked example: two folders, no password, no exclusions, method 3, default flags.
      {"defaults", [](ProgramState&) {},
       concat({kHead, kMiddle, {"-m3", kIlog, Native("/data/Docs"), Native("/data/Mail")}})},
      {"password", [](ProgramState& s) { s.TaskGrid.SetCell(kTaskPassword, 0, "se cret\"x"); },
       concat({kHead,
               {kPasswordSwitch},
               kMiddle,
               {"-m3", kIlog, Native("/data/Docs"), Native("/data/Mail")}})},
      {"quiet and streams, in that order",
       [](ProgramState& s) {
         // Two independent flags are switched together to fix their relative order: -inul is added
         // before -os, and both stand between -m and -ilog.
         s.settings.RAR_ShowMessage = false;
         s.settings.RAR_UseNTFSstream = true;
       },
       concat({kHead,
               kMiddle,
               {"-m3", "-inul", "-os", kIlog, Native("/data/Docs"), Native("/data/Mail")}})},
      {"quiet only", [](ProgramState& s) { s.settings.RAR_ShowMessage = false; },
       concat(
           {kHead, kMiddle, {"-m3", "-inul", kIlog, Native("/data/Docs"), Native("/data/Mail")}})},
      {"store only", [](ProgramState& s) { s.settings.RAR_CompressMetod = 0; },
       concat({kHead, kMiddle, {"-m0", kIlog, Native("/data/Docs"), Native("/data/Mail")}})},
      {"best", [](ProgramState& s) { s.settings.RAR_CompressMetod = 5; },
       concat({kHead, kMiddle, {"-m5", kIlog, Native("/data/Docs"), Native("/data/Mail")}})},
      {"blanks in folder names",
       [](ProgramState& s) {
         // The double quotes separate the folders, not the blanks. A blank inside the quotes
         // belongs to the name, even at its end: "/a b/ c " must keep its last blank, or the
         // archiver would be given another path.
         s.TaskGrid.SetCell(kDirectory, 0, Native("\"/data/Мои документы\" \"/a b/ c \" \"/x\""));
       },
       concat({kHead,
               kMiddle,
               {"-m3", kIlog, Native("/data/Мои документы"), Native("/a b/ c "), Native("/x")}})},
      {"recovery record, after the method",
       [](ProgramState& s) {
         // The value 10 becomes "-rr10%". The other cases leave the percentage at its default and
         // expect no -rr at all, which also fixes that default at no recovery record. Turning
         // messages off as well shows that -rr comes before -inul.
         s.settings.RecoveryPercent = 10;
         s.settings.RAR_ShowMessage = false;
       },
       concat({kHead,
               kMiddle,
               {"-m3", "-rr10%", "-inul", kIlog, Native("/data/Docs"), Native("/data/Mail")}})},
      {"a single folder",
       [](ProgramState& s) { s.TaskGrid.SetCell(kDirectory, 0, Native("\"/x\"")); },
       concat({kHead, kMiddle, {"-m3", kIlog, Native("/x")}})},
  };
  // A new system and state for each case keep one case's settings out of the next.
  for (const Case& c : cases) {
    TestSystem system;
    ProgramState state(system);
    state.context.ProgramDir = Native("/opt/rezerv/");
    AddTask(state, "Docs", Native("\"/data/Docs\" \"/data/Mail\""));
    c.setup(state);
    // The folders need not exist: the function only composes text from the state, and the check
    // for missing sources belongs to ArchiveTask.
    EXPECT_EQ(ArchiverArguments(state, 0, Native("/backup/Daily/Docs/"), "20240304"), c.expected)
        << c.name;
  }
}

// No value of the configuration stands where the archiver reads a switch or a list of names: a
// path that would begin with "-" or "@" is given behind "./", the same file from the program
// folder; the order of the arguments stays.
TEST(ArchiverArguments, APathThatWouldBeASwitchGoesBehindDotSlash) {
  TestSystem system;
  ProgramState state(system);
  state.context.ProgramDir = Native("/opt/rezerv/");
  // Only the first character decides. "-df", "--" and "@list" get the prefix, while "a-b" and
  // "a@b" hold the same characters further on and must pass unchanged.
  AddTask(state, "Docs", Native("\"-df\" \"/data\" \"--\" \"a-b\" \"@list\" \"a@b\""));
  Args expected = {
      "a",     Native("./-inul/Daily/Docs/20240304_Docs.rar"), "-y", "-r", "-dh", "-idp",
      "-ri15", "-ms*.rar;*.arj;*.zip;*.jpg;*.jpeg;*.mp3;*.cab"};
  expected.insert(expected.end(), kLinksOwnersNoConfig.begin(), kLinksOwnersNoConfig.end());
  // The list path follows "-x@" without "./" because the program folder's path begins with neither
  // character. The folders keep the order of the Directory value.
  expected.insert(expected.end(),
                  {"-x@" + Native("/opt/rezerv/Docs.tmp"), "-m3", kIlog, Native("./-df"),
                   Native("/data"), Native("./--"), "a-b", Native("./@list"), "a@b"});
  // The target folder itself begins with "-", so the composed archive path would be read as a
  // switch; the prefix has to go before the whole path, not before the file name.
  EXPECT_EQ(ArchiverArguments(state, 0, Native("-inul/Daily/Docs/"), "20240304"), expected);
}

// Entries are split at ";" and trimmed, and the last one needs no ";" after it. An entry that is
// blank after trimming gives no mask, so " ; ;" yields an empty list. Wildcards inside an entry,
// as in "a?c", are passed on as they are.
TEST(LoadExclusionMasks, OneMaskPerEntry) {
  struct Case {
    const char* exceptions;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"", {}},
      {"bak; tmp; ", {"*.bak", "*.tmp"}},
      {"bak;tmp", {"*.bak", "*.tmp"}},
      {" ; ;", {}},  // never a bare "*."
      {"old~; a?c", {"*.old~", "*.a?c"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LoadExclusionMasks(c.exceptions), c.expected) << c.exceptions;
}

// Fixes both edges of the scaling. 10,239,999 / 1024 is 9999.99..., still below 10,000, and is cut
// to 9999 кбайт; one byte more gives exactly 10,000, so it is divided again to 9.76... and shown
// as 9 Мбайт. At 10,000 * 2^40 even the last unit reaches 10,000, and the plain byte count is
// shown instead.
TEST(SizeText, ScalesUntilBelowTenThousand) {
  struct Case {
    // The largest cases need 64 bits, hence the ull suffixes: a shift by 40 on a plain int would
    // be undefined.
    uint64_t bytes;
    const char* expected;
  };
  const Case cases[] = {
      {0, "0 кбайт"},
      {1023, "0 кбайт"},
      {1048576, "1024 кбайт"},
      {10239999, "9999 кбайт"},
      {10240000, "9 Мбайт"},
      {5368709120, "5120 Мбайт"},
      {10240ull << 20, "10 Гбайт"},
      {10240ull << 30, "10 Тбайт"},
      {10000ull << 40, "10995116277760000 байт"},
  };
  for (const Case& c : cases) EXPECT_EQ(SizeText(c.bytes), c.expected) << c.bytes;
}

// A program folder holding the stand-in archiver, made the working directory meanwhile.
class ArchiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy takes the archiver's platform name because RunArchiver starts ProgramDir +
    // kArchiverName and looks nowhere else.
    std::filesystem::copy_file(STAND_IN_RAR,
                               testing::PathOf(program_ / std::string(platform::kArchiverName)));
    // The program folder is set both in the system and in the state; ArchiveTask composes the
    // paths of the archiver, the list and the log from the state's value.
    system_.SetProgramDir(program_.path());
    state_.context.ProgramDir = program_.path();
    // Adds -inul to the packing and to the test of the archive.
    state_.settings.RAR_ShowMessage = false;
    // The working directory belongs to the whole process, so it is remembered here and put back in
    // TearDown; otherwise it would carry over into the tests that follow.
    saved_directory_ = testing::RealSystem().CurrentDirectory();
    // Where the error log is named without a folder, it is written to and looked for in the
    // working directory, so that has to be the program folder, as in a real run.
    ASSERT_TRUE(testing::RealSystem().SetCurrentDirectory(program_.path()));
    // ArchiveTask does not create the target folder, so it must exist before a run.
    testing::MakeDirs(target_);
    // The four files cover one case each: a plain file, one for the "bak" exclusion, a .jpg in a
    // subfolder for the types stored without compression, and a folder whose name has a blank and
    // Cyrillic letters.
    testing::WriteFile(Folder("Docs/a.txt"), "alpha");
    testing::WriteFile(Folder("Docs/skip.bak"), "old");
    testing::WriteFile(Folder("Docs/sub/photo.jpg"), "jpeg");
    testing::WriteFile(Folder("Мои письма/b.txt"), "beta");
  }
  // Runs before the fixture's members are destroyed, so the process has left the temporary program
  // folder by the time its TempDir goes away.
  void TearDown() override { testing::RealSystem().SetCurrentDirectory(saved_directory_); }

  std::string Folder(const std::string& relative) { return data_ / Native(relative); }
  std::string Stored(const std::string& relative) {
    return testing::StandInStoredPath(data_ / Native(relative));
  }

  // WriteExclusionList, ArchiveTask and DeleteExclusionList, as a run does them.
  ArchiveOutcome Archive(int row = 0) {
    const std::string name = state_.TaskGrid.Cell(kTaskName, row);
    // The list has to be on disk before the packing: ArchiverArguments names it with -x@ even when
    // the task excludes nothing. Tests that call ArchiveTask directly and really start the
    // archiver therefore write it themselves.
    WriteExclusionList(state_, name, state_.TaskGrid.Cell(kExceptions, row));
    // The date stamp names the archive, while the time is what TaskLastRun is written from;
    // ArchiveTask takes them separately and does not compare them.
    const ArchiveOutcome made = ArchiveTask(state_, row, target_, "20240304", system_.Now());
    DeleteExclusionList(state_, name);
    return made;
  }

  // The order of the members matters: target_ and archive_ are built from backup_, and state_ from
  // system_, so each has to be declared after what it uses.
  TempDir program_;
  TempDir data_;
  TempDir backup_;
  const std::string target_ = backup_ / Native("Daily/Docs/");
  const std::string archive_ = target_ + "20240304_Docs.rar";
  RecordingSystem system_;
  ProgramState state_{system_};
  std::string saved_directory_;
};

TEST_F(ArchiverTest, ExclusionListFileSortedWithCaseIgnored) {
  // The keys are compared in lower case, so "Bak", "BAK" and "bak" tie and keep the order in which
  // they were entered, with no duplicate dropped. The Cyrillic mask sorts after the Latin ones.
  WriteExclusionList(state_, "Docs", "tmp; Bak; ab; BAK; bak; архив; ");
  // In the system's own encoding, which the archiver reads.
  EXPECT_EQ(testing::ReadFile(program_ / "Docs.tmp"),
            platform::EncodeLocalText("*.ab\r\n*.Bak\r\n*.BAK\r\n*.bak\r\n*.tmp\r\n*.архив\r\n"));

  // An empty value replaces the older list with an empty file.
  WriteExclusionList(state_, "Docs", "");
  // An existing empty file has to be told apart from a missing one, since the archiver is given
  // the list's name in either case.
  ASSERT_TRUE(std::filesystem::exists(program_ / "Docs.tmp"));
  EXPECT_EQ(testing::ReadFile(program_ / "Docs.tmp"), "");

  DeleteExclusionList(state_, "Docs");
  EXPECT_FALSE(std::filesystem::exists(program_ / "Docs.tmp"));
  DeleteExclusionList(state_, "Docs");  // nothing to delete: no complaint

  // A program folder that does not exist makes the write fail. Unlike a failed deletion, that must
  // reach the caller as an Error, or the task would be packed without its exclusions.
  state_.context.ProgramDir = program_ / Native("missing/");
  EXPECT_THROW(WriteExclusionList(state_, "Docs", "bak"), Error);
}

TEST_F(ArchiverTest, ScanLogsEachNonBlankLine) {
  // With no log file the scan reports false, which ArchiveTask takes as a run without archiver
  // messages.
  EXPECT_FALSE(ScanArchiverLog(state_, "Docs"));
  // Mixes CR LF and LF line ends, a line of blanks and a tab, and padding on both sides. Only the
  // two lines with text may be logged, trimmed.
  testing::WriteFile(program_ / "Docs.rarlog", "  first problem\r\n \t \r\n\tsecond problem \n");
  EXPECT_TRUE(ScanArchiverLog(state_, "Docs"));
  EXPECT_THAT(
      state_.log.MemoLog,
      ElementsAre(LogLine("ОШИБКА! При выполнении задачи Docs. Сообщение: [first problem]"),
                  LogLine("ОШИБКА! При выполнении задачи Docs. Сообщение: [second problem]")));
  // The log has to go once its messages are logged; left in place, it would make the next scan
  // report them again and turn a good run into an incomplete one.
  EXPECT_FALSE(std::filesystem::exists(program_ / "Docs.rarlog"));
}

// The Linux archiver writes its log in UTF-16 with a byte order mark and opens each run's part
// with a header line of its own, which is no error.
TEST_F(ArchiverTest, ScanReadsTheLogInTheEncodingOfItsMarkAndSkipsTheRunHeaders) {
  // Encodes text by hand, the low byte of each unit before the high one, after the mark FF FE that
  // announces this order. It does not depend on the codec under test.
  auto utf16le = [](std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
    return bytes;
  };
  using namespace std::literals;
  const std::string header = "--------  19 Dec 2026, archive " + archive_;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The UTF-16 case has NUL characters between its lines. The s suffix gives the literal its full
  // length, as without it the text would end at the first NUL. Both cases expect the same two
  // messages, so neither the NULs nor the mark may show up in a logged line.
  const Case cases[] = {
      {"UTF-16 LE, as the Linux rar writes it",
       utf16le(
           std::u16string(header.begin(), header.end()) +
           u"\0\n\n\0 10:06:34  Cannot open /d/Папка/файл.txt\n\0 10:06:34  Permission denied\n"s)},
      {"UTF-8 with its mark",
       "\xEF\xBB\xBF" + header +
           "\n 10:06:34  Cannot open /d/Папка/файл.txt\n 10:06:34  Permission denied\n"},
  };
  for (const Case& c : cases) {
    // The fixture's state is shared by the cases, so the lines of the case before have to be
    // cleared.
    state_.log.MemoLog.clear();
    testing::WriteFile(program_ / "Docs.rarlog", c.bytes);
    EXPECT_TRUE(ScanArchiverLog(state_, "Docs"));
    EXPECT_THAT(state_.log.MemoLog,
                ElementsAre(LogLine("ОШИБКА! При выполнении задачи Docs. Сообщение: [10:06:34  "
                                    "Cannot open /d/Папка/файл.txt]"),
                            LogLine("ОШИБКА! При выполнении задачи Docs. Сообщение: [10:06:34  "
                                    "Permission denied]")))
        << c.name;
  }
}

// The log is looked for where the archiver was told to write it: in the program folder, by full
// path on POSIX, wherever the working directory is; the kept log stays beside it.
TEST_F(ArchiverTest, ScanFindsTheLogInTheProgramFolder) {
  if (!platform::kArchiverLogByFullPath) GTEST_SKIP() << "the log is named by a bare name here";
  // Moves the working directory away from the program folder, so that a scan using a bare name
  // would find nothing. TearDown puts back the directory saved in SetUp.
  ASSERT_TRUE(testing::RealSystem().SetCurrentDirectory(data_.path()));
  testing::WriteFile(program_ / "Docs.rarlog", "problem\n");
  EXPECT_TRUE(ScanArchiverLog(state_, "Docs"));
  EXPECT_THAT(state_.log.MemoLog,
              ElementsAre(LogLine("ОШИБКА! При выполнении задачи Docs. Сообщение: [problem]")));
  // The second half takes the renaming branch, where both the old and the new name need the folder
  // prefix; the last check shows that nothing was put into the working directory.
  state_.settings.ShowArchErrorOnLog = false;
  testing::WriteFile(program_ / "Docs.rarlog", "kept\n");
  EXPECT_TRUE(ScanArchiverLog(state_, "Docs"));
  EXPECT_EQ(testing::ReadFile(program_ / "20240304_Docs.rarlog"), "kept\n");
  EXPECT_FALSE(std::filesystem::exists(data_ / "20240304_Docs.rarlog"));
}

TEST_F(ArchiverTest, ScanKeepsTheFirstLogOfTheDay) {
  state_.settings.ShowArchErrorOnLog = false;
  system_.SetNow({2024, 3, 5, 23, 59, 0});  // the kept name has the date of the scan
  testing::WriteFile(program_ / "Docs.rarlog", "first run\n");
  EXPECT_TRUE(ScanArchiverLog(state_, "Docs"));
  // The second rename finds 20240305_Docs.rarlog taken and must not replace it. The deletion that
  // follows then removes the second log, so none is left for the next scan.
  testing::WriteFile(program_ / "Docs.rarlog", "second run\n");
  EXPECT_TRUE(ScanArchiverLog(state_, "Docs"));
  EXPECT_EQ(testing::ReadFile(program_ / "20240305_Docs.rarlog"), "first run\n");
  EXPECT_FALSE(std::filesystem::exists(program_ / "Docs.rarlog"));
  // In this mode the messages are not logged at all; the returned true is the only sign that the
  // archiver complained.
  EXPECT_TRUE(state_.log.MemoLog.empty());
}

TEST_F(ArchiverTest, ArchivesTheFoldersMinusTheExclusions) {
  // Method 4 differs from the default 3 and from the 0 of stored files, so the checks on the
  // entries show which rule each file followed.
  state_.settings.RAR_CompressMetod = 4;
  AddTask(state_, "Docs", "\"" + Folder("Docs") + "\" \"" + Folder("Мои письма") + "\"", "bak; ");
  ASSERT_EQ(Archive(), ArchiveOutcome::kDone);

  std::optional<testing::StandInArchive> archive = testing::ReadStandInArchive(archive_);
  ASSERT_TRUE(archive);
  std::vector<std::string> paths;
  for (const testing::StandInEntry& e : archive->Entries()) paths.push_back(e.path);
  // skip.bak is missing because of the "bak" entry, while the subfolder's file is there because of
  // -r.
  EXPECT_THAT(paths, ElementsAre(Stored("Docs/a.txt"), Stored("Docs/sub/photo.jpg"),
                                 Stored("Мои письма/b.txt")));
  EXPECT_EQ(archive->Find(Stored("Docs/a.txt"))->method, 4);
  EXPECT_EQ(archive->Find(Stored("Docs/sub/photo.jpg"))->method, 0);  // stored as it is
  EXPECT_FALSE(archive->runs[0].password_hash);

  // The size is read before the second run makes the archive grow. Division of whole numbers cuts
  // the fraction as SizeText does.
  const uint64_t size = std::filesystem::file_size(archive_);
  EXPECT_THAT(
      state_.log.MemoLog,
      ElementsAre(LogLine("Задача: Docs завершена успешно!"), LogLine("  Файл: " + archive_),
                  LogLine("  Размер: " + std::to_string(size / 1024) + " кбайт"),
                  LogLine("  Архив проверен: ошибок нет.")));
  // The date comes from the time passed to ArchiveTask, written as day.month.year, and not from
  // the archive's date stamp.
  EXPECT_EQ(state_.TaskGrid.Cell(kTaskLastRun, 0), "04.03.2024");
  EXPECT_TRUE(state_.PagerMemo.empty());
  EXPECT_FALSE(std::filesystem::exists(program_ / "Docs.rarlog"));

  // A second run of the day adds to the same archive.
  ASSERT_EQ(Archive(), ArchiveOutcome::kDone);
  // The archive exists before this run, so success depends on its size or time having changed. Two
  // recorded runs show that the archiver added to the file instead of replacing it.
  EXPECT_EQ(testing::ReadStandInArchive(archive_)->runs.size(), 2u);
}

TEST_F(ArchiverTest, PasswordReachesOnlyTheArchiver) {
  AddTask(state_, "Docs", "\"" + Folder("Docs") + "\"", "", "тайна 42");
  ASSERT_EQ(Archive(), ArchiveOutcome::kDone);
  std::optional<testing::StandInArchive> archive = testing::ReadStandInArchive(archive_);
  ASSERT_TRUE(archive);
  // The hash proves that the whole password arrived, with its blank and Cyrillic letters, and
  // without the line end that follows it on standard input.
  EXPECT_EQ(archive->runs[0].password_hash, testing::StandInPasswordHash("тайна 42"));
  for (const std::string& line : state_.log.MemoLog) {
    EXPECT_EQ(line.find("тайна"), std::string::npos) << line;
  }
}

// Done, but not a success: the pager line names the task and the first file not archived.
TEST_F(ArchiverTest, ArchiverErrorsWithAnArchiveCountAsIncomplete) {
  // One good source and one missing one: an archive is made, but it must not count as a full
  // success.
  const std::string missing = Folder("missing");
  AddTask(state_, "Docs", "\"" + Folder("Docs") + "\" \"" + missing + "\"");
  ASSERT_EQ(Archive(), ArchiveOutcome::kIncomplete);
  // The lines are the missing folder, the archiver's message, the result, the exit code, the count
  // of files, the path, the size and the passed test. The assertion stops the test here if some
  // are absent, before they are indexed.
  ASSERT_EQ(state_.log.MemoLog.size(), 8u);
  EXPECT_EQ(state_.log.MemoLog[0],
            LogLine("ОШИБКА! При выполнении задачи Docs. Не найден каталог: " + missing));
  EXPECT_EQ(state_.log.MemoLog[1], LogLine("ОШИБКА! При выполнении задачи Docs. Сообщение: [" +
                                           archive_ + ": Cannot find " + missing + "]"));
  EXPECT_EQ(state_.log.MemoLog[2], LogLine("Задача: Docs выполнена С ОШИБКАМИ, но файл создан!"));
  EXPECT_EQ(state_.log.MemoLog[3], LogLine("  Код завершения архиватора: 1"));
  // The folder is named twice, by ArchiveTask's own check and by the archiver's "Cannot find"
  // message, yet counted once: UnarchivedFiles must give nothing for that message.
  EXPECT_EQ(state_.log.MemoLog[4], LogLine("  Не заархивировано файлов: 1, первый: " + missing));
  // An incomplete archive still counts as the task's run for the day, so the date is set as for a
  // full success.
  EXPECT_EQ(state_.TaskGrid.Cell(kTaskLastRun, 0), "04.03.2024");
  EXPECT_THAT(
      state_.PagerMemo,
      ElementsAre(platform::EncodeKoi8rLossy(
          "ОШИБКА! Задача:Docs выполнена С ОШИБКАМИ! Не заархивировано файлов: 1, первый: " +
          missing)));
}

// The outcome of a task by how the archiver ended, whether it wrote the archive and how the
// archive's test ended. The task succeeds only when the archiver ended with 0 or a warning code
// (1, 6), wrote the archive in this run and the test passed; any other end fails it. An archive
// this run did not write stays as it is; one it wrote that is damaged is set aside under its
// damaged name.
TEST(ArchiverEndTest, OnlyAnArchiveWrittenAndTestedCounts) {
  using platform::ProcessEnd;
  const std::string archive = Native("/backup/Daily/Docs/20240304_Docs.rar");
  const std::string aside = Native("/backup/Daily/Docs/20240304_Docs.damaged.rar");
  // The two endings separate the failures: an archive this run did not write is left alone, while
  // one that it wrote and spoiled is renamed.
  const std::string kNotWritten = ", файл " + archive + " не записан!";
  const std::string kDamaged =
      "! Поврежденный архив переименован в " + aside + " и копией не считается!";
  const std::string kPagerNotMade = "ОШИБКА! Задача:Docs НЕ ВЫПОЛНЕНА! Файл не создан!";
  const std::string kPagerDamaged = "ОШИБКА! Задача:Docs НЕ ВЫПОЛНЕНА! Архив поврежден!";
  const std::string kPagerUntested = "ОШИБКА! Задача:Docs НЕ ВЫПОЛНЕНА! Архив не прошел проверку!";
  struct Case {
    const char* name;
    std::optional<ProcessEnd> end;  // of the packing; std::nullopt: not started
    bool earlier = false;           // an archive of the same day is there before
    bool writes = true;             // the packing writes the archive
    ProcessEnd test = ProcessEnd::Exited(0);
    std::vector<std::string> log;  // the lines after the packing; empty: done
    std::string pager;
  };
  // Whether the archive was written is judged before the exit code, so code 0 with an untouched
  // earlier archive still fails. The wording follows the same split: "с кодом 4" when nothing was
  // written, "с кодом ошибки 2" when the archive is damaged. Codes 1 and 6 go on to the test, and
  // a failed test outweighs either.
  const Case cases[] = {
      {"killed",
       ProcessEnd::Signaled(9),
       false,
       true,
       {},
       {"ОШИБКА! При выполнении задачи: Docs архиватор прерван сигналом 9" + kDamaged},
       kPagerDamaged},
      {"over the file size limit",
       ProcessEnd::Signaled(25),
       false,
       true,
       {},
       {"ОШИБКА! При выполнении задачи: Docs архиватор прерван сигналом 25" + kDamaged},
       kPagerDamaged},
      {"fatal error",
       ProcessEnd::Exited(2),
       false,
       true,
       {},
       {"ОШИБКА! При выполнении задачи: Docs архиватор завершился с кодом ошибки 2" + kDamaged},
       kPagerDamaged},
      {"checksum error",
       ProcessEnd::Exited(3),
       true,
       true,
       {},
       {"ОШИБКА! При выполнении задачи: Docs архиватор завершился с кодом ошибки 3" + kDamaged},
       kPagerDamaged},
      {"write error",
       ProcessEnd::Exited(5),
       false,
       true,
       {},
       {"ОШИБКА! При выполнении задачи: Docs архиватор завершился с кодом ошибки 5" + kDamaged},
       kPagerDamaged},
      {"out of memory",
       ProcessEnd::Exited(8),
       false,
       true,
       {},
       {"ОШИБКА! При выполнении задачи: Docs архиватор завершился с кодом ошибки 8" + kDamaged},
       kPagerDamaged},
      {"cannot create",
       ProcessEnd::Exited(9),
       false,
       true,
       {},
       {"ОШИБКА! При выполнении задачи: Docs архиватор завершился с кодом ошибки 9" + kDamaged},
       kPagerDamaged},
      {"stopped by the user",
       ProcessEnd::Exited(255),
       false,
       true,
       {},
       {"ОШИБКА! При выполнении задачи: Docs архиватор завершился с кодом ошибки 255" + kDamaged},
       kPagerDamaged},
      // An archive of the same day that the archiver left as it was is not today's copy.
      {"locked, an earlier archive there",
       ProcessEnd::Exited(4),
       true,
       false,
       {},
       {"ОШИБКА! При выполнении задачи: Docs архиватор завершился с кодом 4" + kNotWritten},
       kPagerNotMade},
      {"bad command line, an earlier archive there",
       ProcessEnd::Exited(7),
       true,
       false,
       {},
       {"ОШИБКА! При выполнении задачи: Docs архиватор завершился с кодом 7" + kNotWritten},
       kPagerNotMade},
      {"no files, an earlier archive there",
       ProcessEnd::Exited(10),
       true,
       false,
       {},
       {"ОШИБКА! При выполнении задачи: Docs архиватор завершился с кодом 10" + kNotWritten},
       kPagerNotMade},
      {"wrong password, an earlier archive there",
       ProcessEnd::Exited(11),
       true,
       false,
       {},
       {"ОШИБКА! При выполнении задачи: Docs архиватор завершился с кодом 11" + kNotWritten},
       kPagerNotMade},
      {"done without writing, an earlier archive there",
       ProcessEnd::Exited(0),
       true,
       false,
       {},
       {"ОШИБКА! При выполнении задачи: Docs архиватор завершился с кодом 0" + kNotWritten},
       kPagerNotMade},
      {"not started, an earlier archive there",
       std::nullopt,
       true,
       false,
       {},
       {"ОШИБКА! Не удалось запустить архиватор " + kArchiver +
            ": Нет такого файла или каталога (errno 2)",
        "ОШИБКА! При выполнении задачи: Docs архиватор не запущен" + kNotWritten},
       kPagerNotMade},
      {"not started",
       std::nullopt,
       false,
       false,
       {},
       {"ОШИБКА! Не удалось запустить архиватор " + kArchiver +
            ": Нет такого файла или каталога (errno 2)",
        "ОШИБКА! При выполнении задачи: Docs файл " + archive + " не создан!"},
       kPagerNotMade},
      // Written under the archive's name while no archiver ran: no copy of this run either.
      {"not started, yet the file changed",
       std::nullopt,
       true,
       true,
       {},
       {"ОШИБКА! Не удалось запустить архиватор " + kArchiver +
            ": Нет такого файла или каталога (errno 2)",
        "ОШИБКА! При выполнении задачи: Docs архиватор не запущен" + kDamaged},
       kPagerDamaged},
      {"a failed test",
       ProcessEnd::Exited(0),
       false,
       true,
       ProcessEnd::Exited(3),
       {"ОШИБКА! При выполнении задачи: Docs проверка архива завершилась с кодом 3" + kDamaged},
       kPagerUntested},
      {"a killed test",
       ProcessEnd::Exited(1),
       false,
       true,
       ProcessEnd::Signaled(9),
       {"ОШИБКА! При выполнении задачи: Docs проверка архива прервана сигналом 9" + kDamaged},
       kPagerUntested},
      {"done", ProcessEnd::Exited(0), false, true, {}, {}, ""},
      {"done, added to an earlier archive", ProcessEnd::Exited(0), true, true, {}, {}, ""},
      {"a warning", ProcessEnd::Exited(1), true, true, {}, {}, ""},
      {"a file that could not be opened", ProcessEnd::Exited(6), false, true, {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemSystem system;
    // The source exists, so no line about a missing folder mixes with the lines under test.
    system.AddFolder(Native("/data/Docs"));
    // The earlier text is 24 bytes long and the new one 10, so the file's version changes with its
    // size even though the clock stands still.
    if (c.earlier) system.AddFile(archive, "an earlier run's archive");
    // Plays both runs of the archiver, told apart by the command: "t" tests, anything else packs.
    // The file is written before the end is returned, so a case can have an archive that changed
    // although no archiver was started.
    system.SetProcessHandler([&](const testing::MemSystem::ProcessCall& call) {
      if (call.args.at(0) == "t") return std::optional<ProcessEnd>(c.test);
      if (c.writes) system.AddFile(archive, "an archive");
      return c.end;
    });
    ProgramState state(system);
    state.context.ProgramDir = Native("/opt/rezerv/");
    AddTask(state, "Docs", Native("\"/data/Docs\""));
    const ArchiveOutcome outcome =
        ArchiveTask(state, 0, Native("/backup/Daily/Docs/"), "20240304", system.Now());
    EXPECT_EQ(outcome != ArchiveOutcome::kFailed, c.log.empty());
    const bool damaged = c.pager == kPagerDamaged || c.pager == kPagerUntested;
    // A file is expected under the archive's name if one was there or was written, unless it was
    // set aside as damaged; a failure without damage must not cost the earlier copy.
    EXPECT_EQ(system.HasFile(archive), (c.earlier || c.writes) && !damaged);
    EXPECT_EQ(system.HasFile(aside), damaged);
    if (c.log.empty()) {
      // Each case without failure lines has a real end, so reading its code is valid here.
      const bool warned = c.end->code != 0;
      // Four lines are the result, the path, the size and the passed test; a warning code adds its
      // own line after the result. No count of files follows, since neither a missing source nor
      // an error log names one.
      ASSERT_EQ(state.log.MemoLog.size(), warned ? 5u : 4u);
      EXPECT_EQ(state.log.MemoLog[0],
                LogLine(warned ? "Задача: Docs выполнена С ОШИБКАМИ, но файл создан!"
                               : "Задача: Docs завершена успешно!"));
      if (warned) {
        EXPECT_EQ(state.log.MemoLog[1],
                  LogLine("  Код завершения архиватора: " + std::to_string(c.end->code)));
      }
      EXPECT_EQ(state.log.MemoLog.back(), LogLine("  Архив проверен: ошибок нет."));
      EXPECT_EQ(state.TaskGrid.Cell(kTaskLastRun, 0), "04.03.2024");
      // A warning code without a file named is no success either: the pager names the code.
      EXPECT_EQ(outcome, warned ? ArchiveOutcome::kIncomplete : ArchiveOutcome::kDone);
      if (warned) {
        EXPECT_THAT(state.PagerMemo,
                    ElementsAre(platform::EncodeKoi8rLossy(
                        "ОШИБКА! Задача:Docs выполнена С ОШИБКАМИ! Код завершения архиватора: " +
                        std::to_string(c.end->code))));
      } else {
        EXPECT_TRUE(state.PagerMemo.empty());
      }
      continue;
    }
    std::vector<std::string> expected;
    for (const std::string& line : c.log) expected.push_back(LogLine(line));
    // The full log is compared, so a failed task must not add the path, size or test lines of a
    // success.
    EXPECT_EQ(state.log.MemoLog, expected);
    // An empty cell shows that a failed task is not recorded as run today.
    EXPECT_EQ(state.TaskGrid.Cell(kTaskLastRun, 0), "");
    EXPECT_THAT(state.PagerMemo, ElementsAre(platform::EncodeKoi8rLossy(c.pager)));
  }
}

// With the test switched off the archive is not tested, and no line says it was.
TEST(ArchiverEndTest, NoTestWhenItIsSwitchedOff) {
  const std::string archive = Native("/backup/Daily/Docs/20240304_Docs.rar");
  testing::MemSystem system;
  system.AddFolder(Native("/data/Docs"));
  system.SetProcessHandler([&](const testing::MemSystem::ProcessCall& call) {
    // Any call other than the packing fails the test at once, and the count of processes below
    // confirms that there was just one.
    EXPECT_EQ(call.args.at(0), "a");
    system.AddFile(archive, "an archive");
    return std::optional<platform::ProcessEnd>(platform::ProcessEnd::Exited(0));
  });
  ProgramState state(system);
  state.context.ProgramDir = Native("/opt/rezerv/");
  state.settings.VerifyArchives = false;
  AddTask(state, "Docs", Native("\"/data/Docs\""));
  EXPECT_EQ(ArchiveTask(state, 0, Native("/backup/Daily/Docs/"), "20240304", system.Now()),
            ArchiveOutcome::kDone);
  EXPECT_EQ(system.processes().size(), 1u);
  // The size is 0 кбайт because the 10 bytes written are less than one unit, and the line about
  // the passed test is absent.
  EXPECT_THAT(state.log.MemoLog,
              ElementsAre(LogLine("Задача: Docs завершена успешно!"), LogLine("  Файл: " + archive),
                          LogLine("  Размер: 0 кбайт")));
}

// The archive is tested in the packing's environment (a UTF-8 locale for an archiver started
// without one), with the task's password given as to the packing (on standard input on POSIX),
// quietly when RAR_ShowMessage is off; without a password "-p-" keeps the archiver from asking
// for one.
TEST(ArchiverEndTest, TheTestRunsLikeThePacking) {
  using platform::ProcessEnd;
  const std::string archive = Native("/backup/Daily/Docs/20240304_Docs.rar");
  // The UTF-8 locale a child gets on POSIX; Windows passes names in UTF-16 and sets nothing.
#ifdef _WIN32
  const std::vector<platform::EnvironmentVariable> kUtf8 = {};
#else
  // Expected when the inherited locale is not UTF-8, as with LANG unset or "C"; with ru_RU.UTF-8
  // nothing is added.
  const std::vector<platform::EnvironmentVariable> kUtf8 = {{"LC_ALL", "C.UTF-8"}};
#endif
  struct Case {
    const char* name;
    std::string lang;  // empty: unset
    std::string password;
    bool quiet;
    std::vector<platform::EnvironmentVariable> environment;
    Args test;
    std::string input;  // the standard input of both runs
  };
#ifdef _WIN32
  // On Windows the password is part of the switch and nothing is sent on standard input; elsewhere
  // the switch is a bare "-p" and the password follows on standard input with a line end.
  const Args kPassword = {"t", "-y", "-pтайна 42", "-cfg-", "-inul", archive};
  const std::string kPasswordInput;
#else
  const Args kPassword = {"t", "-y", "-p", "-cfg-", "-inul", archive};
  const std::string kPasswordInput = "тайна 42\n";
#endif
  const Case cases[] = {
      {"a scheduler's start", "", "", false, kUtf8, {"t", "-y", "-p-", "-cfg-", archive}, ""},
      {"a UTF-8 locale, quiet",
       "ru_RU.UTF-8",
       "",
       true,
       {},
       {"t", "-y", "-p-", "-cfg-", "-inul", archive},
       ""},
      {"a password", "C", "тайна 42", true, kUtf8, kPassword, kPasswordInput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemSystem system;
    system.AddFolder(Native("/data/Docs"));
    // An empty value in the table means that the variable is not set at all, as opposed to set to
    // an empty text.
    if (!c.lang.empty()) system.SetVariable("LANG", c.lang);
    system.SetProcessHandler([&](const testing::MemSystem::ProcessCall& call) {
      if (call.args.at(0) == "a") system.AddFile(archive, "an archive");
      return std::optional<ProcessEnd>(ProcessEnd::Exited(0));
    });
    ProgramState state(system);
    state.context.ProgramDir = Native("/opt/rezerv/");
    state.settings.RAR_ShowMessage = !c.quiet;
    AddTask(state, "Docs", Native("\"/data/Docs\""), "", c.password);
    EXPECT_EQ(ArchiveTask(state, 0, Native("/backup/Daily/Docs/"), "20240304", system.Now()),
              ArchiveOutcome::kDone);
    ASSERT_EQ(system.processes().size(), 2u);
    // The first process is the packing. Its environment and input are checked here; its arguments
    // have tests of their own.
    EXPECT_EQ(system.processes()[0].environment, c.environment);
    EXPECT_EQ(system.processes()[0].standard_input, c.input);
    // Compares the whole call, so the test run must use the same program, environment and input as
    // the packing, with its own arguments.
    EXPECT_EQ(system.processes()[1],
              (testing::MemSystem::ProcessCall{kArchiver, c.test, c.environment, c.input}));
  }
}

// The Linux archiver passes over a missing source folder without a word when it finds another:
// the program names it, and the task is done with errors.
TEST(ArchiverEndTest, AMissingSourceFolderIsNamedAndTheTaskDoneWithErrors) {
  const std::string archive = Native("/backup/Daily/Docs/20240304_Docs.rar");
  testing::MemSystem system;
  system.AddFolder(Native("/data/Docs"));
  // A source may be a single file: ArchiveTask reports one as missing only if it is neither a
  // folder nor a file.
  system.AddFile(Native("/data/file.txt"));
  system.SetProcessHandler([&](const testing::MemSystem::ProcessCall& call) {
    if (call.args.at(0) == "a") system.AddFile(archive, "an archive");
    // The archiver claims full success and leaves no error log, so the program's own check of the
    // sources is the only thing that can make the outcome incomplete.
    return std::optional<platform::ProcessEnd>(platform::ProcessEnd::Exited(0));
  });
  ProgramState state(system);
  state.context.ProgramDir = Native("/opt/rezerv/");
  AddTask(state, "Docs", Native("\"/data/Docs\" \"/data/gone\" \"/data/file.txt\""));
  EXPECT_EQ(ArchiveTask(state, 0, Native("/backup/Daily/Docs/"), "20240304", system.Now()),
            ArchiveOutcome::kIncomplete);
  // The missing folder, the result, the count of files, the path, the size and the passed test.
  // There is no line for the exit code, because it is 0.
  ASSERT_THAT(state.log.MemoLog, SizeIs(6));
  EXPECT_EQ(
      state.log.MemoLog[0],
      LogLine("ОШИБКА! При выполнении задачи Docs. Не найден каталог: " + Native("/data/gone")));
  EXPECT_EQ(state.log.MemoLog[1], LogLine("Задача: Docs выполнена С ОШИБКАМИ, но файл создан!"));
  EXPECT_EQ(state.TaskGrid.Cell(kTaskLastRun, 0), "04.03.2024");
}

TEST_F(ArchiverTest, NoArchiveIsAnErrorAndAPagerLine) {
  const std::string target = backup_ / "Daily/Документы/";
  testing::MakeDirs(target);
  AddTask(state_, "Документы", "\"" + Folder("missing") + "\"");
  WriteExclusionList(state_, "Документы", "");
  EXPECT_EQ(ArchiveTask(state_, 0, target, "20240304", system_.Now()), ArchiveOutcome::kFailed);
  // The packing is started because the task does name a folder, even though that folder is
  // missing. With no archive to look at, the test run must not follow.
  EXPECT_EQ(system_.runs, 1);
  // Only the last line is compared: the missing folder and whatever the archiver reported are
  // logged before it.
  EXPECT_EQ(state_.log.MemoLog.back(), LogLine("ОШИБКА! При выполнении задачи: Документы файл " +
                                               target + "20240304_Документы.rar не создан!"));
  EXPECT_EQ(state_.TaskGrid.Cell(kTaskLastRun, 0), "");
  // "ОШИБКА! Задача:Документы НЕ ВЫПОЛНЕНА! Файл не создан!", all of it KOI8-R.
  EXPECT_THAT(
      state_.PagerMemo,
      ElementsAre("\xef\xfb\xe9\xe2\xeb\xe1! \xfa\xc1\xc4\xc1\xde\xc1:"
                  "\xe4\xcf\xcb\xd5\xcd\xc5\xce\xd4\xd9"
                  " \xee\xe5 \xf7\xf9\xf0\xef\xec\xee\xe5\xee\xe1! \xe6\xc1\xca\xcc \xce\xc5"
                  " \xd3\xcf\xda\xc4\xc1\xce!"));
}

TEST_F(ArchiverTest, PagerLineWritesTheTaskNameInKoi8rWithQuestionMarksForWhatItLacks) {
  const std::string target = backup_ / "Daily/Счета №1/";
  testing::MakeDirs(target);
  AddTask(state_, "Счета №1", "\"" + Folder("missing") + "\"");
  WriteExclusionList(state_, "Счета №1", "");
  EXPECT_EQ(ArchiveTask(state_, 0, target, "20240304", system_.Now()), ArchiveOutcome::kFailed);
  // Exactly one pager line, so that reading its first element below is valid.
  ASSERT_THAT(state_.PagerMemo, SizeIs(1));
  // KOI8-R has no "№", so the pager shows "?" in its place, while the Cyrillic letters around it
  // survive the round trip.
  EXPECT_EQ(platform::DecodeKoi8r(state_.PagerMemo[0]),
            "ОШИБКА! Задача:Счета ?1 НЕ ВЫПОЛНЕНА! Файл не создан!");
}

TEST_F(ArchiverTest, TasksTheArchiverMustNotRunFail) {
  struct Case {
    const char* name;
    std::string directory;
    std::string password;
    std::vector<std::string> log;
  };
  // The two refusals happen at different points. An undecrypted password returns at once with a
  // line of its own, before any path is looked at. A task without folders skips the start and then
  // fails in the usual way, because its archive does not exist.
  const Case cases[] = {
      {"a password that could not be decrypted",
       "\"" + Folder("Docs") + "\"",
       std::string(kSealedPasswordMark) + "c2VhbGVk",
       {LogLine("ОШИБКА! Пароль задачи Docs не удалось расшифровать. Задача не выполнена!")}},
      // Given no source the archiver would pack its working directory: the program folder.
      {"no source folder",
       "\"\"",
       "",
       {LogLine("ОШИБКА! При выполнении задачи: Docs файл " + archive_ + " не создан!")}},
  };
  for (const Case& c : cases) {
    // A system and state of its own for each case, so that the count of processes and the log
    // start empty.
    RecordingSystem system;
    ProgramState state(system);
    state.context.ProgramDir = program_.path();
    AddTask(state, "Docs", c.directory, "", c.password);
    EXPECT_EQ(ArchiveTask(state, 0, target_, "20240304", system.Now()), ArchiveOutcome::kFailed)
        << c.name;
    EXPECT_EQ(system.runs, 0) << c.name;
    // The exact log shows that a refusal is reported once: the password case must not add the line
    // about a missing file as well.
    EXPECT_EQ(state.log.MemoLog, c.log) << c.name;
    EXPECT_EQ(state.PagerMemo.size(), 1u) << c.name;
    EXPECT_EQ(state.TaskGrid.Cell(kTaskLastRun, 0), "") << c.name;
    // Both cases share the target folder, so an archive left by the first would also be seen by
    // the second.
    EXPECT_FALSE(std::filesystem::exists(archive_)) << c.name;
  }
}

}  // namespace
}  // namespace rezerv
