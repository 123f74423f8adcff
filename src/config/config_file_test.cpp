/*
 * Drives ReadConfiguration, SaveConfiguration and the setting-text functions, for the most part
 * against real files in a temporary folder. The usual path builds a file text with Settings and
 * Task, writes it to disk, loads it into a new ProgramState and compares the tables, settings,
 * start-up messages or error texts with a list of cases. Tests of saving go on from a loaded or
 * hand-filled state to the bytes on disk, and several load those bytes once more. One fixture
 * object holds the folder and the system of one test, so files, password keys and read counts do
 * not carry over to the next.
 */
#include "config/config_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>

#include "config/password_vault.h"
#include "platform/error.h"
#include "platform/text_codec.h"
#include "support/config_layout.h"
#include "support/native_path.h"
#include "support/task_builder.h"
#include "support/test_system.h"

namespace rezerv {
namespace {

using testing::Native;
using testing::TempDir;

// The real system with an environment of the test's own, counting the files it reads.
class ConfigSystem : public testing::TestSystem {
 public:
  // Keyed by the path exactly as the caller spells it, so a lookup must use the same spelling, as
  // Path() does.
  std::map<std::string, int> reads;

  // Counts the attempt before passing it on, so a read of a file that does not exist is counted
  // too.
  std::optional<std::string> ReadFile(const std::string& path) override {
    ++reads[path];
    return TestSystem::ReadFile(path);
  }
};

// Marks a key for removal, because an empty value already has a meaning of its own: the key stays,
// written as "Key=". The blank after \x7f also ends the hex escape; a "d" directly behind it would
// be read as a further hex digit.
constexpr const char* kDrop = "\x7f drop";

// A complete [Settings] section; changes replace values (kDrop removes the key), unknown keys of
// changes are appended.
std::string Settings(std::map<std::string, std::string> changes = {}) {
  // YearlyPath, VerifyArchives, StoredTypes and the SMTPSecurity group are not in this list, so an
  // unchanged section stands for a file written before those keys existed. A test that needs one
  // of them passes it in changes.
  const std::pair<const char*, const char*> base[] = {
      {"BackupPath", "/srv/backup/"},
      {"ReservedPath", "/mnt/reserve/"},
      {"DailyPath", "Daily/"},
      {"PeriodicalyPath", "Periodicaly/"},
      {"WeeklyPath", "Weekly/"},
      {"MonthlyPath", "Monthly/"},
      {"DiskQuota", "100"},
      {"LogFileRowCount", "500"},
      {"ReportType", "0"},
      {"NumberOfTasks", "0"},
      {"NumberOfSchedules", "0"},
      {"RAR_CompressMetod", "5"},
      {"RAR_ShowMessage", "1"},
      {"RAR_UseNTFSstream", "0"},
      {"ActivateSort", "0"},
      {"ShowFreeSpaceOnStartup", "0"},
      {"ShowArchErrorOnLog", "1"},
      {"SMTPServer", "mail.example.org"},
      {"SMTPPort", "2525"},
      {"MailTo", "a@example.org;b@example.org"},
      {"MailFrom", "rezerv@example.org"},
      {"MailPager", "pager@example.org"},
      {"MailReportDetails", "1"},
  };
  std::string text = "[Settings]\r\n";
  for (const auto& [key, value] : base) {
    // The lookup is case-sensitive, unlike the reader. A test that wants "MAILTO" in place of
    // "MailTo" therefore has to drop the one and add the other.
    auto it = changes.find(key);
    if (it == changes.end()) {
      text += std::string(key) + "=" + value + "\r\n";
      continue;
    }
    if (it->second != kDrop) text += std::string(key) + "=" + it->second + "\r\n";
    // What is left in the map after the loop is exactly the set of keys that base does not have.
    // The map is a by-value parameter, so erasing does not touch the caller's.
    changes.erase(it);
  }
  // These keys come in the byte order of the map, behind the base keys and still inside
  // [Settings], since no other section has been opened yet.
  for (const auto& [key, value] : changes) text += key + "=" + value + "\r\n";
  return text;
}

// Task(1, "A") gives [Task1] with TaskName=A, Directory="/data/A" and TaskOnOff=1. The extra text
// is put behind these lines as it is, so it must be whole lines that end in CR LF.
std::string Task(int n, const std::string& name, const std::string& extra = "") {
  return "[Task" + std::to_string(n) + "]\r\nTaskName=" + name + "\r\nDirectory=\"/data/" + name +
         "\"\r\nTaskOnOff=1\r\n" + extra;
}

// Bundles the settings into a tuple of references, so that two records compare in one expression;
// the record must outlive the tuple. A field that is not listed here is not compared, so a new
// setting has to be added for these tests to notice it.
auto Fields(const ProgramSettings& s) {
  return std::tie(s.BackupPath, s.ReservedPath, s.DailyPath, s.PeriodicalyPath, s.WeeklyPath,
                  s.MonthlyPath, s.YearlyPath, s.DiskQuota, s.NumberOfTasks, s.ReportType,
                  s.LogFileRowCount, s.NumberOfSchedules, s.RAR_CompressMetod, s.RAR_ShowMessage,
                  s.RAR_UseNTFSstream, s.ActivateSort, s.ShowFreeSpaceOnStartup,
                  s.ShowArchErrorOnLog, s.SMTPServer, s.SMTPPort, s.MailTo, s.MailFrom, s.MailPager,
                  s.MailReportDetails, s.SMTPSecurity, s.SMTPUser, s.SMTPPassword, s.SMTPCAFile,
                  s.ReportURL, s.VerifyArchives, s.StoredTypes);
}

// The stored file types of every file written before they became a setting, as the archiver has
// always received them.
constexpr const char* kOldStoredTypes = "*.rar;*.arj;*.zip;*.jpg;*.jpeg;*.mp3;*.cab";

// Copies the cells out row by row, so that a comparison covers the number of rows, the number of
// columns and the text of each cell, and a failure prints them.
std::vector<std::vector<std::string>> Rows(const StringTable& table) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < table.RowCount(); ++r) rows.push_back(table.Row(r));
  return rows;
}

// Gives a test its own folder, configuration path and system, with helpers to write, load and read
// back the file.
class ConfigFileTest : public ::testing::Test {
 protected:
  // Password keys are made below dir_/xdg. Without this variable, sealing a password in a test
  // would not be confined to the temporary folder.
  ConfigFileTest() { system_.SetVariable(testing::kConfigFolderVariable, dir_ / "xdg"); }

  // NewState sets ProgramDir but leaves ConfigFileName alone, so the name here has to be the one
  // the context starts with.
  std::string Path() const { return dir_ / "Backup.cfg"; }
  // The file as the program keeps it on disk: Windows-1251.
  void WriteConfig(const std::string& utf8) const {
    // The result of the encoding is dereferenced unchecked: the text must have a Windows-1251
    // form. Tests with other characters or with raw bytes write the file themselves.
    testing::WriteFile(Path(), *platform::EncodeWindows1251(utf8));
  }
  std::unique_ptr<ProgramState> NewState() {
    auto state = std::make_unique<ProgramState>(system_);
    state->context.ProgramDir = dir_.path();
    return state;
  }
  // An Error passes through to the caller and the state is lost with it. A test that looks at the
  // state after a refused read, or presets values before reading, uses NewState and
  // ReadConfiguration instead.
  std::unique_ptr<ProgramState> Load() {
    auto state = NewState();
    ReadConfiguration(*state);
    return state;
  }
  // The start-up messages without their time stamps.
  static std::vector<std::string> Messages(const ProgramState& state) {
    std::vector<std::string> texts;
    // The stamp takes 24 characters: 19 for date and time, as in "2024-03-04 09:05:07", and five
    // blanks. A shorter line would make substr throw std::out_of_range.
    for (const std::string& line : state.log.MemoTmp) texts.push_back(line.substr(24));
    return texts;
  }
  // Decoded to UTF-8, so that tests can search with their own literals whichever encoding the save
  // chose. Checks of the byte order mark or of the encoding read the raw bytes instead.
  std::string SavedText() const { return platform::DecodeTextFile(testing::ReadFile(Path())); }

  TempDir dir_;
  ConfigSystem system_;
};

// A missing file is no error: the read returns with one message and a usable state.
TEST_F(ConfigFileTest, MissingFileKeepsDefaults) {
  auto state = Load();
  EXPECT_EQ(Messages(*state),
            std::vector<std::string>{"Ошибка! Конфигурационный файл отсутствует!"});
  // A configuration of the program's own making: today's compressed formats are stored too.
  ProgramSettings made;
  // A default record holds the old list of types, which is what a state saved without reading
  // writes out. Reading a missing file puts the modern list in its place, so the expected record
  // needs it set by hand.
  made.StoredTypes = std::string(kModernStoredTypes);
  EXPECT_TRUE(Fields(state->settings) == Fields(made));
  for (const char* type : {"*.docx", "*.xlsx", "*.pdf", "*.png", "*.7z", "*.mp4", "*.webp"}) {
    EXPECT_THAT(state->settings.StoredTypes, ::testing::HasSubstr(type));
  }
  // The modern list extends the old one at its end, so a type stored before is still stored in a
  // new configuration.
  EXPECT_THAT(state->settings.StoredTypes, ::testing::StartsWith(kOldStoredTypes));
  EXPECT_TRUE(state->TaskGrid.IsEmpty());
  EXPECT_TRUE(state->RenameGrid.IsEmpty());
}

