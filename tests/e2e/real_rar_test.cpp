// Unattended runs of the built program with the real console archiver, Debian's rar from the
// non-free component (scripts/bootstrap installs it where it can be had), each started the way a
// scheduler starts the program: no LANG, no LC_* variables. The archives it leaves are listed,
// tested, extracted and repaired with the real rar.

#include <gmock/gmock.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string_view>

#include "core/program_state.h"
#include "e2e_fixture.h"
#include "platform/date_time.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"
#include "smtp/smtp_test_server.h"
#include "support/task_builder.h"

namespace rezerv::testing {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace fs = std::filesystem;

// The unprivileged user of Debian, for a run as another user than the owner of the files.
constexpr uid_t kNobody = 65534;

struct RarResult {
  int code = -1;
  std::string output;
};

class RealRarTest : public ProgramFolder {
 protected:
  void SetUp() override {
    if (!fs::exists(kRealRar)) {
      GTEST_SKIP() << "the real archiver " << kRealRar
                   << " is not installed here (scripts/bootstrap installs it where Debian's "
                      "non-free component can be had); the stand-in's tests cover the rest";
    }
    // As the installation does it: rar in the program folder is a link to the system's.
    fs::create_symlink(kRealRar, program_dir() + "rar");
    today_ = RealSystem().Now();
    stamp_ = platform::FormatYmd(today_);
    WriteFile(path("data/Документы/Отчёт за год.txt"), "отчёт");
    WriteFile(path("data/Документы/Вложенная папка/письмо.eml"), "письмо");
    WriteFile(path("data/Документы/старое.bak"), "excluded");
    WriteFile(path("data/Документы/photo.jpg"), std::string(4096, 'j'));
    StartLikeAScheduler(true);
  }

  std::string Settings(int tasks) const {
    return "[Settings]\nBackupPath=" + path("backup/") +
           "\nReservedPath=\nDailyPath=Daily/\nPeriodicalyPath=Periodicaly/\nWeeklyPath=Weekly/\n"
           "MonthlyPath=Monthly/\nDiskQuota=0\nLogFileRowCount=500\nReportType=0\nNumberOfTasks=" +
           std::to_string(tasks) +
           "\nNumberOfSchedules=0\nRAR_CompressMetod=3\nRAR_ShowMessage=0\nActivateSort=1\n"
           "ShowArchErrorOnLog=1\nSMTPPort=25\nMailReportDetails=0\n";
  }

  // A switched-on daily task over the given folders of data/.
  TaskBuilder Task(const std::string& name, const std::vector<std::string>& folders) const {
    std::string directory;
    for (const std::string& folder : folders) {
      directory += (directory.empty() ? "\"" : " \"") + path("data/" + folder) + "\"";
    }
    return std::move(TaskBuilder(name).EditorDefaults().Directory(directory).Days("1111111"));
  }

  std::string Archive(const std::string& task) const {
    return path("backup/Daily/" + task + "/" + stamp_ + "_" + task + ".rar");
  }

  // The real archiver with these arguments in a UTF-8 locale, its output captured.
  RarResult Rar(const std::vector<std::string>& args) {
    const std::string out = path("rar-output.txt");
    std::vector<std::string> shell = {
        "-c", "out=$1; shift; exec " + std::string(kRealRar) + " \"$@\" > \"$out\" 2>&1 </dev/null",
        "sh", out};
    shell.insert(shell.end(), args.begin(), args.end());
    const platform::ProcessRun run =
        RealSystem().RunProcess("/bin/sh", shell, {{"LC_ALL", "C.UTF-8"}});
    RarResult result;
    if (run.end && !run.end->signaled) result.code = run.end->code;
    result.output = ReadFile(out);
    return result;
  }

  // The bare names of an archive's files, as the archiver lists them.
  std::vector<std::string> Listing(const std::string& archive, const std::string& password = "-") {
    const RarResult listed = Rar({"lb", "-p" + password, archive});
    EXPECT_EQ(listed.code, 0) << listed.output;
    std::vector<std::string> names;
    for (const std::string& line : platform::SplitLines(listed.output)) {
      if (!line.empty()) names.push_back(line);
    }
    return names;
  }

  // The stored form of a folder of data/: its path without the leading separator.
  std::string Stored(const std::string& relative) const {
    return path("data/" + relative).substr(1);
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    for (const std::string& line : LogLines()) {
      messages.push_back(line.size() > 24 ? line.substr(24) : line);
    }
    return messages;
  }

