// Hand-made configuration files against the built program and the stand-in archiver. Whatever a
// file says, nothing outside the program folder and the copy folders is created, changed or
// deleted (a sentinel tree around them is compared before and after the run), no value of the
// file reaches the archiver where it reads a switch, and every refusal is named: in the log, or,
// when the whole file is refused as damaged, on the error output with both files left as they
// were.

#include <gmock/gmock.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "e2e_fixture.h"
#include "platform/date_time.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"
#include "stand_in_rar/recorded_arguments.h"
#include "stand_in_rar/stand_in_archive.h"
#include "support/wide_path.h"

namespace rezerv::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

class UntrustedConfigTest;

struct Case {
  const char* name;
  // The file's text (UTF-8, LF line ends); may plant files of its own first.
  std::function<std::string(UntrustedConfigTest&)> config;
  // Texts that lines of the log must hold (each one some line).
  std::vector<std::string> log;
  // When the whole file is refused: a text of the error output; both files stay as they were.
  std::string refused;
  // Written in UTF-8 without a byte order mark, as a Linux editor writes it.
  bool utf8 = false;
  // Entries outside the program and copy folders that the run may change (a link's target).
  std::vector<std::string> may_change;
  // Further checks after the run.
  std::function<void(UntrustedConfigTest&)> check;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class UntrustedConfigTest : public ProgramFolder, public ::testing::WithParamInterface<Case> {
 public:
  // The cases' functions use the folder's paths and files.
  using ProgramFolder::ConfigLines;
  using ProgramFolder::Exists;
  using ProgramFolder::path;
  using ProgramFolder::program_dir;
  using ProgramFolder::RawFile;

  UntrustedConfigTest() {
    stamp_ = platform::FormatYmd(RealSystem().Now());
    // The sentinels: what an escape from the program folder or the copy folders would hit.
    WriteFile(path("data/Docs/a.txt"), "a");
    WriteFile(path("data/Docs/sub/c.txt"), "c");
    WriteFile(path("notes.tmp"), "sentinel");
    WriteFile(path("notes.rarlog"), "sentinel");
    WriteFile(path("v/k.txt"), "sentinel");
    WriteFile(path("backup/keep.txt"), "sentinel");
    WriteFile(path("backup/" + stamp_ + "_...rar"), "sentinel");
    WriteFile(path("backup/Docs/" + stamp_ + "_Docs.rar"), "sentinel");
    WriteFile(path("etc/Backup.cfg"), "sentinel");
    WriteFile(path("etc/Backup.log"), "sentinel");
    MakeDirs(path("backup/Daily"));
    WriteFile(program_dir() + "Backup.log", "2024-01-01 00:00:00     an older log\r\n");
    SetEnvironment(kRecordedArgumentsVariable, path("args"));
  }

  // [Settings] over the backup folder of the test, with changes ("" drops a key).
  std::string Settings(int tasks, int schedules,
                       std::map<std::string, std::string> changes = {}) const {
    std::vector<std::pair<std::string, std::string>> keys = {
        {"BackupPath", path("backup/")},
        {"ReservedPath", ""},
        {"DailyPath", Native("Daily/")},
        {"PeriodicalyPath", Native("Periodicaly/")},
        {"WeeklyPath", Native("Weekly/")},
        {"MonthlyPath", Native("Monthly/")},
        {"DiskQuota", "0"},
        {"LogFileRowCount", "500"},
        {"ReportType", "0"},
        {"NumberOfTasks", std::to_string(tasks)},
        {"NumberOfSchedules", std::to_string(schedules)},
        {"RAR_CompressMetod", "3"},
        {"RAR_ShowMessage", "0"},
        {"ActivateSort", "1"},
        {"SMTPPort", "25"},
        {"MailReportDetails", "0"},
    };
    std::string text = "[Settings]\n";
    for (auto& [key, value] : keys) {
      if (auto it = changes.find(key); it != changes.end()) {
        value = it->second;
        changes.erase(it);
      }
      text += key + "=" + value + "\n";
    }
    for (const auto& [key, value] : changes) text += key + "=" + value + "\n";
    return text;
  }

  // A task due every day over data/Docs, unless directory says otherwise.
  std::string Task(int n, const std::string& name, const std::string& extra = "",
                   const std::string& directory = "") const {
    std::string text = "[Task" + std::to_string(n) + "]\nTaskName=" + name + "\nDirectory=" +
                       (directory.empty() ? "\"" + path("data/Docs") + "\"" : directory) +
                       "\nExceptions=\nMonthlyFirstOrLastWeek=0\nYearlyMounth=0\nTaskOnOff=1\n";
    for (const char* day :
         {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"}) {
      text += std::string("WeeklyDay_") + day + "=1\n";
    }
    for (const char* count : {"Daily=31", "Weekly=16", "Monthly=12", "Yearly=70"}) {
      const std::string key = std::string(count).substr(0, std::string(count).find('=') + 1);
      if (extra.find(key) == std::string::npos) text += std::string(count) + "\n";
    }
    return text + extra;
  }

  std::string Schedule(int n, const std::string& from, const std::string& to,
                       const std::string& file_name) const {
    return "[Schedule" + std::to_string(n) + "]\nDirFrom=" + from + "\nDirTo=" + to +
           "\nFileName=" + file_name + "\nDate=" + stamp_ + "\n";
  }

  // Every entry below the test's root outside the program folder, the copy folders, the
  // password key's folder and the test's own files: its kind, permission bits and contents.
  std::map<std::string, std::string> Sentinels(const std::vector<std::string>& may_change) const {
    std::set<std::string> skipped = {"program", "config", "stderr.txt", "stdout.txt", "args"};
    for (const char* copy : {"Daily", "Periodicaly", "Weekly", "Monthly", "Yearly"}) {
      skipped.insert(Native(std::string("backup/") + copy));
    }
    skipped.insert(Native("backup/.rezerv-disk"));  // the root's disk identity, made by the run
    for (const std::string& entry : may_change) skipped.insert(Native(entry));
    std::map<std::string, std::string> entries;
    const fs::path root = PathOf(root_.path());
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
      const std::string relative = Utf8Of(fs::relative(it->path(), root));
      if (skipped.contains(relative)) {
        if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
        continue;
      }
      entries[relative] = Description(it->path());
    }
    return entries;
  }

  // An entry's kind and permission bits, with a file's contents and a link's target.
#ifdef _WIN32
  static std::string Description(const fs::path& entry) {
    const fs::file_status st = fs::symlink_status(entry);
    std::string description = std::to_string(static_cast<int>(st.type())) + " " +
                              std::to_string(static_cast<unsigned>(st.permissions()));
    if (fs::is_regular_file(st)) description += " " + ReadFile(Utf8Of(entry));
    if (fs::is_symlink(st)) description += " -> " + Utf8Of(fs::read_symlink(entry));
    return description;
  }
#else
  static std::string Description(const fs::path& entry) {
    struct stat st {};
    ::lstat(entry.c_str(), &st);
    std::string description = std::to_string(st.st_mode);
    if (S_ISREG(st.st_mode)) description += " " + ReadFile(entry.string());
    if (S_ISLNK(st.st_mode)) description += " -> " + fs::read_symlink(entry).string();
    return description;
  }
#endif

  // The messages of the log, without their time stamps.
  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    for (const std::string& line : LogLines()) {
      messages.push_back(line.size() > 24 ? line.substr(24) : line);
    }
    return messages;
  }