// Which rows and messages come from the two counts, the sections present and ActivateSort. The
// order of the messages is checked too: tasks first, then schedules, then the sections left out.
TEST_F(ConfigFileTest, TaskAndScheduleSectionsAndStartupMessages) {
  const std::string kNoTasks = "Задачи не описаны!";
  const std::string kNoSchedules = "Запланированные события отсутствуют!";
  // The warning that names the sections the next save drops.
  auto left_out = [](const std::string& count, const std::string& names) {
    return "ВНИМАНИЕ! Разделы, которые не читаются при " + count +
           ", будут удалены при сохранении: " + names;
  };
  const std::string schedule =
      "[Schedule1]\r\nDirFrom=1\r\nDirTo=0\r\nFileName=f.rar\r\nDate=20240101\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> messages;
    // One entry for each row expected, so {""} stands for a table with a single blank row, not for
    // an empty table.
    std::vector<std::string> task_names;
    int schedule_rows;
  };
  // Tasks are read when [Task1] holds a key and the count is above 0; a gap at [Task1] gives one
  // blank row even if [Task2] exists. [Schedule1] is read even with a count of 0, so that case has
  // no left-out warning. The message about missing schedules needs ActivateSort=1. Section names
  // match without regard to case or inner blanks, but the number must be spelled plainly: [Task01]
  // is another section. Of two sections with one name the first is read and the second is reported
  // as left out.
  const Case cases[] = {
      {"settings only, rotation on",
       Settings({{"ActivateSort", "1"}}),
       {kNoTasks, kNoSchedules},
       {""},
       1},
      {"settings only, rotation off", Settings(), {kNoTasks}, {""}, 1},
      {"[Task1] with NumberOfTasks=0",
       Settings() + Task(1, "A"),
       {left_out("NumberOfTasks=0", "[Task1]")},
       {""},
       1},
      {"no [Task1], NumberOfTasks=2",
       Settings({{"NumberOfTasks", "2"}}) + Task(2, "B"),
       {kNoTasks, left_out("NumberOfTasks=2", "[Task2]")},
       {""},
       1},
      {"[Task1] holding no key",
       Settings({{"NumberOfTasks", "1"}}) + "[Task1]\r\n",
       {kNoTasks},
       {""},
       1},
      {"[Task01] is not [Task1]",
       Settings({{"NumberOfTasks", "1"}}) + "[Task01]\r\nTaskName=Z\r\n",
       {kNoTasks, left_out("NumberOfTasks=1", "[Task01]")},
       {""},
       1},
      {"two tasks, the first [Task2] counts, [TASK3] beyond the count",
       Settings({{"NumberOfTasks", "2"}}) + Task(1, "A") + Task(2, "B") + Task(2, "C") +
           "[ TASK3 ]\r\nTaskName=D\r\n",
       {left_out("NumberOfTasks=2", "[Task2], [TASK3]")},
       {"A", "B"},
       1},
      {"[Schedule1] with NumberOfSchedules=0",
       Settings({{"ActivateSort", "1"}}) + schedule,
       {kNoTasks},
       {""},
       1},
      {"no [Settings]", Task(1, "A") + schedule, {left_out("NumberOfTasks=0", "[Task1]")}, {""}, 1},
      {"schedules beyond the count",
       Settings({{"NumberOfSchedules", "1"}, {"ActivateSort", "1"}}) + schedule +
           "[Schedule2]\r\nDirFrom=1\r\n[Schedule3]\r\nDirFrom=1\r\n",
       {kNoTasks, left_out("NumberOfSchedules=1", "[Schedule2], [Schedule3]")},
       {""},
       1},
  };
  for (const Case& c : cases) {
    // Replaces the file of the case before, and Load starts from a new state, so the cases do not
    // depend on their order.
    WriteConfig(c.text);
    auto state = Load();
    EXPECT_EQ(Messages(*state), c.messages) << c.name;
    // Collecting the names first lets one comparison check both the row count and the contents.
    std::vector<std::string> names;
    for (int r = 0; r < state->TaskGrid.RowCount(); ++r)
      names.push_back(state->TaskGrid.Cell(kTaskName, r));
    EXPECT_EQ(names, c.task_names) << c.name;
    EXPECT_EQ(state->RenameGrid.RowCount(), c.schedule_rows) << c.name;
  }
  // The schedule of a file with [Schedule1] is read even when the count says 0.
  WriteConfig(Settings() + schedule);
  EXPECT_EQ(Load()->RenameGrid.Record(0), (ScheduleRecord{"1", "0", "f.rar", "20240101"}));
}

// One file carries many spellings at once. Strict flags are off unless the value is "1"; lenient
// flags keep their default when the value is missing or empty.
TEST_F(ConfigFileTest, SettingsForms) {
  // The numbers show that outer blanks and a plus sign are accepted: " +26" is read as 26, and
  // "+4294967295" is the largest unsigned 32-bit value. LogFileRowCount is signed and takes -7.
  WriteConfig(Settings({{"BackupPath", kDrop},
                        {"MAILTO", "upper@example.org"},
                        {"MailTo", kDrop},
                        {"RAR_ShowMessage", kDrop},
                        {"RAR_UseNTFSstream", " 1 "},
                        {"ActivateSort", "yes"},
                        {"ShowArchErrorOnLog", kDrop},
                        {"ShowFreeSpaceOnStartup", "1"},
                        {"DiskQuota", "+4294967295"},
                        {"LogFileRowCount", "-7"},
                        {"SMTPPort", " +26"}}));  // no VerifyArchives
  // A copy is needed here: the state returned by Load is destroyed at the end of this statement,
  // and a reference into it would dangle.
  const ProgramSettings s = Load()->settings;
  EXPECT_EQ(s.BackupPath, "") << "a missing text is empty, not its default";
  EXPECT_EQ(s.MailTo, "upper@example.org") << "keys match without regard to case";
  EXPECT_EQ(s.YearlyPath, ProgramSettings{}.YearlyPath) << "a missing YearlyPath keeps its default";
  EXPECT_FALSE(s.RAR_ShowMessage) << "a missing strict flag is off";
  EXPECT_TRUE(s.RAR_UseNTFSstream);
  EXPECT_FALSE(s.ActivateSort);
  EXPECT_TRUE(s.ShowArchErrorOnLog) << "a missing lenient flag keeps its default";
  EXPECT_TRUE(s.ShowFreeSpaceOnStartup);
  EXPECT_TRUE(s.VerifyArchives) << "a file written before the setting has its archives tested";
  EXPECT_EQ(s.DiskQuota, 4294967295u);
  EXPECT_EQ(s.LogFileRowCount, -7);
  EXPECT_EQ(s.SMTPPort, 26);

  struct Lenient {
    const char* value;
    bool expected;
  };
  // The default is on, so an empty value gives on. A pair of quotes is stripped and then counts as
  // empty too, while "yes" is a value other than "1" and turns the flag off.
  for (const Lenient& c : {Lenient{"", true}, Lenient{"1", true}, Lenient{"0", false},
                           Lenient{"yes", false}, Lenient{"\"\"", true}}) {
    WriteConfig(Settings({{"ShowArchErrorOnLog", c.value}, {"YearlyPath", "Годовые/"}}));
    auto state = Load();
    EXPECT_EQ(state->settings.ShowArchErrorOnLog, c.expected) << "'" << c.value << "'";
    EXPECT_EQ(state->settings.YearlyPath, "Годовые/");
  }
}