  platform::DateTime today_;
  std::string stamp_;
};

// The program's command line is accepted as it is; exclusions hold; Cyrillic folder and file names
// reach the archive intact although the program was started without any locale; the archive
// passes the archiver's own test and extracts to the source tree; a second run of the same day
// adds to it and succeeds again; no error log is left anywhere.
TEST_F(RealRarTest, ArchivesCyrillicNamesWithoutALocaleAndASecondRunOfTheDayAddsToIt) {
  WriteConfig(Settings(1) + Task("Документы", {"Документы"}).Exceptions("bak; ").Section(1));
  const ProgramRun first = Run();
  EXPECT_EQ(first.exit_code, 0) << first.standard_error;
  const std::string archive = Archive("Документы");
  ASSERT_TRUE(fs::exists(archive));
  EXPECT_THAT(Messages(), Contains("Задача: Документы завершена успешно!"));
  EXPECT_THAT(Messages(), Contains("  Архив проверен: ошибок нет."));
  EXPECT_THAT(Messages(), Not(Contains(HasSubstr("Сообщение"))));

  const std::string base = Stored("Документы");
  const std::vector<std::string> names = Listing(archive);
  EXPECT_THAT(names, Contains(base + "/Отчёт за год.txt"));
  EXPECT_THAT(names, Contains(base + "/Вложенная папка/письмо.eml"));
  EXPECT_THAT(names, Not(Contains(HasSubstr("старое.bak"))));
  EXPECT_EQ(Rar({"t", "-p-", archive}).code, 0);
  MakeDirs(path("restored"));
  ASSERT_EQ(Rar({"x", "-p-", archive, path("restored/")}).code, 0);
  std::map<std::string, std::string> source = FileTree(path("data/Документы"));
  source.erase("старое.bak");
  EXPECT_EQ(FileTree(path("restored/" + base)), source);

  WriteFile(path("data/Документы/Новый файл.txt"), "новый");
  const ProgramRun second = Run();
  EXPECT_EQ(second.exit_code, 0) << second.standard_error;
  const std::vector<std::string> messages = Messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Задача: Документы завершена успешно!"),
            2);
  EXPECT_THAT(Listing(archive), Contains(base + "/Новый файл.txt"));
  EXPECT_EQ(Rar({"t", "-p-", archive}).code, 0);
  for (const std::string& folder : {program_dir(), work_dir()}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      EXPECT_NE(entry.path().extension(), ".rarlog") << entry.path();
    }
  }
}

// A task's password is then needed to read the archive. Started without HOME too, where the
// archiver would put a bare -ilog name into /etc.
TEST_F(RealRarTest, APasswordIsThenNeededEvenWithoutHome) {
  StartLikeAScheduler(false);
  WriteConfig(Settings(1) + Task("Secret", {"Документы"}).Password("тайна 42").Section(1));
  const ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  const std::string archive = Archive("Secret");
  ASSERT_TRUE(fs::exists(archive));
  EXPECT_THAT(Messages(), Contains("Задача: Secret завершена успешно!"));
  EXPECT_NE(Rar({"t", "-p-", archive}).code, 0);
  EXPECT_NE(Rar({"t", "-pwrong", archive}).code, 0);
  EXPECT_EQ(Rar({"t", "-pтайна 42", archive}).code, 0);
  MakeDirs(path("restored"));
  ASSERT_EQ(Rar({"x", "-pтайна 42", archive, path("restored/")}).code, 0);
  EXPECT_EQ(ReadFile(path("restored/" + Stored("Документы") + "/Отчёт за год.txt")), "отчёт");
  EXPECT_FALSE(fs::exists("/etc/Secret.rarlog"));
}

// A missing source folder beside one that is there gives an archive of what is there, done with
// errors, the missing folder named (the archiver passes over it without a word); a task whose
// only folder is missing fails.
TEST_F(RealRarTest, AMissingSourceFolderIsReported) {
  WriteConfig(Settings(2) + Task("Part", {"Документы", "Нет такой"}).Section(1) +
              Task("Nothing", {"Нет такой"}).Section(2));
  const ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 2) << run.standard_error;
  const std::vector<std::string> messages = Messages();
  EXPECT_THAT(messages, Contains("Задача: Part выполнена С ОШИБКАМИ, но файл создан!"));
  EXPECT_THAT(messages, Contains("ОШИБКА! При выполнении задачи Part. Не найден каталог: " +
                                 path("data/Нет такой")));
  EXPECT_EQ(Rar({"t", "-p-", Archive("Part")}).code, 0);
  EXPECT_THAT(messages, Contains("ОШИБКА! При выполнении задачи: Nothing файл " +
                                 Archive("Nothing") + " не создан!"));
  EXPECT_FALSE(fs::exists(Archive("Nothing")));
}

