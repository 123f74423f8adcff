#include "backup/backup_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "backup/copy_finder.h"
#include "backup/run_progress.h"
#include "platform/text_codec.h"
#include "stand_in_rar/stand_in_archive.h"
#include "support/faulty_system.h"
#include "support/native_path.h"
#include "support/task_builder.h"
#include "support/test_system.h"

namespace rezerv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Native;
using ::testing::Not;
using testing::TempDir;
using testing::TestSystem;

constexpr uint64_t kMB = 1048576;

// Passes every call on; while damage_tests is set, it cuts the end off each archive that the
// archiver is about to test, as a failing disk would, so that the test finds it damaged.
class DamagingSystem : public platform::SystemWrapper {
 public:
  using SystemWrapper::SystemWrapper;
  platform::ProcessRun RunProcess(
      const std::string& program, const std::vector<std::string>& args,
      const std::vector<platform::EnvironmentVariable>& environment) override {
    if (damage_tests && !args.empty() && args[0] == "t") {
      const std::string archive = args.back();
      std::filesystem::resize_file(archive, std::filesystem::file_size(archive) / 2);
    }
    return SystemWrapper::RunProcess(program, args, environment);
  }
  bool damage_tests = false;
};

// A program folder (working directory during the run) with the task table and settings of a
// run on Monday 4 March 2024.
class BackupRunTest : public ::testing::Test {
 protected:
  BackupRunTest() {
    system_.SetProgramDir(dir_ / Native("program/"));
    state_.context.ProgramDir = dir_ / Native("program/");
    testing::MakeDirs(state_.context.ProgramDir);
    testing::MakeDirs(dir_ / Native("data/Docs"));
    testing::WriteFile(dir_ / Native("data/Docs/a.txt"), "a");
    testing::WriteFile(dir_ / Native("data/Docs/b.bak"), "b");
    state_.settings.BackupPath = dir_ / Native("main/");
    state_.settings.ReservedPath = "";
    state_.settings.DiskQuota = 100;
    // The re-test of older copies after the new archives has tests of its own (recheck_test and
    // the end-to-end runs); here it would test the copies each test makes on purpose.
    state_.settings.RecheckMinutes = 0;
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(state_.context.ProgramDir);
  }
  ~BackupRunTest() override { std::filesystem::current_path(previous_dir_); }

  void InstallArchiver(bool real = true) {
    const std::string target = state_.context.ProgramDir + std::string(platform::kArchiverName);
    if (real) {
      std::filesystem::copy_file(STAND_IN_RAR, target);
    } else {
      testing::WriteFile(target, "");  // present, never started
    }
  }

  // A task over data/Docs; days is the seven weekday flags, Monday first.
  void AddTask(const std::string& name, const std::string& days = "1111111",
               const std::string& on = "1") {
    testing::TaskBuilder(name)
        .EditorDefaults()
        .Directory("\"" + dir_ / Native("data/Docs") + "\"")
        .Exceptions("bak; ")
        .YearlyMounth("2")
        .Days(days)
        .OnOff(on)
        .AddTo(state_.TaskGrid);
    state_.settings.NumberOfTasks = state_.CountTasks();
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& line : state_.log.MemoLog) texts.push_back(line.substr(24));
    return texts;
  }

  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(dir_ / Native(relative));
  }

  TempDir dir_;
  TestSystem system_;
  testing::FaultySystem faulty_{system_};  // passes every call on until a test names a fault
  DamagingSystem damaging_{faulty_};
  ProgramState state_{damaging_};
  std::filesystem::path previous_dir_;
};

const char kNoArchiver[] =
    "ОШИБКА! Не найден файл архиватора RAR.EXE! Он должен находиться в каталоге программы "
    "резервного копирования! Выполнение задач невозможно!";