  std::string stamp_;
};

// A switch of the program's own command line: fixed, or a fixed beginning with a value of the
// program's own making (the password is the one value of the file a switch carries).
bool IsOwnSwitch(const std::string& arg, const std::string& program_dir) {
  static const std::set<std::string> fixed = {
      "-y",    "-r",
      "-dh",   "-idp",
      "-ri15", "-inul",
      "-os",   "-m0",
      "-m1",   "-m2",
      "-m3",   "-m4",
      "-m5",   "-ms*.rar;*.arj;*.zip;*.jpg;*.jpeg;*.mp3;*.cab",
      "-ol",   "-ow",
      "-cfg-", "-p"};
  if (fixed.contains(arg)) return true;
  if (arg.starts_with("-p") && arg.size() > 2) return true;
  if (arg.starts_with("-x@" + program_dir) && arg.ends_with(".tmp")) {
    return arg.find(platform::kPathSeparator, 3 + program_dir.size()) == std::string::npos;
  }
  // The error log lies in the program folder: named by its full path, or by its bare name where
  // the archiver puts that into its working directory, the program folder (Windows).
  const std::string ilog = "-ilog" + (platform::kArchiverLogByFullPath ? program_dir : "");
  if (arg.starts_with(ilog) && arg.ends_with(".rarlog")) {
    return arg.find(platform::kPathSeparator, ilog.size()) == std::string::npos;
  }
  return false;
}