// Run as an unprivileged user, the program cannot read a file of another user: the archive is made
// without it, and the task is done with errors, never a plain success: the log names the file
// and the program ends with 3.
TEST_F(RealRarTest, AFileTheProgramsUserMayNotReadMakesTheTaskDoneWithErrors) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start the program as another user";
  WriteFile(path("data/Документы/чужой.txt"), "not for the program's user");
  fs::permissions(path("data/Документы/чужой.txt"), fs::perms::owner_read | fs::perms::owner_write);
  WriteConfig(Settings(1) + Task("Docs", {"Документы"}).Section(1));
  // Everything else belongs to the program's user.
  for (const auto& entry : fs::recursive_directory_iterator(root_.path())) {
    if (entry.path().filename() != "чужой.txt") {
      ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    }
  }
  ASSERT_EQ(::chown(root_.path().c_str(), kNobody, kNobody), 0);
  const ProgramRun run = RunUnder({"setpriv", "--reuid=" + std::to_string(kNobody),
                                   "--regid=" + std::to_string(kNobody), "--clear-groups"});
  EXPECT_EQ(run.exit_code, 3) << "done, some files not archived: " << run.standard_error;
  const std::vector<std::string> messages = Messages();
  EXPECT_THAT(messages, Contains("Задача: Docs выполнена С ОШИБКАМИ, но файл создан!"));
  EXPECT_THAT(messages, Contains("  Код завершения архиватора: 6"));
  EXPECT_THAT(messages, Contains("  Не заархивировано файлов: 1, первый: " +
                                 path("data/Документы/чужой.txt")));
  EXPECT_THAT(messages, Contains(AllOf(HasSubstr("Сообщение: ["), HasSubstr("чужой.txt"))));
  EXPECT_THAT(messages, Not(Contains(HasSubstr("завершена успешно!"))));
  const std::vector<std::string> names = Listing(Archive("Docs"));
  EXPECT_THAT(names, Contains(Stored("Документы") + "/Отчёт за год.txt"));
  EXPECT_THAT(names, Not(Contains(HasSubstr("чужой.txt"))));
}

// The stored file types as the real archiver takes them: a file without the key packs a docx
// (compressible here, so the method shows) like any other file; the longer list of a new
// configuration stores it, and in a sub-folder too, while text is still compressed.
TEST_F(RealRarTest, TheLongerListStoresOfficeDocumentsAndTheOldOneCompressesThem) {
  const std::string text(64 * 1024, 'a');
  WriteFile(path("data/Офис/отчёт.docx"), text);
  WriteFile(path("data/Офис/Архив/таблица.xlsx"), text);
  WriteFile(path("data/Офис/заметки.txt"), text);
  // The method of each file of an archive, from the technical listing: "-m0" is stored.
  const auto methods = [&](const std::string& archive) {
    const RarResult listed = Rar({"lt", "-p-", archive});
    EXPECT_EQ(listed.code, 0) << listed.output;
    std::map<std::string, std::string> found;
    std::string name;
    for (const std::string& line : platform::SplitLines(listed.output)) {
      const std::string_view field = platform::Trim(line);
      if (field.starts_with("Name: ")) name = fs::path(field.substr(6)).filename().string();
      if (field == "Type: Directory") name.clear();
      if (field.starts_with("Compression: ") && !name.empty()) {
        found[name] = field.substr(field.find(" -m") + 1, 3);
      }
    }
    return found;
  };

  WriteConfig(Settings(1) + Task("Старый", {"Офис"}).Section(1));
  ASSERT_EQ(Run().exit_code, 0);
  EXPECT_EQ(methods(Archive("Старый")),
            (std::map<std::string, std::string>{
                {"отчёт.docx", "-m3"}, {"таблица.xlsx", "-m3"}, {"заметки.txt", "-m3"}}));

  WriteConfig(Settings(1) + "StoredTypes=" + std::string(kModernStoredTypes) + "\n" +
              Task("Новый", {"Офис"}).Section(1));
  ASSERT_EQ(Run().exit_code, 0);
  EXPECT_EQ(methods(Archive("Новый")),
            (std::map<std::string, std::string>{
                {"отчёт.docx", "-m0"}, {"таблица.xlsx", "-m0"}, {"заметки.txt", "-m3"}}));
  EXPECT_THAT(Messages(), Contains("Задача: Новый завершена успешно!"));
}