TEST_F(BackupRunTest, NothingRunsWithoutArchiverTasksOrASwitchedOnTask) {
  // A record due today, which a run that reached its task loop would carry out.
  state_.RenameGrid.Add({"1", "0", "20240301_Docs.rar", "20240304"});
  EXPECT_EQ(RunTasks(state_),
            RunResult::kNotDone);  // a run without its archiver did not do its job
  EXPECT_THAT(Messages(), ElementsAre(kNoArchiver));

  EXPECT_THAT(state_.PagerMemo, IsEmpty());

  // Nothing backed up is a run that did not do its job, and the lines say what to do, in the log
  // and in the pager lines (the main report carries the log's).
  const std::string hint =
      "ОШИБКА! Резервные копии не созданы. Создайте или включите задачи в "
      "окне программы (" +
      system_.ExecutablePath() + " window) или в файле " + state_.context.ConfigFilePath() + ".";
  InstallArchiver(false);
  struct Case {
    const char* name;
    std::vector<std::string> on_off;  // one task per value
    std::string line;
  };
  const Case cases[] = {
      {"no task", {}, "ОШИБКА! Список задач пуст!"},
      {"every task off", {"0", " 0\t"}, "Попытка выполнения задач. ОШИБКА! Все задачи выключены!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_.TaskGrid.Clear();
    for (const std::string& on : c.on_off)
      AddTask("Off" + std::to_string(c.on_off.size()), "1111111", on);
    state_.settings.NumberOfTasks = static_cast<int32_t>(c.on_off.size());
    state_.log.MemoLog.clear();
    state_.PagerMemo.clear();
    EXPECT_EQ(RunTasks(state_), RunResult::kNotDone);
    EXPECT_THAT(Messages(), ElementsAre(c.line, hint));
    EXPECT_THAT(state_.PagerMemo,
                ElementsAre(*platform::EncodeKoi8r(c.line), *platform::EncodeKoi8r(hint)));
  }
  EXPECT_EQ(state_.RenameGrid.Record(0).Date, "20240304");
  EXPECT_FALSE(Exists("main"));
}

// Which root a run takes by free space, and what it says about it.
TEST_F(BackupRunTest, ChoosesTheRootByFreeSpace) {
  struct Case {
    const char* name;
    bool reserve;
    uint32_t quota;
    std::optional<uint64_t> main_mb, reserve_mb;
    const char* root;  // "main" or "reserve"
    bool warning;
  };
  const Case cases[] = {
      {"no reserve", false, 100, 10, 0, "main", false},
      {"main has room", true, 100, 100, 500, "main", false},
      {"main low, reserve has room", true, 100, 99, 500, "reserve", true},
      {"both low, reserve larger", true, 100, 10, 50, "reserve", true},
      {"both low, equal", true, 100, 50, 50, "main", false},
      {"both low, main larger", true, 100, 60, 50, "main", false},
      {"quota 0", true, 0, 0, 500, "main", false},
      {"main unknown", true, 100, std::nullopt, 0, "main", false},
  };
  InstallArchiver(false);
  AddTask("NotToday", "0111111");
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_ / Native("main"));
    std::filesystem::remove_all(dir_ / Native("reserve"));
    state_.log.MemoLog.clear();
    state_.settings.DiskQuota = c.quota;
    state_.settings.ReservedPath = c.reserve ? dir_ / Native("reserve/") : "";
    system_.SetDrive(dir_ / Native("main/"),
                     c.main_mb ? std::optional<uint64_t>(*c.main_mb * kMB) : std::nullopt);
    system_.SetDrive(dir_ / Native("reserve/"),
                     c.reserve_mb ? std::optional<uint64_t>(*c.reserve_mb * kMB) : std::nullopt);
    RunTasks(state_);
    const std::string root = dir_ / Native(std::string(c.root) + "/");
    EXPECT_TRUE(Exists(std::string(c.root) + "/Yearly")) << c.name;
    const std::vector<std::string> messages = Messages();
    ASSERT_FALSE(messages.empty()) << c.name;
    if (c.warning) {
      EXPECT_EQ(messages[0], "ВНИМАНИЕ! На основном диске резервного копирования свободно " +
                                 std::to_string(*c.main_mb) +
                                 "Мбайт. Это меньше установленного лимита (100Мбайт).")
          << c.name;
      EXPECT_EQ(messages[1], "          Поэтому выбран резервный путь архивации (свободно: " +
                                 std::to_string(*c.reserve_mb) + "Мбайт).")
          << c.name;
    } else {
      EXPECT_EQ(messages[0], "Начинаем проверка внутренней структуры каталога " + root) << c.name;
    }
  }
}

TEST_F(BackupRunTest, FallsBackToTheOtherRootAndStopsWhenNeitherCanBeMade) {
  InstallArchiver(false);
  AddTask("NotToday", "0111111");
  state_.settings.BackupPath = dir_ / Native("missing/main/");
  state_.settings.ReservedPath = dir_ / Native("reserve/");
  RunTasks(state_);
  EXPECT_EQ(Messages()[0],
            "ОШИБКА! Невозможно создать первичный каталог " + dir_ / Native("missing/main/") +
                "! Пытаемся сделать копию в резервный каталог " + dir_ / Native("reserve/"));
  EXPECT_TRUE(Exists("reserve/Daily"));

  state_.log.MemoLog.clear();
  state_.PagerMemo.clear();
  state_.settings.ReservedPath = "";
  RunTasks(state_);
  EXPECT_THAT(
      Messages(),
      ElementsAre("ОШИБКА! Невозможно создать первичный каталог " + dir_ / Native("missing/main/") +
                      "! Пытаемся сделать копию в резервный каталог ",
                  "ОШИБКА! Невозможно создать резервный каталог  выполнения заданий не "
                  "возможно!"));
  EXPECT_THAT(state_.PagerMemo, IsEmpty());
}