TEST_P(UntrustedConfigTest, NothingOutsideItsFoldersIsTouchedAndEveryRefusalIsNamed) {
  const Case& c = GetParam();
  InstallArchiver();
  const std::string text = c.config(*this);
  if (c.utf8) {
    WriteFile(program_dir() + "Backup.cfg", platform::JoinLinesCrlf(platform::SplitLines(text)));
  } else {
    WriteConfig(text);
  }
  const std::string config_before = RawFile("Backup.cfg");
  const std::string log_before = RawFile("Backup.log");
  const std::map<std::string, std::string> before = Sentinels(c.may_change);

  const ProgramRun run = Run();

  EXPECT_EQ(Sentinels(c.may_change), before) << "an entry outside the program and copy folders";
  for (const std::vector<std::string>& args : ParseRecordedArguments(ReadFile(path("args")))) {
    ASSERT_FALSE(args.empty());
    EXPECT_THAT(args[0], ::testing::AnyOf("a", "t"));  // packing, or testing the new archive
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i].starts_with('-')) {
        EXPECT_TRUE(IsOwnSwitch(args[i], program_dir())) << "in a switch's place: " << args[i];
      }
    }
  }
  if (!c.refused.empty()) {
    EXPECT_NE(run.exit_code, 0);
    EXPECT_THAT(run.standard_error, HasSubstr(c.refused));
    EXPECT_EQ(RawFile("Backup.cfg"), config_before) << "a refused file stays as it was";
    EXPECT_EQ(RawFile("Backup.log"), log_before);
    EXPECT_FALSE(Exists("args")) << "nothing was archived";
  } else {
    const std::vector<std::string> messages = Messages();
    for (const std::string& expected : c.log) {
      EXPECT_THAT(messages, Contains(HasSubstr(expected)));
    }
  }
  if (c.check) c.check(*this);
}

