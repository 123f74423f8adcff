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
#include "support/task_builder.h"
#include "support/test_system.h"

namespace rezerv {
namespace {

using ::testing::ElementsAre;
using ::testing::SizeIs;
using testing::TempDir;
using testing::TestSystem;
using Args = std::vector<std::string>;

// "yyyy-mm-dd hh:mm:ss     " of the fixed clock.
constexpr std::string_view kStamp = "2024-03-04 10:00:00     ";

std::string LogLine(std::string_view text) { return std::string(kStamp) + std::string(text); }

// The fixed clock, and a count of the processes started (each still really run).
class RecordingSystem : public TestSystem {
 public:
  platform::ProcessRun RunProcess(
      const std::string& program, const Args& args,
      const std::vector<platform::EnvironmentVariable>& environment) override {
    ++runs;
    return TestSystem::RunProcess(program, args, environment);
  }
  int runs = 0;
};

// Adds a task row with the given name, folders, exclusions and password; other cells empty.
void AddTask(ProgramState& state, const std::string& name, const std::string& directory,
             const std::string& exceptions = "", const std::string& password = "") {
  testing::TaskBuilder(name)
      .Directory(directory)
      .Exceptions(exceptions)
      .Password(password)
      .AddTo(state.TaskGrid);
}

TEST(ArchiverArguments, OnePiecePerArgument) {
  const Args kHead = {"a", "/backup/Daily/Docs/20240304_Docs.rar", "-y"};
  const Args kMiddle = {"-r",
                        "-dh",
                        "-idp",
                        "-ri15",
                        "-ms*.rar;*.arj;*.zip;*.jpg;*.jpeg;*.mp3;*.cab",
                        "-x@/opt/rezerv/Docs.tmp"};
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
  const Case cases[] = {
      // The worked example: two folders, no password, no exclusions, method 3, default flags.
      {"defaults", [](ProgramState&) {},
       concat({kHead, kMiddle, {"-m3", "-ilogDocs.rarlog", "/data/Docs", "/data/Mail"}})},
      {"password", [](ProgramState& s) { s.TaskGrid.SetCell(kTaskPassword, 0, "se cret\"x"); },
       concat({kHead,
               {"-pse cret\"x"},
               kMiddle,
               {"-m3", "-ilogDocs.rarlog", "/data/Docs", "/data/Mail"}})},
      {"quiet and streams, in that order",
       [](ProgramState& s) {
         s.settings.RAR_ShowMessage = false;
         s.settings.RAR_UseNTFSstream = true;
       },
       concat({kHead,
               kMiddle,
               {"-m3", "-inul", "-os", "-ilogDocs.rarlog", "/data/Docs", "/data/Mail"}})},
      {"quiet only", [](ProgramState& s) { s.settings.RAR_ShowMessage = false; },
       concat({kHead, kMiddle, {"-m3", "-inul", "-ilogDocs.rarlog", "/data/Docs", "/data/Mail"}})},
      {"store only", [](ProgramState& s) { s.settings.RAR_CompressMetod = 0; },
       concat({kHead, kMiddle, {"-m0", "-ilogDocs.rarlog", "/data/Docs", "/data/Mail"}})},
      {"best", [](ProgramState& s) { s.settings.RAR_CompressMetod = 5; },
       concat({kHead, kMiddle, {"-m5", "-ilogDocs.rarlog", "/data/Docs", "/data/Mail"}})},
      {"blanks in folder names",
       [](ProgramState& s) {
         s.TaskGrid.SetCell(kDirectory, 0, "\"/data/Мои документы\" \"/a b/ c \" \"/x\"");
       },
       concat(
           {kHead, kMiddle, {"-m3", "-ilogDocs.rarlog", "/data/Мои документы", "/a b/ c ", "/x"}})},
      {"a single folder", [](ProgramState& s) { s.TaskGrid.SetCell(kDirectory, 0, "\"/x\""); },
       concat({kHead, kMiddle, {"-m3", "-ilogDocs.rarlog", "/x"}})},
  };
  for (const Case& c : cases) {
    TestSystem system;
    ProgramState state(system);
    state.context.ProgramDir = "/opt/rezerv/";
    AddTask(state, "Docs", "\"/data/Docs\" \"/data/Mail\"");
    c.setup(state);
    EXPECT_EQ(ArchiverArguments(state, 0, "/backup/Daily/Docs/", "20240304"), c.expected) << c.name;
  }
}

// No value of the configuration stands where the archiver reads a switch: a path that would
// begin with "-" is given behind "./", the same file from the program folder; the order of the
// arguments stays.
TEST(ArchiverArguments, APathThatWouldBeASwitchGoesBehindDotSlash) {
  TestSystem system;
  ProgramState state(system);
  state.context.ProgramDir = "/opt/rezerv/";
  AddTask(state, "Docs", "\"-df\" \"/data\" \"--\" \"a-b\"");
  EXPECT_EQ(ArchiverArguments(state, 0, "-inul/Daily/Docs/", "20240304"),
            (Args{"a", "./-inul/Daily/Docs/20240304_Docs.rar", "-y", "-r", "-dh", "-idp", "-ri15",
                  "-ms*.rar;*.arj;*.zip;*.jpg;*.jpeg;*.mp3;*.cab", "-x@/opt/rezerv/Docs.tmp", "-m3",
                  "-ilogDocs.rarlog", "./-df", "/data", "./--", "a-b"}));
}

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

TEST(SizeText, ScalesUntilBelowTenThousand) {
  struct Case {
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
    std::filesystem::copy_file(STAND_IN_RAR, program_ / "rar");
    system_.SetProgramDir(program_.path());
    state_.context.ProgramDir = program_.path();
    state_.settings.RAR_ShowMessage = false;
    saved_directory_ = testing::RealSystem().CurrentDirectory();
    ASSERT_TRUE(testing::RealSystem().SetCurrentDirectory(program_.path()));
    testing::MakeDirs(target_);
    testing::WriteFile(data_ / "Docs/a.txt", "alpha");
    testing::WriteFile(data_ / "Docs/skip.bak", "old");
    testing::WriteFile(data_ / "Docs/sub/photo.jpg", "jpeg");
    testing::WriteFile(data_ / "Мои письма/b.txt", "beta");
  }
  void TearDown() override { testing::RealSystem().SetCurrentDirectory(saved_directory_); }

  std::string Folder(const std::string& relative) { return data_ / relative; }
  std::string Stored(const std::string& relative) {
    return testing::StandInStoredPath(data_ / relative);
  }

  // WriteExclusionList, ArchiveTask and DeleteExclusionList, as a run does them.
  bool Archive(int row = 0) {
    const std::string name = state_.TaskGrid.Cell(kTaskName, row);
    WriteExclusionList(state_, name, state_.TaskGrid.Cell(kExceptions, row));
    const bool made = ArchiveTask(state_, row, target_, "20240304", system_.Now());
    DeleteExclusionList(state_, name);
    return made;
  }

  TempDir program_;
  TempDir data_;
  TempDir backup_;
  const std::string target_ = backup_ / "Daily/Docs/";
  const std::string archive_ = target_ + "20240304_Docs.rar";
  RecordingSystem system_;
  ProgramState state_{system_};
  std::string saved_directory_;
};

TEST_F(ArchiverTest, ExclusionListFileSortedWithCaseIgnored) {
  WriteExclusionList(state_, "Docs", "tmp; Bak; ab; BAK; bak; архив; ");
  EXPECT_EQ(testing::ReadFile(program_ / "Docs.tmp"),
            "*.ab\r\n*.Bak\r\n*.BAK\r\n*.bak\r\n*.tmp\r\n*.архив\r\n");

  // An empty value replaces the older list with an empty file.
  WriteExclusionList(state_, "Docs", "");
  ASSERT_TRUE(std::filesystem::exists(program_ / "Docs.tmp"));
  EXPECT_EQ(testing::ReadFile(program_ / "Docs.tmp"), "");

  DeleteExclusionList(state_, "Docs");
  EXPECT_FALSE(std::filesystem::exists(program_ / "Docs.tmp"));
  DeleteExclusionList(state_, "Docs");  // nothing to delete: no complaint

  state_.context.ProgramDir = program_ / "missing/";
  EXPECT_THROW(WriteExclusionList(state_, "Docs", "bak"), Error);
}

TEST_F(ArchiverTest, ScanLogsEachNonBlankLine) {
  EXPECT_FALSE(ScanArchiverLog(state_, "Docs"));
  testing::WriteFile(program_ / "Docs.rarlog", "  first problem\r\n \t \r\n\tsecond problem \n");
  EXPECT_TRUE(ScanArchiverLog(state_, "Docs"));
  EXPECT_THAT(
      state_.log.MemoLog,
      ElementsAre(LogLine("ОШИБКА! При выполнении задачи Docs. Сообщение: [first problem]"),
                  LogLine("ОШИБКА! При выполнении задачи Docs. Сообщение: [second problem]")));
  EXPECT_FALSE(std::filesystem::exists(program_ / "Docs.rarlog"));
}

TEST_F(ArchiverTest, ScanKeepsTheFirstLogOfTheDay) {
  state_.settings.ShowArchErrorOnLog = false;
  system_.SetNow({2024, 3, 5, 23, 59, 0});  // the kept name has the date of the scan
  testing::WriteFile(program_ / "Docs.rarlog", "first run\n");
  EXPECT_TRUE(ScanArchiverLog(state_, "Docs"));
  testing::WriteFile(program_ / "Docs.rarlog", "second run\n");
  EXPECT_TRUE(ScanArchiverLog(state_, "Docs"));
  EXPECT_EQ(testing::ReadFile(program_ / "20240305_Docs.rarlog"), "first run\n");
  EXPECT_FALSE(std::filesystem::exists(program_ / "Docs.rarlog"));
  EXPECT_TRUE(state_.log.MemoLog.empty());
}

TEST_F(ArchiverTest, ArchivesTheFoldersMinusTheExclusions) {
  state_.settings.RAR_CompressMetod = 4;
  AddTask(state_, "Docs", "\"" + Folder("Docs") + "\" \"" + Folder("Мои письма") + "\"", "bak; ");
  ASSERT_TRUE(Archive());

  std::optional<testing::StandInArchive> archive = testing::ReadStandInArchive(archive_);
  ASSERT_TRUE(archive);
  std::vector<std::string> paths;
  for (const testing::StandInEntry& e : archive->Entries()) paths.push_back(e.path);
  EXPECT_THAT(paths, ElementsAre(Stored("Docs/a.txt"), Stored("Docs/sub/photo.jpg"),
                                 Stored("Мои письма/b.txt")));
  EXPECT_EQ(archive->Find(Stored("Docs/a.txt"))->method, 4);
  EXPECT_EQ(archive->Find(Stored("Docs/sub/photo.jpg"))->method, 0);  // stored as it is
  EXPECT_FALSE(archive->runs[0].password_hash);

  const uint64_t size = std::filesystem::file_size(archive_);
  EXPECT_THAT(
      state_.log.MemoLog,
      ElementsAre(LogLine("Задача: Docs завершена успешно!"), LogLine("  Файл: " + archive_),
                  LogLine("  Размер: " + std::to_string(size / 1024) + " кбайт")));
  EXPECT_EQ(state_.TaskGrid.Cell(kTaskLastRun, 0), "04.03.2024");
  EXPECT_TRUE(state_.PagerMemo.empty());
  EXPECT_FALSE(std::filesystem::exists(program_ / "Docs.rarlog"));

  // A second run of the day adds to the same archive.
  ASSERT_TRUE(Archive());
  EXPECT_EQ(testing::ReadStandInArchive(archive_)->runs.size(), 2u);
}

TEST_F(ArchiverTest, PasswordReachesOnlyTheArchiver) {
  AddTask(state_, "Docs", "\"" + Folder("Docs") + "\"", "", "тайна 42");
  ASSERT_TRUE(Archive());
  std::optional<testing::StandInArchive> archive = testing::ReadStandInArchive(archive_);
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->runs[0].password_hash, testing::StandInPasswordHash("тайна 42"));
  for (const std::string& line : state_.log.MemoLog) {
    EXPECT_EQ(line.find("тайна"), std::string::npos) << line;
  }
}

TEST_F(ArchiverTest, ArchiverErrorsWithAnArchiveCountAsDone) {
  const std::string missing = Folder("missing");
  AddTask(state_, "Docs", "\"" + Folder("Docs") + "\" \"" + missing + "\"");
  ASSERT_TRUE(Archive());
  ASSERT_EQ(state_.log.MemoLog.size(), 4u);
  EXPECT_EQ(state_.log.MemoLog[0], LogLine("ОШИБКА! При выполнении задачи Docs. Сообщение: [" +
                                           archive_ + ": Cannot find " + missing + "]"));
  EXPECT_EQ(state_.log.MemoLog[1], LogLine("Задача: Docs выполнена С ОШИБКАМИ, но файл создан!"));
  EXPECT_EQ(state_.TaskGrid.Cell(kTaskLastRun, 0), "04.03.2024");
  EXPECT_TRUE(state_.PagerMemo.empty());
}

// An archiver that is killed, or ends with a code rar gives only for a damaged result, leaves an
// archive that is no copy: the task fails like a missing archive and the file stays. Warnings
// (1) and files that could not be opened (6) leave a usable archive.
TEST(ArchiverEndTest, AKilledOrFailedArchiverFailsTheTaskAndKeepsTheFile) {
  using platform::ProcessEnd;
  const std::string archive = "/backup/Daily/Docs/20240304_Docs.rar";
  struct Case {
    ProcessEnd end;
    std::string how;  // empty: the task counts as done
  };
  const Case cases[] = {
      {ProcessEnd::Signaled(9), "архиватор прерван сигналом 9"},
      {ProcessEnd::Signaled(25), "архиватор прерван сигналом 25"},
      {ProcessEnd::Exited(2), "архиватор завершился с кодом ошибки 2"},
      {ProcessEnd::Exited(3), "архиватор завершился с кодом ошибки 3"},
      {ProcessEnd::Exited(5), "архиватор завершился с кодом ошибки 5"},
      {ProcessEnd::Exited(8), "архиватор завершился с кодом ошибки 8"},
      {ProcessEnd::Exited(9), "архиватор завершился с кодом ошибки 9"},
      {ProcessEnd::Exited(255), "архиватор завершился с кодом ошибки 255"},
      {ProcessEnd::Exited(0), ""},
      {ProcessEnd::Exited(1), ""},
      {ProcessEnd::Exited(6), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end.code);
    testing::MemSystem system;
    system.SetProcessHandler([&](const testing::MemSystem::ProcessCall&) {
      system.AddFile(archive, "part of an archive");
      return std::optional<ProcessEnd>(c.end);
    });
    ProgramState state(system);
    state.context.ProgramDir = "/opt/rezerv/";
    AddTask(state, "Docs", "\"/data/Docs\"");
    const bool done = ArchiveTask(state, 0, "/backup/Daily/Docs/", "20240304", system.Now());
    EXPECT_EQ(done, c.how.empty());
    EXPECT_TRUE(system.HasFile(archive));
    if (c.how.empty()) {
      EXPECT_EQ(state.TaskGrid.Cell(kTaskLastRun, 0), "04.03.2024");
      EXPECT_TRUE(state.PagerMemo.empty());
      continue;
    }
    EXPECT_EQ(state.log.MemoLog.back(),
              LogLine("ОШИБКА! При выполнении задачи: Docs " + c.how + "! Файл " + archive +
                      " поврежден и оставлен для проверки!"));
    EXPECT_EQ(state.TaskGrid.Cell(kTaskLastRun, 0), "");
    EXPECT_THAT(state.PagerMemo, ElementsAre(platform::EncodeKoi8rLossy(
                                     "ОШИБКА! Задача:Docs НЕ ВЫПОЛНЕНА! Архив поврежден!")));
  }
}

TEST_F(ArchiverTest, NoArchiveIsAnErrorAndAPagerLine) {
  const std::string target = backup_ / "Daily/Документы/";
  testing::MakeDirs(target);
  AddTask(state_, "Документы", "\"" + Folder("missing") + "\"");
  WriteExclusionList(state_, "Документы", "");
  EXPECT_FALSE(ArchiveTask(state_, 0, target, "20240304", system_.Now()));
  EXPECT_EQ(system_.runs, 1);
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
  EXPECT_FALSE(ArchiveTask(state_, 0, target, "20240304", system_.Now()));
  ASSERT_THAT(state_.PagerMemo, SizeIs(1));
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
    RecordingSystem system;
    ProgramState state(system);
    state.context.ProgramDir = program_.path();
    AddTask(state, "Docs", c.directory, "", c.password);
    EXPECT_FALSE(ArchiveTask(state, 0, target_, "20240304", system.Now())) << c.name;
    EXPECT_EQ(system.runs, 0) << c.name;
    EXPECT_EQ(state.log.MemoLog, c.log) << c.name;
    EXPECT_EQ(state.PagerMemo.size(), 1u) << c.name;
    EXPECT_EQ(state.TaskGrid.Cell(kTaskLastRun, 0), "") << c.name;
    EXPECT_FALSE(std::filesystem::exists(archive_)) << c.name;
  }
}

}  // namespace
}  // namespace rezerv