TEST_F(BackupRunTest, ArchivesDueTasksIntoTheirFoldersAndCarriesOutDueOperations) {
  InstallArchiver();
  AddTask("Docs");                  // every day: the daily folder
  AddTask("Mondays", "1000000");    // periodic, due on Mondays
  AddTask("NotMonday", "0111111");  // periodic, not due today
  AddTask("Off", "1111111", "0");
  state_.settings.ActivateSort = true;
  // A due move of an older archive, done after the first row.
  testing::WriteFile(dir_ / Native("main/Daily/Docs/20240226_Docs.rar"), "old");
  testing::MakeDirs(dir_ / Native("main/Weekly"));
  state_.RenameGrid.Add({"1", "3", "20240226_Docs.rar", "20240304"});

  RunTasks(state_);

  auto docs = testing::ReadStandInArchive(dir_ / Native("main/Daily/Docs/20240304_Docs.rar"));
  ASSERT_TRUE(docs.has_value());
  std::vector<std::string> paths;
  for (const auto& entry : docs->Entries()) paths.push_back(entry.path);
  EXPECT_THAT(paths, Contains(testing::StandInStoredPath(dir_ / Native("data/Docs/a.txt"))));
  EXPECT_THAT(paths, Not(Contains(testing::StandInStoredPath(dir_ / Native("data/Docs/b.bak")))));
  EXPECT_TRUE(Exists("main/Periodicaly/Mondays/20240304_Mondays.rar"));
  EXPECT_FALSE(Exists("main/Periodicaly/NotMonday"));
  EXPECT_FALSE(Exists("main/Daily/Off"));
  EXPECT_TRUE(Exists("main/Weekly/Docs/20240226_Docs.rar"));
  EXPECT_FALSE(Exists("program/Docs.tmp"));

  EXPECT_EQ(state_.TaskGrid.Cell(kTaskLastRun, 0), "04.03.2024");
  EXPECT_EQ(state_.TaskGrid.Cell(kTaskLastRun, 1), "04.03.2024");
  EXPECT_EQ(state_.TaskGrid.Cell(kTaskLastRun, 2), "");
  EXPECT_THAT(state_.PagerMemo,
              ElementsAre(platform::EncodeKoi8rLossy("Резервное копирование выполнено!")));
  // The rotation of both new archives was planned for the disk of the run, and the due record
  // is gone.
  ASSERT_NE(state_.context.RunDiskId, 0u);
  EXPECT_TRUE(state_.RenameGrid.Contains(
      {"1", "0", "20240304_Docs.rar", "20240404", state_.context.RunDiskId}));
  EXPECT_TRUE(state_.RenameGrid.Contains(
      {"2", "0", "20240304_Mondays.rar", "20240404", state_.context.RunDiskId}));
  EXPECT_FALSE(state_.RenameGrid.Contains({"1", "3", "20240226_Docs.rar", "20240304"}));

  const std::vector<std::string> messages = Messages();
  EXPECT_THAT(messages, Contains("Запуск резервного копирования в каталог: " +
                                 dir_ / Native("main/Daily/Docs/")));
  EXPECT_THAT(messages, Contains("Задача: Docs завершена успешно!"));
  EXPECT_THAT(messages, Contains("Задача: Mondays завершена успешно!"));
  EXPECT_THAT(messages, Not(Contains(::testing::HasSubstr("NotMonday"))));
  EXPECT_THAT(messages, Not(Contains(::testing::HasSubstr("Off"))));
}

// A task run alone is archived on a day it is not due, its rotation is planned and the due
// operations are carried out; the other tasks are left alone. A row that holds no switched-on
// task runs nothing.
TEST_F(BackupRunTest, ATaskRunAloneIsArchivedOnAnyDayWithItsRotationPlanned) {
  InstallArchiver();
  AddTask("Docs");                  // due today, not asked for
  AddTask("NotMonday", "0111111");  // asked for, not due today
  AddTask("Off", "1111111", "0");
  state_.settings.ActivateSort = true;
  testing::WriteFile(dir_ / Native("main/Daily/Docs/20240226_Docs.rar"), "old");
  testing::MakeDirs(dir_ / Native("main/Weekly"));
  state_.RenameGrid.Add({"1", "3", "20240226_Docs.rar", "20240304"});

  EXPECT_EQ(RunTasks(state_, {nullptr, 1}), RunResult::kDone);

  EXPECT_TRUE(Exists("main/Periodicaly/NotMonday/20240304_NotMonday.rar"));
  EXPECT_FALSE(Exists("main/Daily/Docs/20240304_Docs.rar"));
  EXPECT_EQ(state_.TaskGrid.Cell(kTaskLastRun, 1), "04.03.2024");
  EXPECT_TRUE(state_.RenameGrid.Contains(
      {"2", "0", "20240304_NotMonday.rar", "20240404", state_.context.RunDiskId}));
  EXPECT_TRUE(Exists("main/Weekly/Docs/20240226_Docs.rar"));
  const std::vector<std::string> messages = Messages();
  EXPECT_THAT(messages, Contains("Задача: NotMonday запущена вручную, вне расписания."));
  EXPECT_THAT(messages, Contains("Задача: NotMonday завершена успешно!"));
  EXPECT_THAT(messages, Not(Contains("Задача: Docs завершена успешно!")));

  for (const int row : {2, 3, -1}) {
    SCOPED_TRACE(row);
    state_.log.MemoLog.clear();
    EXPECT_EQ(RunTasks(state_, {nullptr, row}), RunResult::kNotDone);
    EXPECT_THAT(
        Messages(),
        ElementsAre("ОШИБКА! Задача для выполнения вне расписания не найдена или выключена!"));
  }
  EXPECT_FALSE(Exists("main/Daily/Off"));
}