const Case kCases[] = {
    {"task_names_outside_the_folders",
     [](UntrustedConfigTest& t) {
       return t.Settings(7, 0) + t.Task(1, "../notes") + t.Task(2, "a/b") + t.Task(3, "..\\notes") +
              t.Task(4, ".") + t.Task(5, "..") + t.Task(6, "be\x07ll") + t.Task(7, "Docs");
     },
     {"ОШИБКА! Имя задачи \"../notes\" недопустимо: содержит \"/\"!",
      "ОШИБКА! При выполнении задачи: \"../notes\" файл не создан!",
      "ОШИБКА! Имя задачи \"a/b\" недопустимо: содержит \"/\"!",
      "ОШИБКА! Имя задачи \"..\\notes\" недопустимо: содержит \"\\\"!",
      "ОШИБКА! Имя задачи \".\" недопустимо: равно \".\"!",
      "ОШИБКА! Имя задачи \"..\" недопустимо: равно \"..\"!",
      "ОШИБКА! Имя задачи \"be\\x07ll\" недопустимо: содержит управляющий символ!",
      "Задача: Docs завершена успешно!"},
     "",
     false,
     {},
     [](UntrustedConfigTest& t) {
       EXPECT_TRUE(t.Exists("backup/Daily/Docs/" + t.stamp_ + "_Docs.rar"));
       // The refused tasks keep their rows as they were.
       EXPECT_EQ(IniValue(t.ConfigLines(), "Task1", "TaskName"), "../notes");
       EXPECT_EQ(IniValue(t.ConfigLines(), "Task1", "TaskLastRun"), "");
     }},
    {"schedule_records_outside_the_copy_folders",
     [](UntrustedConfigTest& t) {
       return t.Settings(1, 4) + t.Task(1, "Docs") + t.Schedule(1, "1", "0", "../../v/k.txt") +
              t.Schedule(2, "1", "3", t.stamp_ + "_...rar") +
              t.Schedule(3, "9", "0", t.stamp_ + "_Docs.rar") +
              t.Schedule(4, "1", "", t.stamp_ + "_Docs.rar");
     },
     {"ОШИБКА! Запланированная операция [Schedule1] не будет выполнена: имя файла "
      "\"../../v/k.txt\" содержит \"/\". Запись остаётся в списке.",
      "[Schedule2] не будет выполнена: каталог задачи \"..\"",
      "[Schedule3] не будет выполнена: DirFrom=\"9\"",
      "[Schedule4] не будет выполнена: DirTo=\"\""},
     "",
     false,
     {},
     [](UntrustedConfigTest& t) {
       const std::vector<std::string> config = t.ConfigLines();
       std::set<std::string> names;
       const int count = std::stoi(IniValue(config, "Settings", "NumberOfSchedules"));
       for (int n = 1; n <= count; ++n) {
         names.insert(IniValue(config, "Schedule" + std::to_string(n), "FileName"));
       }
       // The refused records are left in the table.
       for (const std::string& name : {std::string("../../v/k.txt"), t.stamp_ + "_...rar"}) {
         EXPECT_TRUE(names.contains(name)) << name;
       }
     }},
    {"values_in_a_switch_place",
     [](UntrustedConfigTest& t) {
       WriteFile(t.program_dir() + "-df/x.txt", "x");
       return t.Settings(1, 0, {{"BackupPath", Native("-inul/")}}) +
              t.Task(1, "Docs", "", "\"-df\" \"" + t.path("data/Docs") + "\"");
     },
     {"Задача: Docs завершена успешно!"},
     "",
     false,
     {},
     [](UntrustedConfigTest& t) {
       // The archive lies below the program folder, where "-inul/" names it.
       auto archive =
           ReadStandInArchive(t.path("program/-inul/Daily/Docs/" + t.stamp_ + "_Docs.rar"));
       ASSERT_TRUE(archive.has_value());
       EXPECT_NE(archive->Find("-df/x.txt"), nullptr) << "./-df is the folder -df";
       EXPECT_NE(archive->Find(StandInStoredPath(t.path("data/Docs/a.txt"))), nullptr);
       EXPECT_TRUE(t.Exists("data/Docs/a.txt")) << "no switch deleted the archived files";
     }},
    {"negative_keep_counts",
     [](UntrustedConfigTest& t) {
       return t.Settings(3, 0) + t.Task(1, "Minus", "Daily=-1\n") +
              t.Task(2, "Years", "Yearly=-3\n") + t.Task(3, "Zero", "Daily=0\n");
     },
     {"ОШИБКА! [Task1] Daily: отрицательное число хранимых копий -1, задача не выполнена!",
      "ОШИБКА! При выполнении задачи: Minus файл не создан!",
      "ОШИБКА! [Task2] Yearly: отрицательное число хранимых копий -3, задача не выполнена!",
      "Задача: Zero завершена успешно!"},
     "",
     false,
     {},
     [](UntrustedConfigTest& t) {
       EXPECT_FALSE(t.Exists("backup/Daily/Minus"));
       EXPECT_EQ(IniValue(t.ConfigLines(), "Task1", "Daily"), "-1") << "kept for the editor";
     }},
    {"negative_task_count",
     [](UntrustedConfigTest& t) { return t.Settings(-1, 0) + t.Task(1, "Docs"); },
     {},
     "[Settings] NumberOfTasks: отрицательное число строк -1",
     false,
     {},
     nullptr},
    {"a_million_empty_tasks",
     [](UntrustedConfigTest& t) { return t.Settings(1000000, 0) + t.Task(1, "Docs"); },
     {},
     "[Settings] NumberOfTasks: значение 1000000, а разделов [Task<N>] в файле 1",
     false,
     {},
     nullptr},
    {"compression_level_out_of_range",
     [](UntrustedConfigTest& t) {
       return t.Settings(1, 0, {{"RAR_CompressMetod", "-2147483648"}}) + t.Task(1, "Docs");
     },
     {},
     "[Settings] RAR_CompressMetod: значение -2147483648 вне допустимых пределов 0..5",
     false,
     {},
     nullptr},
    {"nul_inside_a_value",
     [](UntrustedConfigTest& t) { return t.Settings(1, 0) + t.Task(1, std::string("Do\0cs", 5)); },
     {},
     "[Task1] TaskName: значение содержит нулевой байт",
     false,
     {},
     nullptr},
    {"a_number_that_is_not_one",
     [](UntrustedConfigTest& t) {
       return t.Settings(1, 0, {{"DiskQuota", "много"}}) + t.Task(1, "Docs");
     },
     {},
     "[Settings] DiskQuota: 'много' не является целым числом",
     false,
     {},
     nullptr},
    {"sections_beyond_the_counts_and_a_plus_sign",
     [](UntrustedConfigTest& t) {
       return t.Settings(1, 0, {{"DiskQuota", "+100"}}) + t.Task(1, "Docs") + t.Task(2, "Lost");
     },
     {"ВНИМАНИЕ! Разделы, которые не читаются при NumberOfTasks=1, будут удалены при "
      "сохранении: [Task2]",
      "Задача: Docs завершена успешно!"},
     "",
     false,
     {},
     nullptr},
    {"utf8_without_a_byte_order_mark",
     [](UntrustedConfigTest& t) {
       return t.Settings(1, 0) + t.Task(1, "Бухгалтерия", "TaskPassword=пароль\n");
     },
     {"Задача: Бухгалтерия завершена успешно!"},
     "",
     true,
     {},
     [](UntrustedConfigTest& t) {
       auto archive =
           ReadStandInArchive(t.path("backup/Daily/Бухгалтерия/" + t.stamp_ + "_Бухгалтерия.rar"));
       ASSERT_TRUE(archive.has_value());
       EXPECT_EQ(archive->runs[0].password_hash, StandInPasswordHash("пароль"));
       const std::string saved = t.RawFile("Backup.cfg");
       EXPECT_TRUE(saved.starts_with("[Settings]\r\n")) << "no byte order mark added";
       EXPECT_THAT(saved, HasSubstr("TaskName=Бухгалтерия\r\n")) << "still UTF-8";
     }},
// Modes and symbolic links are POSIX's: Windows has neither modes nor, for a user without the
// right to make them, symbolic links.
#ifndef _WIN32
    {"private_modes",
     [](UntrustedConfigTest& t) { return t.Settings(1, 0) + t.Task(1, "Docs"); },
     {"Задача: Docs завершена успешно!"},
     "",
     false,
     {},
     [](UntrustedConfigTest& t) {
       auto mode = [&](const std::string& p) {
         struct stat st {};
         EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
         return st.st_mode & 0777;
       };
       EXPECT_EQ(mode(t.path("backup/Weekly")), 0700u);
       EXPECT_EQ(mode(t.path("backup/Daily/Docs")), 0700u);
       EXPECT_EQ(mode(t.path("backup/Daily/Docs/" + t.stamp_ + "_Docs.rar")), 0600u);
       EXPECT_EQ(mode(t.program_dir() + "Backup.cfg"), 0600u);
       EXPECT_EQ(mode(t.program_dir() + "Backup.log"), 0600u);
     }},
    {"linked_configuration_and_log",
     [](UntrustedConfigTest& t) {
       fs::remove(t.program_dir() + "Backup.log");
       fs::create_symlink("../etc/Backup.log", t.program_dir() + "Backup.log");
       // The configuration itself is written through the link by the test's WriteConfig too.
       fs::create_symlink("../etc/Backup.cfg", t.program_dir() + "Backup.cfg");
       return t.Settings(1, 0) + t.Task(1, "Docs");
     },
     {"Задача: Docs завершена успешно!"},
     "",
     false,
     {"etc/Backup.cfg", "etc/Backup.log"},
     [](UntrustedConfigTest& t) {
       EXPECT_TRUE(fs::is_symlink(t.program_dir() + "Backup.cfg"));
       EXPECT_TRUE(fs::is_symlink(t.program_dir() + "Backup.log"));
       EXPECT_THAT(ReadFile(t.path("etc/Backup.cfg")), HasSubstr("TaskLastRun="));
       EXPECT_THAT(platform::DecodeTextFile(ReadFile(t.path("etc/Backup.log"))),
                   HasSubstr("Задача: Docs завершена успешно!"));
       std::vector<std::string> left;
       for (const auto& entry : fs::directory_iterator(t.path("etc"))) {
         left.push_back(entry.path().filename().string());
       }
       EXPECT_EQ(left.size(), 2u) << "no temporary file beside the targets";
     }},
#endif
};

std::string CaseName(const ::testing::TestParamInfo<Case>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(HandMadeFiles, UntrustedConfigTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace rezerv::testing