// A file without the key keeps the list it was always packed with, whoever wrote it; a list set
// by hand is used as written, and one that the archiver would not take as masks is refused with
// a warning for the old list.
TEST_F(ConfigFileTest, StoredTypesOfAFileAreItsOwnOrTheOldList) {
  const std::string refused = "ВНИМАНИЕ! Неверное значение StoredTypes=";
  struct Case {
    const char* name;
    std::string file;
    std::string expected;
    // One case holds the whole text with the reason and the list used instead; the others compare
    // just the common beginning, so the wording of their reasons can change freely.
    std::string message;  // the start of the warning, or empty for none
  };
  // The check goes mask by mask: "*.rar;-df" is refused although its first mask is good, and a
  // trailing ";" is refused because it leaves an empty mask at the end. The accepted case shows
  // what a list may hold: "*", "?", dots, digits, Latin letters and an underscore, with or without
  // an extension. Its lower-case key also matches.
  const Case cases[] = {
      {"no key", Settings(), kOldStoredTypes, ""},
      {"no [Settings] at all", "[Other]\r\nKey=1\r\n", kOldStoredTypes, ""},
      {"an empty value", Settings({{"StoredTypes", ""}}), kOldStoredTypes, ""},
      {"set by hand", Settings({{"storedtypes", "*.docx;*.7z;vhd;img?.b_k"}}),
       "*.docx;*.7z;vhd;img?.b_k", ""},
      {"a switch", Settings({{"StoredTypes", "-inul"}}), kOldStoredTypes,
       refused +
           "-inul: не может содержать \"-\" и \"@\": архиватор прочтет их как ключ или "
           "файл списка! Используется " +
           kOldStoredTypes},
      {"a dash inside", Settings({{"StoredTypes", "*.rar;-df"}}), kOldStoredTypes, refused},
      {"a list file", Settings({{"StoredTypes", "@/etc/masks"}}), kOldStoredTypes, refused},
      {"a blank between masks", Settings({{"StoredTypes", "*.rar *.zip"}}), kOldStoredTypes,
       refused},
      {"a quote", Settings({{"StoredTypes", "*.rar\"x"}}), kOldStoredTypes, refused},
      {"a path", Settings({{"StoredTypes", "/srv/*.rar"}}), kOldStoredTypes, refused},
      {"an empty mask", Settings({{"StoredTypes", "*.rar;;*.zip"}}), kOldStoredTypes, refused},
      {"a trailing separator", Settings({{"StoredTypes", "*.rar;"}}), kOldStoredTypes, refused},
      {"a Cyrillic letter", Settings({{"StoredTypes", "*.док"}}), kOldStoredTypes, refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfig(c.file);
    auto state = Load();
    EXPECT_EQ(state->settings.StoredTypes, c.expected);
    std::vector<std::string> messages = Messages(*state);
    // None of these files has a task, so that message comes with each load and is taken out before
    // the count.
    std::erase(messages, "Задачи не описаны!");
    if (c.message.empty()) {
      EXPECT_THAT(messages, ::testing::IsEmpty());
    } else {
      // Has to stop the test on failure, since the next line reads messages[0].
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_THAT(messages[0], ::testing::StartsWith(c.message));
    }
  }
}

// The error names the section and the key, and the settings stay at their defaults.
TEST_F(ConfigFileTest, AWholeNumberThatIsNotANumberThrowsAndChangesNothing) {
  struct Case {
    const char* key;
    const char* value;
    const char* message;
  };
  // The limits depend on the type of the setting. DiskQuota is unsigned: 4294967295 is its last
  // value, 4294967296 is refused, and -1 is refused instead of wrapping round. ReportType is
  // signed, so 2147483648 is one too many. For RAR_CompressMetod the text is converted first and
  // the range tested after: "3a" fails as a number, while "-2147483648" converts and then fails
  // the range 0..5. A missing key is reported as the empty text ''.
  const Case cases[] = {
      {"DiskQuota", "много", "[Settings] DiskQuota: 'много' не является целым числом"},
      {"DiskQuota", "-1", "[Settings] DiskQuota: '-1' не является целым числом"},
      {"DiskQuota", "4294967296", "[Settings] DiskQuota: '4294967296' не является целым числом"},
      {"LogFileRowCount", kDrop, "[Settings] LogFileRowCount: '' не является целым числом"},
      {"NumberOfTasks", "1.5", "[Settings] NumberOfTasks: '1.5' не является целым числом"},
      {"SMTPPort", "", "[Settings] SMTPPort: '' не является целым числом"},
      {"MailReportDetails", "0x1", "[Settings] MailReportDetails: '0x1' не является целым числом"},
      {"ReportType", "2147483648", "[Settings] ReportType: '2147483648' не является целым числом"},
      // The archiver knows the compression levels 0 to 5 only.
      {"RAR_CompressMetod", "6",
       "[Settings] RAR_CompressMetod: значение 6 вне допустимых пределов 0..5"},
      {"RAR_CompressMetod", "-1",
       "[Settings] RAR_CompressMetod: значение -1 вне допустимых пределов 0..5"},
      {"RAR_CompressMetod", "-2147483648",
       "[Settings] RAR_CompressMetod: значение -2147483648 вне допустимых пределов 0..5"},
      {"RAR_CompressMetod", "3a", "[Settings] RAR_CompressMetod: '3a' не является целым числом"},
      // The test of each new archive is never turned off by a value that means nothing.
      {"VerifyArchives", "yes", "[Settings] VerifyArchives: значение 'yes' не 0 и не 1"},
      {"VerifyArchives", "2", "[Settings] VerifyArchives: значение '2' не 0 и не 1"},
  };
  for (const Case& c : cases) {
    WriteConfig(Settings({{c.key, c.value}}) + Task(1, "A"));
    // Held outside the try block, because the settings are compared after the exception.
    auto state = NewState();
    try {
      ReadConfiguration(*state);
      // Reached when no exception came. The failure is not fatal, so the remaining cases still
      // run.
      ADD_FAILURE() << c.key << "=" << c.value << " was read";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    // The good values of the same file must not have arrived either. With RAR_CompressMetod=6, for
    // example, BackupPath=/srv/backup/ stands earlier in the file and still has to be at its
    // default, so a reader must convert everything before it takes anything over.
    EXPECT_TRUE(Fields(state->settings) == Fields(ProgramSettings{})) << c.key;
  }
  // VerifyArchives: "0" and "1" are read; empty keeps the test on, as a file without the key.
  for (const auto& [value, expected] :
       {std::pair{"0", false}, std::pair{"1", true}, std::pair{"", true}}) {
    // Unlike the lenient flags, this one does not treat an unknown text as off: "yes" throws in
    // the cases above, and just "0" turns the test off.
    WriteConfig(Settings({{"VerifyArchives", value}}));
    EXPECT_EQ(Load()->settings.VerifyArchives, expected) << "'" << value << "'";
  }
  // The edges of the compression range are read.
  for (const char* level : {"0", "5"}) {
    WriteConfig(Settings({{"RAR_CompressMetod", level}}));
    EXPECT_EQ(Load()->settings.RAR_CompressMetod, std::stoi(level));
  }
}

// Section [Task<N>] goes to row N-1 whatever is missing before it, so "C" from [Task3] lands in
// row 2 and does not move up into the gap.
TEST_F(ConfigFileTest, MoreTasksThanSectionsGivesEmptyRows) {
  WriteConfig(Settings({{"NumberOfTasks", "3"}}) + Task(1, "A") + Task(3, "C"));
  auto state = Load();
  ASSERT_EQ(state->TaskGrid.RowCount(), 3);
  EXPECT_EQ(state->TaskGrid.Cell(kTaskName, 2), "C");
  std::vector<std::string> empty_row(kTaskColumnCount);
  // The blank row is not blank throughout: its Directory holds two quote characters, an empty
  // quoted entry, while the other cells are empty texts.
  empty_row[kDirectory] = "\"\"";
  EXPECT_EQ(state->TaskGrid.Row(1), empty_row);
}

// Counts of rows: a negative one is damage; one that asks for more than 1,000 rows without a
// section is damage too, and the error names the key and both numbers.
TEST_F(ConfigFileTest, ARowCountTheFileCannotHoldIsRefused) {
  const std::string schedule = "[Schedule1]\r\nDirFrom=1\r\n";
  struct Case {
    std::string text;
    const char* message;
  };
  // Two sections with the same name count once: 1002 with [Task1] twice leaves 1001 rows without a
  // section and is refused. The sections need not be consecutive: [Task7] is within 1000000 and is
  // one of the three in the message. A negative count is refused even when the file has no such
  // section, as the -5 case shows.
  const Case cases[] = {
      {Settings({{"NumberOfTasks", "-1"}}) + Task(1, "A"),
       "[Settings] NumberOfTasks: отрицательное число строк -1"},
      {Settings({{"NumberOfSchedules", "-2147483648"}}) + schedule,
       "[Settings] NumberOfSchedules: отрицательное число строк -2147483648"},
      {Settings({{"NumberOfTasks", "-5"}}),
       "[Settings] NumberOfTasks: отрицательное число строк -5"},
      {Settings({{"NumberOfTasks", "1000000"}}) + Task(1, "A") + Task(2, "B") + Task(7, "C"),
       "[Settings] NumberOfTasks: значение 1000000, а разделов [Task<N>] в файле 3; больше 1000 "
       "пустых строк быть не может, файл повреждён"},
      {Settings({{"NumberOfTasks", "1002"}}) + Task(1, "A") + Task(1, "A again"),
       "[Settings] NumberOfTasks: значение 1002, а разделов [Task<N>] в файле 1; больше 1000 "
       "пустых строк быть не может, файл повреждён"},
      {Settings({{"NumberOfSchedules", "2000000000"}}) + schedule,
       "[Settings] NumberOfSchedules: значение 2000000000, а разделов [Schedule<N>] в файле 1; "
       "больше 1000 пустых строк быть не может, файл повреждён"},
  };
  for (const Case& c : cases) {
    WriteConfig(c.text);
    try {
      // The result is dropped, as the exception is what counts here.
      Load();
      ADD_FAILURE() << c.message << ": read";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
  // 1,000 rows without a section are still given, as empty rows.
  WriteConfig(Settings({{"NumberOfTasks", "1001"}}) + Task(1, "A"));
  auto state = Load();
  EXPECT_EQ(state->TaskGrid.RowCount(), 1001);
  EXPECT_EQ(state->TaskGrid.Cell(kTaskName, 1000), "");
  // Without the sections the counts size nothing and are only kept.
  WriteConfig(Settings({{"NumberOfTasks", "2000000000"}, {"NumberOfSchedules", "2000000000"}}));
  EXPECT_EQ(Load()->settings.NumberOfTasks, 2000000000);
}

// A NUL inside a value would cut a name at the system call: the file is refused as damaged.
TEST_F(ConfigFileTest, ANulInsideAValueIsDamage) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    const char* message;  // empty: the file is read
  };
  // The suffix s makes a std::string of the full literal length. Without it the text would end at
  // its first NUL, and the bytes under test would not reach the file.
  const Case cases[] = {
      {Settings({{"NumberOfTasks", "1"}}) + "[task1]\r\nTaskName=../a\0/b\r\n"s,
       "[task1] TaskName: значение содержит нулевой байт, конфигурационный файл повреждён"},
      {Settings({{"BackupPath", "/srv/\0x/"s}}),
       "[Settings] BackupPath: значение содержит нулевой байт, конфигурационный файл повреждён"},
      {Settings() + "[Unknown]\r\nKey=a\0b\r\n"s,
       "[Unknown] Key: значение содержит нулевой байт, конфигурационный файл повреждён"},
      // At the ends of a value a NUL is trimmed like a blank; in a line without a key it holds
      // nothing.
      {Settings({{"MailTo", "a@example.org\0\0"s}}) + "\0\0\0\r\n"s, ""},
  };
  for (const Case& c : cases) {
    // The texts are ASCII and therefore the same bytes in both encodings, so they go to disk
    // directly.
    testing::WriteFile(Path(), c.text);
    // An empty message marks the case that has to load; continue skips the part that expects an
    // exception.
    if (*c.message == '\0') {
      EXPECT_EQ(Load()->settings.MailTo, "a@example.org");
      continue;
    }
    try {
      Load();
      ADD_FAILURE() << c.message << ": read";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// A CR or LF written into a value would come back as lines of their own, keys and sections
// included; a NUL would cut it. Such a value is refused before anything is written. Other
// control characters come back as they were and are written.
TEST_F(ConfigFileTest, AValueThatWouldSplitIsNotWritten) {
  using namespace std::string_literals;
  // The last line is one that a save would not write, so these bytes differ from any saved file
  // and an overwrite cannot pass unnoticed.
  const std::string old_bytes = *platform::EncodeWindows1251(Settings() + "; старый файл\r\n");
  struct Case {
    const char* name;
    // Lambdas without captures convert to this plain function pointer; the state to be damaged
    // comes in as the argument.
    void (*change)(ProgramState&);
    const char* message;
  };
  // The values come from a task, a setting, a schedule record and a folder, so the check has to
  // run over the whole file. Written out, the first would load as a second task named B, and the
  // second would set SMTPServer on a line of its own. In "Daily\0/"s the suffix belongs to the
  // literal and has nothing to do with the parameter s.
  const Case cases[] = {
      {"CR LF in a task name",
       [](ProgramState& s) { s.TaskGrid.SetCell(kTaskName, 0, "A\r\n[Task2]\r\nTaskName=B"); },
       "[Task1] TaskName: значение содержит перевод строки или нулевой байт. Конфигурационный "
       "файл не записан!"},
      {"LF in a setting", [](ProgramState& s) { s.settings.MailTo = "a@b\nSMTPServer=evil"; },
       "[Settings] MailTo: значение содержит перевод строки или нулевой байт. Конфигурационный "
       "файл не записан!"},
      {"CR in a schedule record",
       [](ProgramState& s) {
         // The table is empty before, so this record is the first, which is why the message names
         // [Schedule1].
         s.RenameGrid.Add({"1", "0", "x.rar\r", "20240101"});
       },
       "[Schedule1] FileName: значение содержит перевод строки или нулевой байт. "
       "Конфигурационный файл не записан!"},
      {"NUL in a folder", [](ProgramState& s) { s.settings.DailyPath = "Daily\0/"s; },
       "[Settings] DailyPath: значение содержит перевод строки или нулевой байт. "
       "Конфигурационный файл не записан!"},
  };
  for (const Case& c : cases) {
    testing::WriteFile(Path(), old_bytes);
    auto state = NewState();
    // The row has to exist before change runs, since the first case writes into row 0.
    // NumberOfTasks is set along with it because a save recomputes the count of schedules but not
    // that of tasks.
    state->TaskGrid.AddRow({"Задача", "\"/srv\""});
    state->settings.NumberOfTasks = 1;
    c.change(*state);
    try {
      SaveConfiguration(*state);
      ADD_FAILURE() << c.name << ": written";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.name;
    }
    EXPECT_EQ(testing::ReadFile(Path()), old_bytes) << c.name;
  }

  auto state = NewState();
  // A tab and a 0x01 in the middle of a name break neither a line nor a value, so they must
  // survive a save and a load.
  state->TaskGrid.AddRow({"Таб\tи\x01знак", "\"/srv\""});
  state->settings.NumberOfTasks = 1;
  SaveConfiguration(*state);
  EXPECT_EQ(Load()->TaskGrid.Cell(kTaskName, 0), "Таб\tи\x01знак");
}

// The records come back field by field as the reading rules give them, whatever the section
// looks like; the warning about a section left out follows the records' own messages.
TEST_F(ConfigFileTest, ScheduleRecordsComeBackFieldByField) {
  // Record 1 is taken from the first [Schedule1]; the later one counts as left out and its
  // DirFrom=5 is not merged. [SCHEDULE3] shows names and keys in any case, blanks trimmed, quotes
  // stripped, and the first of two FileName keys winning over second.rar. It has no DirTo, which
  // gives an empty text.
  WriteConfig(Settings({{"NumberOfSchedules", "3"}}) +
              "[Schedule1]\r\nDirFrom=1\r\nDirTo=3\r\nFileName=20240304_Документы.rar\r\n"
              "Date=20240311\r\n"
              "[SCHEDULE3]\r\ndate= 20240701 \r\nfilename=\"20240304_A.rar\"\r\n"
              "FileName=second.rar\r\ndirfrom=2\r\n"
              "[Schedule7]\r\nDirFrom=1\r\n"
              "[Schedule1]\r\nDirFrom=5\r\n");
  auto state = Load();
  const ScheduleTable& table = state->RenameGrid;
  ASSERT_EQ(table.RowCount(), 3);
  EXPECT_EQ(table.Record(0), (ScheduleRecord{"1", "3", "20240304_Документы.rar", "20240311"}));
  // The number 2 has no section, so its record has every field at its default and record 3 keeps
  // its place.
  EXPECT_EQ(table.Record(1), ScheduleRecord{});  // no section of its own
  EXPECT_EQ(table.Record(2), (ScheduleRecord{"2", "", "20240304_A.rar", "20240701"}));
  const std::vector<std::string> messages = Messages(*state);
  // Stops the test before back() is called on an empty vector.
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(),
            "ВНИМАНИЕ! Разделы, которые не читаются при NumberOfSchedules=3, будут удалены при "
            "сохранении: [Schedule7], [Schedule1]");
}

// A record whose file lies outside the copy folders is named at start and kept as it is.
TEST_F(ConfigFileTest, RefusedScheduleRecordsAreNamedAndKept) {
  // Four rows are asked for and [Schedule3] is missing. The expected messages hold nothing for
  // that blank record, nor for the sound [Schedule2].
  WriteConfig(
      Settings({{"NumberOfSchedules", "4"}}) +
      "[Schedule1]\r\nDirFrom=1\r\nDirTo=0\r\nFileName=../../v/k.txt\r\nDate=20240304\r\n"
      "[Schedule2]\r\nDirFrom=1\r\nDirTo=3\r\nFileName=20240304_A.rar\r\nDate=20240311\r\n"
      "[Schedule4]\r\nDirFrom=9\r\nDirTo=0\r\nFileName=20240304_A.rar\r\nDate=20240101\r\n");
  auto state = Load();
  EXPECT_EQ(Messages(*state),
            (std::vector<std::string>{
                "Задачи не описаны!",
                "ОШИБКА! Запланированная операция [Schedule1] не будет выполнена: имя файла "
                "\"../../v/k.txt\" содержит \"/\". Запись остаётся в списке.",
                "ОШИБКА! Запланированная операция [Schedule4] не будет выполнена: DirFrom=\"9\" "
                "не является кодом каталога копий. Запись остаётся в списке."}));
  // A refused record goes through the save like the others. [Schedule4] also keeps its number,
  // because the blank record before it still takes up number 3.
  SaveConfiguration(*state);
  const std::string saved = SavedText();
  EXPECT_NE(saved.find("[Schedule1]\r\nDirFrom=1\r\nDirTo=0\r\nFileName=../../v/k.txt\r\n"
                       "Date=20240304\r\n"),
            std::string::npos);
  EXPECT_NE(saved.find("[Schedule4]\r\nDirFrom=9\r\n"), std::string::npos);
}

// The disk of a record's copy is a key after the four, written only when known: a file without
// it reads and saves as before, and a value that is no identity is named and left out.
TEST_F(ConfigFileTest, TheDiskOfARecordFollowsItsFourKeys) {
  // The accepted form is 16 hex digits, with key and digits in either case. "AB" has the same
  // value but two digits, so it is refused with a warning.
  WriteConfig(Settings({{"NumberOfSchedules", "3"}}) +
              "[Schedule1]\r\nDirFrom=1\r\nDirTo=0\r\nFileName=20240304_A.rar\r\nDate=20240311\r\n"
              "disk=00000000000000AB\r\n"
              "[Schedule2]\r\nDirFrom=1\r\nDirTo=3\r\nFileName=20240304_A.rar\r\nDate=20240311\r\n"
              "[Schedule3]\r\nDirFrom=1\r\nDirTo=4\r\nFileName=20240304_A.rar\r\nDate=20240311\r\n"
              "Disk=AB\r\n");
  auto state = Load();
  // 0 stands for an unknown disk, both for a record without the key and for one whose value was
  // refused.
  EXPECT_EQ(state->RenameGrid.Record(0).Disk, 0xabu);
  EXPECT_EQ(state->RenameGrid.Record(1).Disk, 0u);
  EXPECT_EQ(state->RenameGrid.Record(2).Disk, 0u);
  EXPECT_THAT(Messages(*state),
              ::testing::Contains("ВНИМАНИЕ! [Schedule3] Disk=AB: не метка диска; операция будет "
                                  "выполнена без учета диска."));
  SaveConfiguration(*state);
  const std::string saved = SavedText();
  // The search text runs from [Schedule1] to the header of [Schedule3] without a gap. That proves
  // two things at once: the digits are written in lower case with leading zeros, and [Schedule2]
  // gets no Disk line.
  EXPECT_NE(saved.find("[Schedule1]\r\nDirFrom=1\r\nDirTo=0\r\nFileName=20240304_A.rar\r\n"
                       "Date=20240311\r\nDisk=00000000000000ab\r\n[Schedule2]\r\nDirFrom=1\r\n"
                       "DirTo=3\r\nFileName=20240304_A.rar\r\nDate=20240311\r\n[Schedule3]\r\n"),
            std::string::npos)
      << saved;
  EXPECT_EQ(saved.find("Disk=AB"), std::string::npos);
}

TEST_F(ConfigFileTest, TaskValuesQuotesAndTheLongDirectory) {
  const std::string long_folder(3000, 'd');
  // Outer blanks and then one enclosing pair of quotes come off TaskName. A Directory with two
  // quoted entries keeps its quotes, and the blank at the end of Exceptions is lost.
  WriteConfig(Settings({{"NumberOfTasks", "3"}}) +
              "[task1]\r\ntaskname=  \"В кавычках\"  \r\ndirectory=\"/a\" \"/b c\"\r\n"
              "TASKONOFF=0\r\nExceptions=tmp; bak; \r\n" +
              "[Task2]\r\nTaskName=Один\r\nDirectory=\"/один\"\r\nTaskOnOff=1\r\n" +
              "[Task3]\r\nTaskName=Длинный\r\nDirectory=\"" + long_folder + "\"\r\n");
  auto state = Load();
  EXPECT_EQ(state->TaskGrid.Cell(kTaskName, 0), "В кавычках");
  EXPECT_EQ(state->TaskGrid.Cell(kDirectory, 0), "\"/a\" \"/b c\"");
  EXPECT_EQ(state->TaskGrid.Cell(kTaskOnOFF, 0), "0");
  EXPECT_EQ(state->TaskGrid.Cell(kExceptions, 0), "tmp; bak;");
  EXPECT_EQ(state->TaskGrid.Cell(kDirectory, 1), "\"/один\"");
  EXPECT_EQ(state->TaskGrid.Cell(kTaskOnOFF, 1), "1");
  // The one folder lost its end: what is left names another folder, and is dropped.
  EXPECT_EQ(state->TaskGrid.Cell(kDirectory, 2), "");
  // The opening quote is dropped before the cut, so the remainder named in the message is 2047
  // letters and holds no quote of the file's own.
  EXPECT_THAT(Messages(*state),
              ::testing::Contains("ВНИМАНИЕ! Значение Directory задачи Длинный длиннее 2047 "
                                  "символов и обрезано: неполный последний каталог \"" +
                                  long_folder.substr(0, 2047) + "\" отброшен."));
}

// A Directory value cut at 2047 characters: a last entry that lost its closing quote is
// dropped with a warning and never saved back ("\"/" would be the whole file system); an entry
// that the cut left whole stays, and a value of 2047 characters that was not cut is kept whole.
TEST_F(ConfigFileTest, ALongDirectoryLosesOnlyTheEntryTheCutBroke) {
  // The reader drops the enclosing quotes, then keeps 2047 characters.
  const auto folder = [](size_t length) { return "/" + std::string(length - 1, 'f'); };
  // With the opening quote gone, f1 fills 2043 characters and the quote, blank, quote and slash
  // behind it end at 2047, so the cut falls inside the second entry. f2 and its closing quote make
  // 2046 + 1 = 2047, so the cut falls between entries. f3 and the five characters " "/b behind it
  // make 2042 + 5 = 2047, which leaves nothing to cut.
  const std::string f1 = folder(2043), f2 = folder(2046), f3 = folder(2042);
  struct Case {
    const char* name;
    std::string value;      // as the file holds it
    std::string directory;  // as read
    bool warned;
  };
  // In the second case the value left after the cut already ends in a quote, and the enclosing
  // pair put back round it adds another. The doubled quote at the end is therefore expected; the
  // folder itself is whole and no warning is due.
  const Case cases[] = {
      {"cut after \"/", "\"" + f1 + "\" \"/data/b\" \"/data/c\"", "\"" + f1 + "\"", true},
      {"cut after the quote", "\"" + f2 + "\" \"/c\"", "\"" + f2 + "\"\"", false},
      {"exactly 2047, not cut", "\"" + f3 + "\" \"/b\"", "\"" + f3 + "\" \"/b\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfig(Settings({{"NumberOfTasks", "1"}}) +
                "[Task1]\r\nTaskName=Длинный\r\nDirectory=" + c.value + "\r\nTaskOnOff=1\r\n");
    auto state = Load();
    EXPECT_EQ(state->TaskGrid.Cell(kDirectory, 0), c.directory);
    const std::vector<std::string> messages = Messages(*state);
    const bool warned = std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
      return m.starts_with("ВНИМАНИЕ! Значение Directory задачи Длинный");
    });
    EXPECT_EQ(warned, c.warned);
    SaveConfiguration(*state);
    EXPECT_EQ(SavedText().find("\"/\""), std::string::npos);
  }
}

// Compares a complete saved file byte for byte. A new key, another order or another default has to
// be entered in the expected text as well.
TEST_F(ConfigFileTest, SavedFileHasEveryKeyInOrder) {
  auto state = NewState();
  // A fixed clock makes the stamps of the two log lines at the end predictable.
  system_.SetNow({2024, 3, 4, 9, 5, 7});
  ProgramSettings& s = state->settings;
  s.BackupPath = "/srv/Копии/";
  s.YearlyPath = "Годовые/";
  s.DiskQuota = 4000000000u;
  s.LogFileRowCount = 300;
  s.ReportType = 1;
  s.NumberOfTasks = 1;
  s.NumberOfSchedules = 99;  // recomputed from the table
  s.RAR_CompressMetod = 0;
  s.ActivateSort = true;
  s.ShowArchErrorOnLog = false;
  s.SMTPServer = "smtp.example.org";
  s.MailTo = "a@example.org";
  s.SMTPSecurity = 1;
  s.SMTPUser = "backup@example.org";
  s.SMTPCAFile = "/etc/rezerv/Центр.pem";
  s.ReportURL = "https://watch.example.org/ping/Ключ?key=a&b=1";
  // AllCells fills the row with "0" and the later calls replace the cells that differ. The
  // password has to be emptied: a "0" would be a password to seal, and sealing needs a key folder,
  // which the last check of this test rules out.
  testing::TaskBuilder()
      .AllCells("0")
      .Set(kTaskName, "Документы")
      .Directory("\"/home/Документы\" \"/srv/b\"")
      .Exceptions("tmp; ")
      .LastRun("")
      .Password("")
      .OnOff("1")
      .AddTo(state->TaskGrid);
  state->RenameGrid.Add({"1", "3", "20240304_Документы.rar", "20240311"});
  state->RenameGrid.Add({"3", "0", "20240304_Документы.rar", "20240701"});

  SaveConfiguration(*state);

  // Writing does not trim: the Exceptions cell "tmp; " keeps its blank in the file, although a
  // later read would remove it.
  const std::string expected =
      "[Settings]\r\nBackupPath=/srv/Копии/\r\n" +
      // The defaults in the platform's form ("Daily\\" on Windows).
      Native(
          "ReservedPath=./\r\nDailyPath=Daily/\r\nPeriodicalyPath=Periodicaly/\r\n"
          "WeeklyPath=Weekly/\r\nMonthlyPath=Monthly/\r\n") +
      "YearlyPath=Годовые/\r\nDiskQuota=4000000000\r\nLogFileRowCount=300\r\nReportType=1\r\n"
      "NumberOfTasks=1\r\nNumberOfSchedules=2\r\nRAR_CompressMetod=0\r\nRAR_ShowMessage=1\r\n"
      "RAR_UseNTFSstream=0\r\nActivateSort=1\r\nShowFreeSpaceOnStartup=0\r\n"
      "ShowArchErrorOnLog=0\r\nSMTPServer=smtp.example.org\r\nSMTPPort=25\r\n"
      "MailTo=a@example.org\r\nMailFrom=\r\nMailPager=\r\nMailReportDetails=0\r\n"
      "SMTPSecurity=1\r\nSMTPUser=backup@example.org\r\nSMTPPassword=\r\n"
      "SMTPCAFile=/etc/rezerv/Центр.pem\r\n"
      "ReportURL=https://watch.example.org/ping/Ключ?key=a&b=1\r\n"
      "VerifyArchives=1\r\nStoredTypes=*.rar;*.arj;*.zip;*.jpg;*.jpeg;*.mp3;*.cab\r\n"
      "RecheckMinutes=10\r\n"
      "RecoveryPercent=0\r\n"
      "[Task1]\r\nTaskName=Документы\r\nDirectory=\"/home/Документы\" \"/srv/b\"\r\n"
      "Exceptions=tmp; \r\nDaily=0\r\nWeekly=0\r\nWeeklyDay_Monday=0\r\nWeeklyDay_Tuesday=0\r\n"
      "WeeklyDay_Wednesday=0\r\nWeeklyDay_Thursday=0\r\nWeeklyDay_Friday=0\r\n"
      "WeeklyDay_Saturday=0\r\nWeeklyDay_Sunday=0\r\nMonthly=0\r\nMonthlyFirstOrLastWeek=0\r\n"
      "Yearly=0\r\nYearlyMounth=0\r\nTaskOnOff=1\r\nTaskLastRun=\r\nTaskPassword=\r\n"
      "[Schedule1]\r\nDirFrom=1\r\nDirTo=3\r\nFileName=20240304_Документы.rar\r\nDate=20240311\r\n"
      "[Schedule2]\r\nDirFrom=3\r\nDirTo=0\r\nFileName=20240304_Документы.rar\r\nDate=20240701\r\n";
  EXPECT_EQ(testing::ReadFile(Path()), *platform::EncodeWindows1251(expected));
#ifndef _WIN32
  // The mask 0777 leaves the permission bits and drops the file type that st_mode also carries.
  struct stat st {};
  ASSERT_EQ(::stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
  // The save corrects the count in the state as well as in the file: 99 became 2, the rows in the
  // table.
  EXPECT_EQ(state->settings.NumberOfSchedules, 2);
  // The closing lines of the log block come first; with ReportType 1 both pass the filter.
  EXPECT_EQ(state->log.MemoLog,
            (std::vector<std::string>{"2024-03-04 09:05:07     Завершение работы программы ---",
                                      "2024-03-04 09:05:07      "}));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "xdg")) << "no key without a password";
}

// The text form that the settings dialog fills its fields from and takes them back in: every key
// of the file's layout, each changed from its default, comes back into a default record.
TEST(SettingText, EveryKeyComesBackThroughItsText) {
  // Each field gets a value other than its default. ReservedPath is emptied because its default is
  // "./".
  ProgramSettings changed;
  changed.BackupPath = "/srv/Копии/";
  changed.ReservedPath = "";
  changed.DailyPath = "D/";
  changed.PeriodicalyPath = "P/";
  changed.WeeklyPath = "W/";
  changed.MonthlyPath = "M/";
  changed.YearlyPath = "Y/";
  changed.DiskQuota = 4294967295u;
  changed.LogFileRowCount = 9999;
  changed.ReportType = 1;
  changed.NumberOfTasks = 7;
  changed.NumberOfSchedules = 8;
  changed.RAR_CompressMetod = 5;
  changed.RAR_ShowMessage = false;
  changed.RAR_UseNTFSstream = true;
  changed.ActivateSort = true;
  changed.ShowFreeSpaceOnStartup = true;
  changed.ShowArchErrorOnLog = false;
  changed.SMTPServer = "smtp.example.org";
  changed.SMTPPort = 465;
  changed.MailTo = "a@example.org; b@example.org";
  changed.MailFrom = "rezerv@example.org";
  changed.MailPager = "p@example.org";
  changed.MailReportDetails = 1;
  changed.SMTPSecurity = 2;
  changed.SMTPUser = "backup";
  changed.SMTPPassword = "Пароль";
  changed.SMTPCAFile = "/etc/ca.pem";
  changed.ReportURL = "https://watch.example/ping?key=1";
  changed.VerifyArchives = false;
  changed.StoredTypes = "*.vhd";
  changed.RecheckMinutes = 0;
  changed.RecoveryPercent = 5;

  const ProgramSettings defaults;
  ProgramSettings copy;
  for (const std::string_view key : testing::kSettingsKeys) {
    SCOPED_TRACE(key);
    // Guards the test itself: a setting left at its default would come back correctly even if
    // SetSettingText did nothing. A new key in the layout fails here until it has a line above.
    EXPECT_NE(SettingText(changed, key), SettingText(defaults, key)) << "the case changes it";
    SetSettingText(copy, key, SettingText(changed, key));
  }
  // A second loop, after every key has been set, also finds a key that writes into the field of
  // another one. A check straight after each call could miss that.
  for (const std::string_view key : testing::kSettingsKeys) {
    EXPECT_EQ(SettingText(copy, key), SettingText(changed, key)) << key;
  }
  // Above the signed range, so a conversion through int would show here as a negative number.
  EXPECT_EQ(SettingText(changed, "DiskQuota"), "4294967295");
  EXPECT_EQ(SettingText(changed, "RAR_ShowMessage"), "0");
  EXPECT_EQ(copy.SMTPPassword, "Пароль");
  EXPECT_EQ(copy.RAR_UseNTFSstream, true);
  EXPECT_THROW(SetSettingText(copy, "SMTPPort", "x"), Error);
  // A wrong key throws a standard exception, while a wrong value, as in the line above, throws the
  // program's Error.
  EXPECT_THROW(SettingText(copy, "NoSuchKey"), std::invalid_argument);
}

TEST_F(ConfigFileTest, LoadSaveLoadKeepsTheStateAndNoClearPassword) {
  auto first = NewState();
  first->settings.YearlyPath = "Годовые/";
  first->settings.MailPager = "пейджер@example.org";
  first->settings.RAR_UseNTFSstream = true;
  first->settings.ShowFreeSpaceOnStartup = true;
  first->settings.SMTPSecurity = 2;
  first->settings.SMTPUser = "backup";
  first->settings.SMTPPassword = "Почтовый-7";
  first->settings.SMTPCAFile = "/etc/ssl/Центр.pem";
  first->settings.ReportURL = "http://127.0.0.1:8080/ping?token=Ъ";
  const std::string password = "Секрет-42";
  // The second name has quotes inside, which must survive in the name and in the quoted folder
  // built from it.
  for (const char* name : {"Бухгалтерия", "Почта \"архив\""}) {
    // The table is still empty when the first row is built and filled when the second one is, so
    // just the first task gets the password and the second tests an empty one.
    testing::TaskBuilder()
        .AllCells("1")
        .Set(kTaskName, name)
        .Directory(std::string("\"/srv/") + name + "\"")
        .Exceptions("tmp; bak;")  // values come back trimmed, so no trailing blank here
        .LastRun("04.03.2024")
        .Password(first->TaskGrid.IsEmpty() ? password : "")
        .AddTo(first->TaskGrid);
  }
  // Has to follow the loop, since it counts the rows added there.
  first->settings.NumberOfTasks = first->CountTasks();
  // The digit is appended to a fixed zero, which gives proper day numbers as long as day stays
  // below 10.
  for (int day = 1; day <= 3; ++day) {
    first->RenameGrid.Add({"1", "0", "2024030" + std::to_string(day) + "_Бухгалтерия.rar",
                           "2024040" + std::to_string(day)});
  }
  SaveConfiguration(*first);

  const std::string bytes = testing::ReadFile(Path());
  EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
  // Both encodings of both passwords are searched for, so the check holds whichever one the file
  // was written in.
  EXPECT_EQ(bytes.find(*platform::EncodeWindows1251(password)), std::string::npos);
  EXPECT_EQ(bytes.find(password), std::string::npos);
  EXPECT_EQ(bytes.find(*platform::EncodeWindows1251("Почтовый-7")), std::string::npos);
  EXPECT_EQ(bytes.find("Почтовый-7"), std::string::npos);
  EXPECT_NE(bytes.find("\r\nSMTPPassword=" + std::string(kSealedPasswordMark)), std::string::npos);
  size_t bare_lf = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    bare_lf += bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r');
  EXPECT_EQ(bare_lf, 0u);

  // Forgets the reads made so far, so the count below belongs to this one load: the file is read
  // once, not once for each section.
  system_.reads.clear();
  auto second = Load();
  EXPECT_EQ(system_.reads[Path()], 1);
  EXPECT_TRUE(Fields(second->settings) == Fields(first->settings));
  EXPECT_EQ(Rows(second->TaskGrid), Rows(first->TaskGrid));
  EXPECT_EQ(second->RenameGrid.Records(), first->RenameGrid.Records());
  // A file of the program's own making loads without a single message, since it has tasks, known
  // sections and passwords that open.
  EXPECT_TRUE(second->log.MemoTmp.empty());
}

TEST_F(ConfigFileTest, PasswordsFromTheFile) {
  // Sealed under another configuration folder and so with another key, which is deleted together
  // with other_dir at the end of the lambda. The fixture's own key cannot open the result.
  const std::string foreign = [] {
    ConfigSystem other_user;
    TempDir other_dir;
    other_user.SetVariable(testing::kConfigFolderVariable, other_dir / "xdg");
    return PasswordVault(other_user).Seal("чужой");
  }();
  WriteConfig(Settings({{"NumberOfTasks", "3"}}) +
              Task(1, "Старый", "TaskPassword=в открытую\r\n") +
              Task(2, "Чужой", "TaskPassword=" + foreign + "\r\n") + Task(3, "Без пароля"));
  auto state = Load();
  EXPECT_EQ(state->TaskGrid.Cell(kTaskPassword, 0), "в открытую");
  // A sealed password that does not open stays in the cell in its sealed form. The save can then
  // write it back unchanged, and it still opens for the user who has the key.
  EXPECT_EQ(state->TaskGrid.Cell(kTaskPassword, 1), foreign);
  EXPECT_TRUE(IsSealedPassword(state->TaskGrid.Cell(kTaskPassword, 1)));
  EXPECT_EQ(state->TaskGrid.Cell(kTaskPassword, 2), "");
  EXPECT_EQ(Messages(*state),
            std::vector<std::string>{"ВНИМАНИЕ! Не удалось расшифровать пароль задачи: Чужой"});

  SaveConfiguration(*state);
  const std::string text = SavedText();
  // The first save after a load also replaces a password that stood in the clear in the file.
  EXPECT_EQ(text.find("в открытую"), std::string::npos);
  EXPECT_NE(text.find("\r\nTaskPassword=" + foreign + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Task3]"), std::string::npos);

  auto again = Load();
  // The file now holds this one sealed, so equal text here means that it was sealed and opened
  // again.
  EXPECT_EQ(again->TaskGrid.Cell(kTaskPassword, 0), "в открытую");
  EXPECT_EQ(again->TaskGrid.Cell(kTaskPassword, 1), foreign);
}

// Without any home folder (a system service has no HOME, and here the user database names
// none) no key can be had. A password read in the clear is saved as it was read, with a warning,
// and the save goes on; a password typed in this process is never written, neither in the clear
// nor as a mark that no key opens: the save is refused with an error line, the file left whole.
TEST_F(ConfigFileTest, PasswordsThatCannotBeSealedAreNeverLost) {
  // Both calls are needed: the first also removes the key folder set by the fixture's constructor,
  // and the second takes away the home folder that would serve in its place.
  system_.ClearEnvironment();
  system_.SetUserHome(std::nullopt);
  WriteConfig(Settings({{"NumberOfTasks", "2"}, {"NumberOfSchedules", "1"}}) +
              Task(1, "Старый", "TaskPassword=в открытую\r\n") + Task(2, "Новый") +
              "[Schedule1]\r\nDirFrom=1\r\nDirTo=0\r\nFileName=20240304_Старый.rar\r\n"
              "Date=20240404\r\n");
  const std::string before = testing::ReadFile(Path());
  // The same cut as in Messages, but on MemoLog, where a save writes its lines, and not on the
  // start-up messages.
  auto messages = [](const ProgramState& state) {
    std::vector<std::string> lines;
    for (const std::string& line : state.log.MemoLog) lines.push_back(line.substr(24));
    return lines;
  };

  auto typed = Load();
  // The file has no password for this task, so the text counts as typed in this process and must
  // be refused.
  typed->TaskGrid.SetCell(kTaskPassword, 1, "набранный");
  typed->TaskGrid.SetCell(kTaskLastRun, 0, "04.03.2024");
  EXPECT_THROW(SaveConfiguration(*typed), Error);
  EXPECT_EQ(testing::ReadFile(Path()), before);
  const std::vector<std::string> refused = messages(*typed);
  // The order shows the course of a refused save: a warning for the task read in the clear, an
  // error for the typed one, then the two closing lines and the exception. The first failure does
  // not end the pass over the tasks.
  ASSERT_EQ(refused.size(), 4u);
  EXPECT_EQ(refused[0], "ВНИМАНИЕ! Не удалось защитить пароль задачи: Старый");
  EXPECT_THAT(refused[1], ::testing::StartsWith(
                              "ОШИБКА! Не удалось защитить пароль задачи: Новый (Не удалось "
                              "определить папку настроек пользователя для ключа паролей). Файл "
                              "конфигурации не перезаписан"));
  EXPECT_EQ(refused[2], "Завершение работы программы ---");

  // The refused save left the file as it was, so this load starts from the same text as the first.
  auto clear = Load();
  clear->TaskGrid.SetCell(kTaskLastRun, 0, "04.03.2024");
  clear->RenameGrid.Add({"1", "0", "20240305_Старый.rar", "20240405"});
  ASSERT_NO_THROW(SaveConfiguration(*clear));
  EXPECT_EQ(messages(*clear),
            (std::vector<std::string>{"ВНИМАНИЕ! Не удалось защитить пароль задачи: Старый",
                                      "Завершение работы программы ---", " "}));
  const std::string text = SavedText();
  EXPECT_NE(text.find("\r\nTaskPassword=в открытую\r\n"), std::string::npos);
  // No seal mark may appear at all: a password marked as sealed without a key could not be opened
  // later.
  EXPECT_EQ(text.find(std::string(kSealedPasswordMark)), std::string::npos);
  // The run's other results, here the last run and the new schedule, must reach the disk in spite
  // of the password.
  EXPECT_NE(text.find("TaskLastRun=04.03.2024"), std::string::npos);
  EXPECT_NE(text.find("FileName=20240305_Старый.rar"), std::string::npos);
}

// A password read sealed and not changed is saved in the form it was read in: the save needs no
// key then, so a key file that became unusable during the run loses nothing.
TEST_F(ConfigFileTest, AnUnchangedSealedPasswordIsSavedAsItWasRead) {
  // Sealing here also creates the key file that the test damages further down.
  const std::string sealed = PasswordVault(system_).Seal("Секрет");
  WriteConfig(Settings({{"NumberOfTasks", "2"}}) +
              Task(1, "Первая", "TaskPassword=" + sealed + "\r\n") +
              Task(2, "Вторая", "TaskPassword=" + sealed + "\r\n"));
  auto state = Load();
  ASSERT_EQ(state->TaskGrid.Cell(kTaskPassword, 0), "Секрет");
  // Must come after the load, which needs the good key to open both passwords. From here on, any
  // attempt to seal has to fail.
  testing::WriteFile(dir_ / "xdg/rezerv/password.key", "damaged");
  state->TaskGrid.SetCell(kTaskLastRun, 0, "04.03.2024");
  ASSERT_NO_THROW(SaveConfiguration(*state));
  const std::string text = SavedText();
  const std::string line = "\r\nTaskPassword=" + sealed + "\r\n";
  ASSERT_NE(text.find(line), std::string::npos);
  // The second search starts one character behind the first hit, so it finds the line of the other
  // task and not the same one again.
  EXPECT_NE(text.find(line, text.find(line) + 1), std::string::npos);
  EXPECT_NE(text.find("TaskLastRun=04.03.2024"), std::string::npos);

  // A changed password is sealed anew, and refused when the key is unusable.
  state->TaskGrid.SetCell(kTaskPassword, 1, "Другой");
  EXPECT_THROW(SaveConfiguration(*state), Error);
  EXPECT_EQ(SavedText(), text);
}

TEST_F(ConfigFileTest, MailSecurityKeysAreReadLeniently) {
  const std::string foreign = [] {
    ConfigSystem other_user;
    TempDir other_dir;
    other_user.SetVariable(testing::kConfigFolderVariable, other_dir / "xdg");
    return PasswordVault(other_user).Seal("чужой");
  }();
  const std::string sealed = PasswordVault(system_).Seal("Почта-1");
  struct Case {
    const char* name;
    std::map<std::string, std::string> keys;
    int security;
    std::string user, password, ca_file;
    std::vector<std::string> messages;
  };
  // The state starts from security 2, user "u", password "p", CA file "ca.pem".
  const std::vector<Case> cases = {
      {"missing keys keep their values", {}, 2, "u", "p", "ca.pem", {}},
      {"empty security keeps it", {{"SMTPSecurity", ""}}, 2, "u", "p", "ca.pem", {}},
      {"every key",
       {{"SMTPSecurity", "1"},
        {"SMTPUser", "backup"},
        {"SMTPPassword", sealed},
        {"SMTPCAFile", "/etc/ca.pem"}},
       1,
       "backup",
       "Почта-1",
       "/etc/ca.pem",
       {}},
      {"empty texts",
       {{"SMTPSecurity", "0"}, {"SMTPUser", ""}, {"SMTPPassword", ""}, {"SMTPCAFile", ""}},
       0,
       "",
       "",
       "",
       {}},
      {"security not 0, 1 or 2",
       {{"SMTPSecurity", "3"}},
       2,
       "u",
       "p",
       "ca.pem",
       {"ВНИМАНИЕ! Неверное значение SMTPSecurity=3, используется 2"}},
      {"a password in the clear",
       {{"SMTPPassword", "в открытую"}},
       2,
       "u",
       "в открытую",
       "ca.pem",
       {}},
      {"a password sealed for another user",
       {{"SMTPPassword", foreign}},
       2,
       "u",
       foreign,
       "ca.pem",
       {"ВНИМАНИЕ! Не удалось расшифровать пароль SMTP сервера"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfig(Settings(c.keys));
    // Load would hide the difference between a kept value and a default, so the values are preset
    // between creating the state and reading.
    auto state = NewState();
    // A reference into the state, so the same name shows the presets before the read and the
    // results after it.
    ProgramSettings& s = state->settings;
    s.SMTPSecurity = 2;
    s.SMTPUser = "u";
    s.SMTPPassword = "p";
    s.SMTPCAFile = "ca.pem";
    ReadConfiguration(*state);
    EXPECT_EQ(s.SMTPSecurity, c.security);
    EXPECT_EQ(s.SMTPUser, c.user);
    EXPECT_EQ(s.SMTPPassword, c.password);
    EXPECT_EQ(s.SMTPCAFile, c.ca_file);
    std::vector<std::string> messages = Messages(*state);
    std::erase(messages, "Задачи не описаны!");
    EXPECT_EQ(messages, c.messages);
  }
}

TEST_F(ConfigFileTest, TextWithoutWindows1251FormIsSavedAsUtf8WithBom) {
  auto state = NewState();
  // The check mark and the two Japanese characters have no place in Windows-1251. One such
  // character moves the whole file to UTF-8, since a file has a single encoding.
  testing::TaskBuilder("Задача ✓ 日本").Directory("\"/srv/✓\"").AddTo(state->TaskGrid);
  state->settings.NumberOfTasks = 1;
  SaveConfiguration(*state);
  const std::string bytes = testing::ReadFile(Path());
  // The section header follows the mark directly, with no blank line between them.
  EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBF[Settings]\r\n"));
  EXPECT_NE(bytes.find("TaskName=Задача ✓ 日本\r\n"), std::string::npos);
  auto again = Load();
  EXPECT_EQ(again->TaskGrid.Cell(kTaskName, 0), "Задача ✓ 日本");
  EXPECT_EQ(again->TaskGrid.Cell(kDirectory, 0), "\"/srv/✓\"");
}

// A file is read in the encoding it is in and saved in it; a new file is Windows-1251.
TEST_F(ConfigFileTest, TheFileKeepsTheEncodingItWasReadIn) {
  const std::string text = Settings({{"NumberOfTasks", "1"}, {"BackupPath", "/srv/Копии/"}}) +
                           Task(1, "Бухгалтерия", "TaskPassword=пароль-в-открытую\r\n");
  struct Case {
    const char* name;
    std::string bytes;  // as the file is found
    std::string mark;   // what the saved file begins with
    bool windows1251;   // saved as Windows-1251
  };
  // The three files hold the same text. The mark tells the two UTF-8 forms apart: a file found
  // without a byte order mark must not gain one.
  const Case cases[] = {
      {"Windows-1251", *platform::EncodeWindows1251(text), "[Settings]", true},
      {"UTF-8 as a Linux editor writes it", text, "[Settings]", false},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + text, "\xEF\xBB\xBF[Settings]", false},
  };
  for (const Case& c : cases) {
    testing::WriteFile(Path(), c.bytes);
    auto state = Load();
    EXPECT_EQ(state->settings.BackupPath, "/srv/Копии/") << c.name;
    EXPECT_EQ(state->TaskGrid.Cell(kTaskName, 0), "Бухгалтерия") << c.name;
    EXPECT_EQ(state->TaskGrid.Cell(kTaskPassword, 0), "пароль-в-открытую") << c.name;
    SaveConfiguration(*state);
    const std::string saved = testing::ReadFile(Path());
    EXPECT_TRUE(saved.starts_with(c.mark)) << c.name;
    const std::string name_line = "TaskName=Бухгалтерия\r\n";
    // The Cyrillic name decides: its bytes differ between the encodings, whereas the ASCII header
    // checked before would look the same in both.
    EXPECT_NE(saved.find(c.windows1251 ? *platform::EncodeWindows1251(name_line) : name_line),
              std::string::npos)
        << c.name;
    // The password was sealed as typed: it opens to the same text.
    auto again = Load();
    EXPECT_EQ(again->TaskGrid.Cell(kTaskPassword, 0), "пароль-в-открытую") << c.name;
    // Loading the saved file finds the same encoding again, so repeated saves do not drift from
    // one form to another.
    EXPECT_EQ(again->context.ConfigEncoding, state->context.ConfigEncoding) << c.name;
  }

  // With the file gone, Load gives a state that has no encoding from disk, and the save falls back
  // to that of a new file.
  std::filesystem::remove(Path());
  auto fresh = Load();
  fresh->settings.BackupPath = "/srv/Новые/";
  SaveConfiguration(*fresh);
  EXPECT_NE(testing::ReadFile(Path()).find(*platform::EncodeWindows1251("BackupPath=/srv/Новые/")),
            std::string::npos);
}

TEST_F(ConfigFileTest, AShrunkTableLeavesNoStaleSections) {
  std::string text = Settings({{"NumberOfTasks", "5"}, {"NumberOfSchedules", "2"}});
  for (int n = 1; n <= 5; ++n) text += Task(n, "T" + std::to_string(n));
  text += "[Schedule1]\r\nDirFrom=1\r\nDirTo=0\r\nFileName=a.rar\r\nDate=20240101\r\n";
  text += "[Schedule2]\r\nDirFrom=1\r\nDirTo=0\r\nFileName=b.rar\r\nDate=20240101\r\n";
  WriteConfig(text);
  auto state = Load();
  state->TaskGrid.DeleteRow(0);
  // Row numbers shift after the first deletion: T2 to T5 now stand in rows 0 to 3, so row 3 is T5.
  // T2, T3 and T4 remain and are saved as [Task1] to [Task3].
  state->TaskGrid.DeleteRow(3);
  state->settings.NumberOfTasks = state->CountTasks();
  state->RenameGrid.RemoveKeepingOrder(0);
  // The second record has moved up to row 0, so the same index empties the table.
  state->RenameGrid.RemoveKeepingOrder(0);
  SaveConfiguration(*state);

  const std::string saved = SavedText();
  // "[Schedule" has no closing bracket and so matches a section of any number; the key
  // NumberOfSchedules has no bracket before it and does not match.
  for (const char* gone : {"[Task4]", "[Task5]", "[Schedule", "T1\r\n", "T5\r\n"}) {
    EXPECT_EQ(saved.find(gone), std::string::npos) << gone;
  }
  EXPECT_NE(saved.find("NumberOfTasks=3\r\nNumberOfSchedules=0\r\n"), std::string::npos);
  EXPECT_NE(saved.find("[Task3]\r\nTaskName=T4\r\n"), std::string::npos);
}

// Without [Task1] the table holds one blank row although the count says 2. That row must not
// become a section, while the count itself is written as it was read.
TEST_F(ConfigFileTest, ATaskCountWithoutTasksWritesNoEmptyTask) {
  WriteConfig(Settings({{"NumberOfTasks", "2"}}) + Task(2, "B"));
  auto state = Load();
  SaveConfiguration(*state);
  EXPECT_EQ(SavedText().find("[Task"), std::string::npos);
  auto again = Load();
  // The first load would also have named [Task2] as left out. The save dropped it, so the general
  // message stands alone.
  EXPECT_EQ(Messages(*again), std::vector<std::string>{"Задачи не описаны!"});
  EXPECT_EQ(again->settings.NumberOfTasks, 2);

  // A single row that holds anything at all is written, even without a name.
  again->TaskGrid.SetCell(kDirectory, 0, "\"/srv\"");
  again->settings.NumberOfTasks = 1;
  SaveConfiguration(*again);
  EXPECT_EQ(Load()->TaskGrid.Cell(kDirectory, 0), "\"/srv\"");
}

// A write that fails half-way (the file-size limit stops it, as a full disk would, and root too)
// throws, and the old file stays byte for byte, with no temporary file left beside it. (POSIX
// only: Windows has no per-process file size limit to make a write fail half-way.)
#ifndef _WIN32
TEST_F(ConfigFileTest, AFailedWriteKeepsTheOldFile) {
  // The extra last line makes the old file differ from whatever a save would produce.
  const std::string old_bytes = *platform::EncodeWindows1251(Settings() + "; старый файл\r\n");
  testing::WriteFile(Path(), old_bytes);
  auto state = NewState();
  // Each record takes at least 70 bytes in the file, so 2000 of them come to well over 100,000
  // bytes and pass the limit of 16,384 long before the end.
  for (int i = 0; i < 2000; ++i) {
    state->RenameGrid.Add({"1", "0", std::to_string(i) + "_Задача.rar", "20240101"});
  }
  // The limit is lowered in a child process, as it would otherwise hold for the test program and
  // every later test; a lowered hard limit cannot be raised again without privileges. The child
  // ends with _exit, so it runs no destructors and leaves the temporary folder to the parent.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends the process. Ignored, it lets the write fail with an error that
    // the save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // The soft and the hard limit, both in bytes.
    const rlimit limit{16384, 16384};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Stays 2 when the save returns normally. The exit code is how the child tells the parent the
    // outcome, since a failed expectation in the child would not be counted there.
    int code = 2;
    try {
      SaveConfiguration(*state);
    } catch (const Error&) {
      code = 0;
    } catch (...) {
      code = 3;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code has a meaning only if the child ended by itself and not by a signal, so this is
  // tested first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the save did not fail; 3: not a rezerv::Error";
  EXPECT_EQ(testing::ReadFile(Path()), old_bytes);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    names.push_back(entry.path().filename().string());
  }
  // The list is exact: a leftover temporary file would appear in it, and so would a key folder,
  // which is not made here because there is no password.
  EXPECT_EQ(names, std::vector<std::string>{"Backup.cfg"});
}
#endif

}  // namespace
}  // namespace rezerv