// Run as root over a folder that another user fills: a link to a file outside it (another
// user's private file), a link to /proc/kmsg (read, it blocks the archiver for good, and the
// archiver ignores SIGTERM meanwhile), a FIFO and a socket. The run ends, the links are in the
// archive as links with their targets, the outside file's content is not, and each file's owner
// is stored.
TEST_F(RealRarTest, LinksAreStoredAsLinksAndSpecialFilesEndNoRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "the links and /proc/kmsg matter for a run as root";
  WriteFile(path("private/secret.txt"), "not to be packed");
  fs::permissions(path("private/secret.txt"), fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(path("private/secret.txt"), path("data/Документы/to-secret"));
  fs::create_symlink("/proc/kmsg", path("data/Документы/kmsg"));
  ASSERT_EQ(::mkfifo(path("data/Документы/fifo").c_str(), 0600), 0);
  const int unix_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(unix_socket, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = path("data/Документы/socket");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(::bind(unix_socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::lchown(path("data/Документы/Отчёт за год.txt").c_str(), kNobody, kNobody), 0);
  WriteConfig(Settings(1) + Task("Docs", {"Документы"}).Section(1));

  const ProgramRun run = Run();
  ::close(unix_socket);
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_THAT(Messages(), Contains("  Архив проверен: ошибок нет."));
  const RarResult listed = Rar({"lta", "-p-", Archive("Docs")});
  ASSERT_EQ(listed.code, 0) << listed.output;
  // The technical listing, one "Name:" block per entry.
  std::map<std::string, std::map<std::string, std::string>> entries;
  std::string name;
  for (const std::string& line : platform::SplitLines(listed.output)) {
    const std::string_view field = platform::Trim(line);
    const size_t colon = field.find(": ");
    if (colon == std::string_view::npos) continue;
    const std::string key(field.substr(0, colon));
    const std::string value(field.substr(colon + 2));
    if (key == "Name") name = value;
    if (!name.empty()) entries[name][key] = value;
  }
  const std::string folder = Stored("Документы");
  for (const auto& [link, target] : {std::pair{folder + "/to-secret", path("private/secret.txt")},
                                     std::pair{folder + "/kmsg", std::string("/proc/kmsg")}}) {
    ASSERT_TRUE(entries.contains(link)) << link << "\n" << listed.output;
    EXPECT_EQ(entries[link]["Type"], "Unix symbolic link") << link;
    EXPECT_EQ(entries[link]["Target"], target) << link;
  }
  EXPECT_EQ(entries[folder + "/Отчёт за год.txt"]["Unix owner"], "nobody:nogroup");
  const RarResult printed = Rar({"p", "-inul", "-p-", Archive("Docs")});
  EXPECT_THAT(printed.output, Not(HasSubstr("not to be packed")));
}

// Neither a RAR variable inherited from the scheduler's environment nor a .rarrc in HOME adds a
// switch: "-df" there would delete the sources once they are packed.
TEST_F(RealRarTest, TheArchiversOwnConfigurationChangesNothing) {
  WriteFile(path("home/.rarrc"), "switches=-df\n");
  SetEnvironment("HOME", path("home"));
  SetEnvironment("RAR", "-df");
  WriteConfig(Settings(1) + Task("Docs", {"Документы"}).Section(1));
  const ProgramRun run = Run();
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(ReadFile(path("data/Документы/Отчёт за год.txt")), "отчёт");
  EXPECT_TRUE(fs::exists(path("data/Документы/Вложенная папка/письмо.eml")));
  EXPECT_THAT(Listing(Archive("Docs")), Contains(Stored("Документы") + "/Отчёт за год.txt"));
}

// Copies re-tested a month on, under faketime: both copies, damaged on purpose, fail the
// archiver's test; the run ends with code 2, the pager copy names each of them and says no
// success, and each is set aside under its damaged name. The one made with a recovery record
// (RecoveryPercent) is repaired by the archiver into an archive that passes its test and holds
// the source; the one made without is not.
TEST_F(RealRarTest, ADamagedCopyIsFoundAMonthOnAndOnlyTheOneWithARecoveryRecordIsRepaired) {
  if (system("command -v faketime >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "faketime is not installed (scripts/bootstrap installs it)";
  }
  std::string noise(256 * 1024, '\0');
  uint32_t x = 2463534242u;
  for (char& c : noise) {  // xorshift: bytes the archiver cannot compress
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  WriteFile(path("data/Данные/noise.bin"), noise);
  MakeDirs(path("mail"));
  SmtpTestServer server(path("mail"));
  const auto config = [&](int recovery_percent) {
    // No rotation: both copies stay where they were made.
    std::string settings = Settings(1);
    settings.replace(settings.find("ActivateSort=1"), 14, "ActivateSort=0");
    settings.replace(settings.find("SMTPPort=25"), 11,
                     "SMTPServer=127.0.0.1\nSMTPPort=" + std::to_string(server.port()) +
                         "\nMailTo=admin@example.ru\nMailFrom=backup@example.ru\n"
                         "MailPager=pager@example.ru");
    return settings + "RecoveryPercent=" + std::to_string(recovery_percent) + "\n" +
           Task("Docs", {"Данные"}).Section(1);
  };
  const auto run_on = [&](const std::string& day) {
    return RunUnder({"faketime", day + " 10:00:00"});
  };
  const std::string folder = path("backup/Daily/Docs/");
  const std::string with_record = folder + "20240101_Docs.rar";
  const std::string without = folder + "20240102_Docs.rar";
  WriteConfig(config(5));
  ASSERT_EQ(run_on("2024-01-01").exit_code, 0);
  WriteConfig(config(0));
  ASSERT_EQ(run_on("2024-01-02").exit_code, 0);
  EXPECT_THAT(Rar({"lt", "-p-", with_record}).output, HasSubstr("recovery record"));
  EXPECT_THAT(Rar({"lt", "-p-", without}).output, Not(HasSubstr("recovery record")));
  for (const std::string& archive : {with_record, without}) {
    std::string bytes = ReadFile(archive);
    bytes.replace(bytes.size() / 2, 64, std::string(64, 'X'));
    WriteFile(archive, bytes);
  }

  const ProgramRun run = run_on("2024-02-09");
  EXPECT_EQ(run.exit_code, 2) << run.standard_error;
  const std::vector<std::string> messages = Messages();
  const std::string with_record_aside = folder + "20240101_Docs.damaged.rar";
  const std::string without_aside = folder + "20240102_Docs.damaged.rar";
  for (const auto& [copy, aside] :
       {std::pair{with_record, with_record_aside}, std::pair{without, without_aside}}) {
    EXPECT_THAT(
        messages,
        Contains(AllOf(
            StartsWith("ОШИБКА! Копия " + copy + " повреждена: проверка завершилась с кодом 3"),
            EndsWith("! Переименована в " + aside + " и копией не считается!"))));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(aside));
  }
  EXPECT_TRUE(fs::exists(folder + "20240209_Docs.rar"));  // today's archive, tested when made
  std::string pager;
  for (const ReceivedMessage& mail : server.Messages()) {
    if (mail.rcpt_to == std::vector<std::string>{"pager@example.ru"}) pager = mail.body;
  }
  EXPECT_THAT(pager, HasSubstr(platform::EncodeKoi8rLossy(
                         "ОШИБКА! Задача:Docs копия 20240101_Docs.rar ПОВРЕЖДЕНА!")));
  EXPECT_THAT(pager, HasSubstr(platform::EncodeKoi8rLossy(
                         "ОШИБКА! Задача:Docs копия 20240102_Docs.rar ПОВРЕЖДЕНА!")));
  EXPECT_THAT(pager,
              Not(HasSubstr(platform::EncodeKoi8rLossy("Резервное копирование выполнено!"))));

  // The archiver's repair: a fixed archive from the recovery record, only a rebuilt one (still
  // damaged) without it.
  const std::string repaired = path("repaired/");
  MakeDirs(repaired);
  EXPECT_EQ(Rar({"r", "-y", with_record_aside, repaired}).code, 0);
  const std::string fixed = repaired + "fixed.20240101_Docs.damaged.rar";
  EXPECT_EQ(Rar({"t", "-p-", fixed}).code, 0);
  const std::string extracted = path("extracted/");
  MakeDirs(extracted);
  ASSERT_EQ(Rar({"x", "-p-", fixed, extracted}).code, 0);
  EXPECT_EQ(ReadFile(extracted + Stored("Данные/noise.bin")), noise);
  Rar({"r", "-y", without_aside, repaired});
  const std::string rebuilt = repaired + "rebuilt.20240102_Docs.damaged.rar";
  ASSERT_TRUE(fs::exists(rebuilt));
  EXPECT_EQ(Rar({"t", "-p-", rebuilt}).code, 3);
}

}  // namespace
}  // namespace rezerv::testing