// Records what a run tells its observer.
class RecordedProgress : public RunProgress {
 public:
  void TaskStarted(const TaskStart& task) override { tasks.push_back(task); }
  void LogLine(const std::string& line) override { lines.push_back(line); }
  std::vector<TaskStart> tasks;
  std::vector<std::string> lines;
};

// The observer hears of each archived task by its place among those the run archives, with its
// folders and the archive being written, and of every log line as recorded; after the run, of
// nothing.
TEST_F(BackupRunTest, AnObserverIsToldEachTaskAndEveryLogLineOfTheRun) {
  InstallArchiver();
  AddTask("Docs");
  AddTask("NotMonday", "0111111");
  AddTask("Off", "1111111", "0");
  AddTask("Mondays", "1000000");
  RecordedProgress progress;

  EXPECT_EQ(RunTasks(state_, {&progress, std::nullopt}), RunResult::kDone);

  const std::vector<std::string> folders = {dir_ / Native("data/Docs")};
  ASSERT_EQ(progress.tasks.size(), 2u);
  const TaskStart& docs = progress.tasks[0];
  EXPECT_EQ(std::make_tuple(docs.number, docs.count, docs.name, docs.folders, docs.archive),
            std::make_tuple(1, 2, std::string("Docs"), folders,
                            dir_ / Native("main/Daily/Docs/20240304_Docs.rar")));
  const TaskStart& mondays = progress.tasks[1];
  EXPECT_EQ(std::make_tuple(mondays.number, mondays.count, mondays.name, mondays.archive),
            std::make_tuple(2, 2, std::string("Mondays"),
                            dir_ / Native("main/Periodicaly/Mondays/20240304_Mondays.rar")));
  EXPECT_EQ(progress.lines, state_.log.MemoLog);
  EXPECT_THAT(progress.lines, Not(IsEmpty()));
  state_.WriteLog(1, "после выполнения");
  EXPECT_EQ(progress.lines.size() + 1, state_.log.MemoLog.size());
}

// A task whose folder cannot be made, or whose exclusion list cannot be written, fails alone:
// the next task is archived, the due operations are carried out, and no success line is paged.
TEST_F(BackupRunTest, ATaskWhoseFilesCannotBeMadeFailsAloneAndTheRunGoesOn) {
  InstallArchiver();
  testing::WriteFile(dir_ / Native("main/Daily"), "a file where the daily folder should be");
  testing::MakeDirs(dir_ / Native("program/List.tmp"));  // a folder where the list file should be
  AddTask("Docs");
  AddTask("List", "1000000");
  AddTask("Mondays", "1000000");
  testing::WriteFile(dir_ / Native("main/Periodicaly/Old/20240201_Old.rar"), "old copy");
  state_.RenameGrid.Add({"2", "0", "20240201_Old.rar", "20240304"});
  EXPECT_EQ(RunTasks(state_), RunResult::kNotDone);

  const std::vector<std::string> messages = Messages();
  EXPECT_THAT(messages,
              Contains("ОШИБКА! Не могу создать директорию: " + dir_ / Native("main/Daily/")));
  EXPECT_THAT(messages,
              Contains("ОШИБКА! Не могу создать директорию: " + dir_ / Native("main/Daily/Docs/") +
                       " выполнения задания НЕ возможно!"));
  EXPECT_THAT(messages, Contains("ОШИБКА! При выполнении задачи: Docs файл не создан!"));
  EXPECT_THAT(messages, Contains(::testing::StartsWith("ОШИБКА! Не удалось записать файл " +
                                                       dir_ / Native("program/List.tmp"))));
  EXPECT_THAT(messages, Contains("ОШИБКА! При выполнении задачи: List файл не создан!"));
  EXPECT_TRUE(Exists("main/Periodicaly/Mondays/20240304_Mondays.rar"));
  EXPECT_FALSE(Exists("main/Periodicaly/Old/20240201_Old.rar"));  // the due deletion
  EXPECT_FALSE(Exists("program/Docs.tmp"));
  EXPECT_THAT(
      state_.PagerMemo,
      ElementsAre(platform::EncodeKoi8rLossy("ОШИБКА! Задача:Docs НЕ ВЫПОЛНЕНА! Файл не создан!"),
                  platform::EncodeKoi8rLossy("ОШИБКА! Задача:List НЕ ВЫПОЛНЕНА! Файл не создан!")));
}

// Two settings that name one copy folder (by their texts, or by the folders themselves): the
// tasks are archived, but nothing is planned, moved or deleted, and the run says which keys.
TEST_F(BackupRunTest, TwoSettingsNamingOneCopyFolderStopTheRotationNotTheArchives) {
  struct Case {
    const char* name;
    std::string weekly_path;
    bool link;  // Weekly/ is made a link to Daily/
    std::string keys;
  };
  const Case cases[] = {
      {"./Daily/", Native("./Daily/"), false,
       Native("[Settings] DailyPath=Daily/ и [Settings] WeeklyPath=./Daily/")},
      {"Daily//", Native("Daily//"), false,
       Native("[Settings] DailyPath=Daily/ и [Settings] WeeklyPath=Daily//")},
      {"Daily/.", Native("Daily/."), false,
       Native("[Settings] DailyPath=Daily/ и [Settings] WeeklyPath=Daily/.")},
#ifdef _WIN32
      // Names that differ only in letter case name one folder on Windows.
      {"another case", "DAILY\\", false,
       "[Settings] DailyPath=Daily\\ и [Settings] WeeklyPath=DAILY\\"},
      // And "/" names the folder that "\\" does.
      {"a slash", "Daily/", false, "[Settings] DailyPath=Daily\\ и [Settings] WeeklyPath=Daily/"},
#else
      // (The C++ library of the Windows build makes no symbolic links.)
      {"a link", "Weekly/", true, "[Settings] DailyPath=Daily/ и [Settings] WeeklyPath=Weekly/"},
#endif
  };
  InstallArchiver();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_ / Native("main"));
    state_.TaskGrid.Clear();
    state_.log.MemoLog.clear();
    state_.PagerMemo.clear();
    testing::WriteFile(dir_ / Native("main/Daily/Docs/20240201_Docs.rar"), "the only older copy");
    if (c.link)
      std::filesystem::create_directory_symlink(dir_ / Native("main/Daily"),
                                                dir_ / Native("main/Weekly"));
    state_.settings.WeeklyPath = c.weekly_path;
    state_.settings.ActivateSort = true;
    state_.RenameGrid.Assign({{"1", "0", "20240201_Docs.rar", "20240304"}});
    AddTask("Docs");
    EXPECT_EQ(RunTasks(state_), RunResult::kNotDone);
    const std::string error = "ОШИБКА! Ключи " + c.keys +
                              " называют один и тот же каталог копий! Перемещения и удаления "
                              "копий не планируются и не выполняются, пока ключи не исправлены.";
    EXPECT_THAT(Messages(), Contains(error));
    EXPECT_THAT(state_.PagerMemo, ElementsAre(platform::EncodeKoi8rLossy(error)));
    EXPECT_TRUE(Exists("main/Daily/Docs/20240304_Docs.rar"));
    EXPECT_TRUE(Exists("main/Daily/Docs/20240201_Docs.rar"));
    EXPECT_THAT(state_.RenameGrid.Records(),
                ElementsAre(ScheduleRecord{"1", "0", "20240201_Docs.rar", "20240304"}));
  }
  state_.settings.WeeklyPath = Native("Weekly/");
}

// An archiver error log that cannot be read is logged as an error of its task, as its messages
// would be, and stays for a look; it does not end the run: the next task is archived.
TEST_F(BackupRunTest, AnUnreadableArchiverLogIsLoggedAndKeptAndTheRunGoesOn) {
  InstallArchiver();
  AddTask("Docs");
  AddTask("Second");
  const std::string log = dir_ / Native("program/Docs.rarlog");
  testing::WriteFile(log, "problem\n");
  // The run names the log as the archiver was told it: by its full path, or (rar.exe) by its
  // bare name in the working directory, the program folder.
  const std::string named = platform::kArchiverLogByFullPath ? log : "Docs.rarlog";
  faulty_.Fail(testing::FaultySystem::Call::kReadFile, named, "Input/output error");

  // Both archives are made, one "С ОШИБКАМИ": done, but no success for the pager.
  EXPECT_EQ(RunTasks(state_), RunResult::kIncomplete);
  EXPECT_THAT(state_.PagerMemo,
              ElementsAre(platform::EncodeKoi8rLossy("ОШИБКА! Задача:Docs выполнена С ОШИБКАМИ!")));

  EXPECT_THAT(Messages(),
              Contains("ОШИБКА! При выполнении задачи Docs. Не удалось прочитать файл " + named +
                       ": Input/output error"));
  EXPECT_THAT(Messages(), Contains("Задача: Docs выполнена С ОШИБКАМИ, но файл создан!"));
  EXPECT_EQ(testing::ReadFile(log), "problem\n");
  EXPECT_TRUE(Exists("main/Daily/Docs/20240304_Docs.rar"));
  EXPECT_TRUE(Exists("main/Daily/Second/20240304_Second.rar"));
  EXPECT_FALSE(Exists("program/Docs.tmp"));
}

// A planned move whose folder cannot be made (the yearly copy folder is blocked by a file) does
// not end the run: the tasks after it are archived and the deletions are carried out. It is
// tried and logged once in the run, not after every task.
TEST_F(BackupRunTest, AMoveWhoseFolderCannotBeMadeIsKeptAndTheRunGoesOn) {
  InstallArchiver();
  testing::WriteFile(dir_ / Native("main/Yearly"), "a file where the yearly folder should be");
  testing::WriteFile(dir_ / Native("main/Monthly/Docs/20230304_Docs.rar"), "monthly copy");
  testing::WriteFile(dir_ / Native("main/Daily/Docs/20240201_Docs.rar"), "old daily copy");
  state_.RenameGrid.Assign(
      {{"4", "5", "20230304_Docs.rar", "20240304"}, {"1", "0", "20240201_Docs.rar", "20240302"}});
  AddTask("Docs");
  AddTask("Second");
  AddTask("Third");
  RunTasks(state_);
  const std::vector<std::string> messages = Messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(),
                       "ОШИБКА! Не могу создать директорию: " + dir_ / Native("main/Yearly/Docs/")),
            1);
  EXPECT_TRUE(Exists("main/Daily/Second/20240304_Second.rar"));
  EXPECT_FALSE(Exists("main/Daily/Docs/20240201_Docs.rar"));
  EXPECT_TRUE(Exists("main/Monthly/Docs/20230304_Docs.rar"));
  EXPECT_TRUE(state_.RenameGrid.Contains({"4", "5", "20230304_Docs.rar", "20240304"}));
}

TEST_F(BackupRunTest, FailedTasksLeavePagerLinesAndNoSuccessLine) {
  InstallArchiver();
  AddTask("Gone1");
  AddTask("Gone2");
  for (int row = 0; row < 2; ++row)
    state_.TaskGrid.SetCell(kDirectory, row, "\"" + Native("/no/such/folder") + "\"");
  EXPECT_EQ(RunTasks(state_), RunResult::kNotDone);
  ASSERT_EQ(state_.PagerMemo.size(), 2u);
  EXPECT_EQ(state_.PagerMemo[1],
            platform::EncodeKoi8rLossy("ОШИБКА! Задача:Gone2 НЕ ВЫПОЛНЕНА! Файл не создан!"));
}

// A number of a task that is none (a keep count, the yearly month), in a task due today or not,
// refuses that task alone: the next task is archived and the due operations are carried out.
TEST_F(BackupRunTest, ANumberThatIsNoneRefusesOnlyItsTaskEvenWhenItIsNotDue) {
  struct Case {
    int column;
    const char* value;
    bool due;
    std::string line;  // the error line
  };
  const Case cases[] = {
      {kDaily, "abc", true,
       "ОШИБКА! [Task1] Daily: 'abc' не является целым числом, задача не выполнена!"},
      {kWeekly, "", false,
       "ОШИБКА! [Task1] Weekly: '' не является целым числом, задача не будет выполнена, пока "
       "значение не исправлено!"},
      {kMonthly, "1.5", true,
       "ОШИБКА! [Task1] Monthly: '1.5' не является целым числом, задача не выполнена!"},
      {kYearly, " ", false,
       "ОШИБКА! [Task1] Yearly: ' ' не является целым числом, задача не будет выполнена, пока "
       "значение не исправлено!"},
      {kYearlyMounth, "март", true,
       "ОШИБКА! [Task1] YearlyMounth: 'март' не является целым числом, задача не выполнена!"},
  };
  InstallArchiver();
  state_.settings.ActivateSort = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::filesystem::remove_all(dir_ / Native("main"));
    state_.TaskGrid.Clear();
    state_.log.MemoLog.clear();
    state_.PagerMemo.clear();
    testing::WriteFile(dir_ / Native("main/Daily/Good/20240201_Good.rar"), "old copy");
    testing::WriteFile(dir_ / Native("main/Daily/Good/20240202_Good.rar"), "newer copy");
    state_.RenameGrid.Assign({{"1", "0", "20240201_Good.rar", "20240304"}});
    AddTask("Bad", c.due ? "1111111" : "0111111");
    state_.TaskGrid.SetCell(c.column, 0, c.value);
    AddTask("Good");

    EXPECT_EQ(RunTasks(state_), RunResult::kNotDone);

    const std::vector<std::string> messages = Messages();
    EXPECT_THAT(messages, Contains(c.line));
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "ОШИБКА! При выполнении задачи: Bad файл не создан!"),
              c.due ? 1 : 0);
    EXPECT_THAT(messages, Contains("Задача: Good завершена успешно!"));
    EXPECT_THAT(state_.PagerMemo,
                ElementsAre(platform::EncodeKoi8rLossy(
                    c.due ? "ОШИБКА! Задача:Bad НЕ ВЫПОЛНЕНА! Файл не создан!" : c.line)));
    EXPECT_FALSE(Exists("main/Daily/Bad"));
    EXPECT_FALSE(Exists("main/Periodicaly/Bad"));
    EXPECT_FALSE(Exists("main/Daily/Good/20240201_Good.rar"));  // the due deletion
    ASSERT_TRUE(state_.RenameGrid.Contains(
        {"1", "0", "20240304_Good.rar", "20240404", state_.context.RunDiskId}));
    for (const ScheduleRecord& record : state_.RenameGrid.Records()) {
      EXPECT_EQ(record.FileName, "20240304_Good.rar");
    }
  }
}

// An archive that fails its test is set aside under its damaged name at once: it gets no
// record, the planned deletion of the last good copy waits, the restore's list starts with that
// copy, and failing days leave one damaged file, which the next good archive removes.
TEST_F(BackupRunTest, ADamagedArchiveIsSetAsideAndNeverTakenForACopy) {
  InstallArchiver();
  AddTask("Docs");
  state_.TaskGrid.SetCell(kDaily, 0, "3");  // each copy's deletion is due three days on
  state_.settings.ActivateSort = true;
  const auto run_on = [&](int day, bool damage) {
    system_.SetNow({2024, 3, day, 10, 0, 0});
    damaging_.damage_tests = damage;
    state_.log.MemoLog.clear();
    state_.PagerMemo.clear();
    return RunTasks(state_) == RunResult::kDone;
  };
  const std::string good = dir_ / Native("main/Daily/Docs/20240301_Docs.rar");
  ASSERT_TRUE(run_on(1, false));
  ASSERT_TRUE(state_.RenameGrid.Contains(
      {"1", "0", "20240301_Docs.rar", "20240304", state_.context.RunDiskId}));

  for (int day = 2; day <= 4; ++day) {
    SCOPED_TRACE(day);
    EXPECT_FALSE(run_on(day, true));
    const std::string stamp = "2024030" + std::to_string(day);
    const std::string damaged = dir_ / Native("main/Daily/Docs/" + stamp + "_Docs.damaged.rar");
    EXPECT_THAT(Messages(),
                Contains("ОШИБКА! При выполнении задачи: Docs проверка архива завершилась с "
                         "кодом 3! Поврежденный архив переименован в " +
                         damaged + " и копией не считается!"));
    EXPECT_THAT(state_.PagerMemo,
                ElementsAre(platform::EncodeKoi8rLossy(
                    "ОШИБКА! Задача:Docs НЕ ВЫПОЛНЕНА! Архив не прошел проверку!")));
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / Native("main/Daily/Docs")))
      files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_THAT(files, ElementsAre("20240301_Docs.rar", stamp + "_Docs.damaged.rar"));
    for (const ScheduleRecord& record : state_.RenameGrid.Records()) {
      EXPECT_EQ(record.FileName, "20240301_Docs.rar");
    }
  }
  // The deletion due on the 4th waited: the copy of the 1st is the newest there is.
  EXPECT_THAT(state_.RenameGrid.Records(),
              ElementsAre(ScheduleRecord{"1", "0", "20240301_Docs.rar", "20240305",
                                         state_.context.RunDiskId}));
  const std::vector<FoundCopy> copies =
      FindCopies(system_, state_.settings, state_.context.ProgramDir, "Docs");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].path, good);

  // A good archive on the 5th: the damaged file goes, and so, now, does the copy of the 1st.
  EXPECT_TRUE(run_on(5, false));
  EXPECT_THAT(Messages(), Contains("Удален прежний поврежденный архив задачи Docs: " +
                                   dir_ / Native("main/Daily/Docs/20240304_Docs.damaged.rar")));
  EXPECT_FALSE(Exists("main/Daily/Docs/20240304_Docs.damaged.rar"));
  EXPECT_FALSE(Exists("main/Daily/Docs/20240301_Docs.rar"));
  EXPECT_TRUE(Exists("main/Daily/Docs/20240305_Docs.rar"));
}

#ifdef _WIN32
// 213 Cyrillic letters: 213 UTF-16 units, one more than the archive's temporary name leaves room
// for within 255.
constexpr int kLongNameLetters = 213;
const std::string kLongNameLimit = "212 символов";
#else
// 116 Cyrillic letters: 232 bytes, the list file's temporary name and the archive's would pass
// 255.
constexpr int kLongNameLetters = 116;
const std::string kLongNameLimit = "212 символов латиницей или 106 кириллицей";
#endif
const std::string kLongName = [] {
  std::string name;
  for (int i = 0; i < kLongNameLetters; ++i) name += "Я";
  return name;
}();

// A due task whose name cannot be one part of a path or name files on every file system, or
// whose keep count is below 0, is reported as failed before anything is built from it; the task
// after it runs.
TEST_F(BackupRunTest, ATaskWithABadNameOrANegativeCountIsRefused) {
  struct Case {
    std::string name;
    int column;  // a keep count set to -1, or -1 for none
    std::string reason;
    std::string shown;  // the name in the failure lines
  };
  const Case cases[] = {
      {"../notes", -1, "Имя задачи \"../notes\" недопустимо: содержит \"/\"", "\"../notes\""},
      {"..\\notes", -1, "Имя задачи \"..\\notes\" недопустимо: содержит \"\\\"", "\"..\\notes\""},
      {"..", -1, "Имя задачи \"..\" недопустимо: равно \"..\"", "\"..\""},
      {".", -1, "Имя задачи \".\" недопустимо: равно \".\"", "\".\""},
      {"a\x1b[2Jb", -1, "Имя задачи \"a\\x1B[2Jb\" недопустимо: содержит управляющий символ",
       "\"a\\x1B[2Jb\""},
      // Names that FAT, exFAT or Windows refuse, and one too long for its files' names.
      {"a:b", -1,
       "[Task1] TaskName: Наименование задачи 'a:b' не может содержать символы / \\ : * ? \" < "
       "> | и управляющие символы",
       "a:b"},
      {"Docs.", -1,
       "[Task1] TaskName: Наименование задачи 'Docs.' не может заканчиваться пробелом или точкой",
       "Docs."},
      {"Docs ", -1,
       "[Task1] TaskName: Наименование задачи 'Docs ' не может заканчиваться пробелом или точкой",
       "Docs "},
      {kLongName, -1,
       "[Task1] TaskName: Наименование задачи слишком длинное (" +
           std::to_string(kLongNameLetters) +
           " символов): имена файлов задачи превысили бы предел файловой системы. Допустимо не "
           "более " +
           kLongNameLimit,
       kLongName},
      {"Docs", kDaily, "[Task1] Daily: отрицательное число хранимых копий -1, задача не выполнена",
       "Docs"},
      {"Docs", kWeekly,
       "[Task1] Weekly: отрицательное число хранимых копий -1, задача не выполнена", "Docs"},
      {"Docs", kMonthly,
       "[Task1] Monthly: отрицательное число хранимых копий -1, задача не выполнена", "Docs"},
      {"Docs", kYearly,
       "[Task1] Yearly: отрицательное число хранимых копий -1, задача не выполнена", "Docs"},
  };
  InstallArchiver();
  state_.settings.ActivateSort = true;
  for (const Case& c : cases) {
    state_.TaskGrid.Clear();
    state_.RenameGrid.Clear();
    state_.PagerMemo.clear();
    state_.log.MemoLog.clear();
    AddTask(c.name);
    if (c.column >= 0) state_.TaskGrid.SetCell(c.column, 0, "-1");
    AddTask("Good");
    RunTasks(state_);

    const std::vector<std::string> messages = Messages();
    EXPECT_THAT(messages, Contains("ОШИБКА! " + c.reason + "!")) << c.name;
    EXPECT_THAT(messages,
                Contains("ОШИБКА! При выполнении задачи: " + c.shown + " файл не создан!"))
        << c.name;
    EXPECT_THAT(messages, Contains("Задача: Good завершена успешно!")) << c.name;
    ASSERT_EQ(state_.PagerMemo.size(), 1u) << c.name;
    EXPECT_EQ(state_.PagerMemo[0], platform::EncodeKoi8rLossy("ОШИБКА! Задача:" + c.shown +
                                                              " НЕ ВЫПОЛНЕНА! Файл не создан!"))
        << c.name;
    EXPECT_EQ(state_.TaskGrid.Cell(kTaskLastRun, 0), "") << c.name;
    // Nothing was built from the refused task: only Good's rotation is planned.
    for (const ScheduleRecord& record : state_.RenameGrid.Records()) {
      EXPECT_EQ(record.FileName, "20240304_Good.rar") << c.name;
    }
  }
  // Nothing outside the copy folders, the root's disk identity and the program folder.
  EXPECT_FALSE(Exists("notes.tmp"));
  EXPECT_FALSE(Exists("notes.rarlog"));
  EXPECT_FALSE(Exists("notes"));
  EXPECT_FALSE(Exists("main/notes"));
  std::vector<std::string> main_entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / Native("main"))) {
    main_entries.push_back(entry.path().filename().string());
  }
  std::sort(main_entries.begin(), main_entries.end());
  EXPECT_THAT(main_entries,
              ElementsAre(".rezerv-disk", "Daily", "Monthly", "Periodicaly", "Weekly", "Yearly"));

  // A count of 0 keeps its meaning: the copy is kept no day beyond today.
  state_.TaskGrid.Clear();
  AddTask("Zero");
  state_.TaskGrid.SetCell(kDaily, 0, "0");
  RunTasks(state_);
  EXPECT_THAT(Messages(), Contains("Задача: Zero завершена успешно!"));
}

}  // namespace
}  // namespace rezerv
