// The stand-in archiver, run as the built executable.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/text_codec.h"
#include "recorded_arguments.h"
#include "stand_in_extract.h"
#include "stand_in_rar/stand_in_archive.h"
#include "support/test_system.h"
#include "wildcard_match.h"

namespace rezerv::testing {
namespace {

// What the stand-in printed, with its line ends as "\n": on Windows its console output ends
// each line with CR LF, as the archiver's does.
std::string PrintedLines(std::string text) {
#ifdef _WIN32
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR right before an LF is dropped; a lone CR stays and would show up in the
    // comparison.
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
  }
  return lines;
#else
  return text;
#endif
}

// Sets (or, with nullptr, removes) a variable of this process's environment, which the started
// archiver inherits.
void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  ::_putenv_s(name, value == nullptr ? "" : value);
#else
  if (value == nullptr) {
    ::unsetenv(name);
  } else {
    ::setenv(name, value, 1);
  }
#endif
}

int RunRar(const std::vector<std::string>& args) {
  const auto end = RealSystem().RunProcess(STAND_IN_RAR, args, {}).end;
  return end && !end->signaled ? end->code : -1;
}

TEST(WildcardMatch, MatchesNamesCaseSensitively) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  // The rows that are easy to break: "*" takes the empty name, "*.*" insists on a dot, and "?"
  // takes one whole character, as the two UTF-8 bytes of "ж" show. "*.t?p" against "a.tmp.tmp"
  // fits the first ".tmp" too early, so the matcher has to go back and let the star take more.
  const Case cases[] = {
      {"*.bak", "a.bak", true}, {"*.bak", "a.BAK", false},    {"*.bak", "a.bak.txt", false},
      {"*.bak", ".bak", true},  {"*.bak", "bak", false},      {"*", "", true},
      {"*.*", "noext", false},  {"a?c", "abc", true},         {"a?c", "ac", false},
      {"?.txt", "ж.txt", true}, {"*~", "old~", true},         {"*a*b", "xaxxab", true},
      {"*a*b", "xaxxa", false}, {"*.t?p", "a.tmp.tmp", true}, {"файл*", "файл.doc", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.mask, c.name), c.matches) << c.mask << " / " << c.name;
  }
}

class StandInRarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(src_ / "top.txt", "top");
    WriteFile(src_ / "skip.bak", "old");
    WriteFile(src_ / "KEEP.BAK", "upper case is another name");
    WriteFile(src_ / "photo.jpg", "jpeg bytes");
    WriteFile(src_ / "sub/deep.txt", "deep");
    WriteFile(src_ / "sub/x.tmp", "temporary");
  }

  // The switches the backup program passes, around an archive and the given sources.
  std::vector<std::string> ProgramCommand(std::vector<std::string> sources,
                                          const std::string& password = "") {
    std::vector<std::string> args = {"a", archive_, "-y"};
    // An empty password leaves the switch out altogether, so the run is recorded without a hash.
    if (!password.empty()) args.push_back("-p" + password);
    for (const char* s :
         {"-r", "-dh", "-idp", "-ri15", "-ms*.rar;*.jpg", "-inul", "-os", "-m5", "-rr3%"}) {
      args.push_back(s);
    }
    args.push_back("-x@" + list_);
    args.push_back("-ilog" + log_);
    args.insert(args.end(), sources.begin(), sources.end());
    return args;
  }

  // Has to stay above the three paths below: members are initialized in the order of their
  // declaration, and the paths are built from dir_.
  TempDir dir_;
  TempDir src_;
  const std::string archive_ = dir_ / "out.rar";
  const std::string list_ = dir_ / "list.tmp";
  const std::string log_ = dir_ / "errors.rarlog";
};

// Two runs on one archive: the first packs the folder with exclusions and a password, the second
// adds a single changed file with neither.
TEST_F(StandInRarTest, PacksTheTreeMinusTheMasksAndAppends) {
  // The CR LF ends matter: a CR left on the line would make the mask "*.bak\r", which matches no
  // file here.
  WriteFile(list_, "*.bak\r\n*.tmp\r\n");
  // StandInStoredPath keeps a trailing separator, and stored + "/top.txt" would then hold two in a
  // row.
  const std::string folder = src_.path().substr(0, src_.path().size() - 1);  // no trailing '/'
  ASSERT_EQ(RunRar(ProgramCommand({folder}, "секрет с пробелом")), 0);

  std::optional<StandInArchive> archive = ReadStandInArchive(archive_);
  ASSERT_TRUE(archive);
  ASSERT_EQ(archive->runs.size(), 1u);
  EXPECT_EQ(archive->runs[0].password_hash, StandInPasswordHash("секрет с пробелом"));
  // The password must not stand readable in the archive, only its hash.
  EXPECT_EQ(ReadFile(archive_).find("секрет"), std::string::npos);
  std::vector<std::string> paths;
  for (const StandInEntry& e : archive->Entries()) paths.push_back(e.path);
  const std::string stored = StandInStoredPath(folder);
  // The order comes from the sorting in AddFolder, where upper case is before lower case. KEEP.BAK
  // stays because masks tell case apart, and x.tmp is missing because masks also hold below sub/.
  EXPECT_EQ(paths, (std::vector<std::string>{stored + "/KEEP.BAK", stored + "/photo.jpg",
                                             stored + "/sub/deep.txt", stored + "/top.txt"}));
  const StandInEntry* deep = archive->Find(stored + "/sub/deep.txt");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->content, "deep");
  EXPECT_EQ(deep->size, 4u);
  // The level of -m5; photo.jpg below gets 0 instead because it fits "*.jpg" in -ms.
  EXPECT_EQ(deep->method, 5);
  EXPECT_EQ(archive->Find(stored + "/photo.jpg")->method, 0);  // -ms stores it
  EXPECT_EQ(platform::DecodeArchiverLog(ReadFile(log_)), "");  // nothing went wrong

  // A second run adds to the archive; the new version of a file replaces the old one.
  WriteFile(src_ / "top.txt", "top, second version");
  // Given as a file and not through its folder, top.txt still gets the same stored path, so it
  // replaces the old entry and the count stays at 4.
  ASSERT_EQ(RunRar({"a", archive_, "-inul", src_ / "top.txt"}), 0);
  archive = ReadStandInArchive(archive_);
  ASSERT_TRUE(archive);
  ASSERT_EQ(archive->runs.size(), 2u);
  // The password belongs to a run, not to the archive: this run had none.
  EXPECT_FALSE(archive->runs[1].password_hash);
  EXPECT_EQ(archive->Entries().size(), 4u);
  EXPECT_EQ(archive->Find(stored + "/top.txt")->content, "top, second version");
}

#ifndef _WIN32
// -ol stores a symbolic link as a link (its target), and an extract makes the link again; without
// it the link is followed. "-p" alone takes the password from the first line of standard input,
// for packing, testing and extracting alike.
TEST_F(StandInRarTest, LinksAsLinksAndThePasswordOnStandardInput) {
  WriteFile(dir_ / "outside.txt", "outside");
  // The target lies outside the source tree, so its content can get into an archive only if the
  // link is followed.
  std::filesystem::create_symlink(dir_ / "outside.txt", src_ / "link");
  const std::string folder = src_.path().substr(0, src_.path().size() - 1);
  const std::string stored = StandInStoredPath(folder);
  // RunRar with text on standard input, with the same -1 for a process without an exit code.
  auto fed = [](const std::vector<std::string>& args, const std::string& input) {
    const auto end = RealSystem().RunProcessWithInput(STAND_IN_RAR, args, {}, input).end;
    return end && !end->signaled ? end->code : -1;
  };
  // The CR is cut off along with the line end: the hash below is that of the bare word, and the
  // later runs, fed with a plain LF, match it.
  ASSERT_EQ(fed({"a", archive_, "-inul", "-r", "-ol", "-ow", "-cfg-", "-p", folder}, "тайна\r\n"),
            0);
  std::optional<StandInArchive> archive = ReadStandInArchive(archive_);
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->runs.at(0).password_hash, StandInPasswordHash("тайна"));
  const StandInEntry* link = archive->Find(stored + "/link");
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->link);
  EXPECT_EQ(link->content, dir_ / "outside.txt");
  EXPECT_EQ(fed({"t", archive_, "-inul", "-p"}, "тайна\n"), 0);
  EXPECT_EQ(fed({"t", archive_, "-inul", "-p"}, "wrong\n"), 11);
  // The "/" at the end is needed: after x and the archive, only an argument that ends with one is
  // taken as the destination.
  const std::string out = dir_ / "out/";
  MakeDirs(out);
  ASSERT_EQ(fed({"x", archive_, "-inul", "-p", out}, "тайна\n"), 0);
  // The link made again has the very target that was stored, an absolute path, not one moved below
  // the destination.
  EXPECT_EQ(std::filesystem::read_symlink(out + stored + "/link"), dir_ / "outside.txt");

  ASSERT_EQ(RunRar({"a", dir_ / "followed.rar", "-inul", "-r", folder}), 0);
  const std::optional<StandInArchive> plain = ReadStandInArchive(dir_ / "followed.rar");
  ASSERT_TRUE(plain);
  // Without -ol the entry has the name of the link but the content of the file it leads to.
  const StandInEntry* followed = plain->Find(stored + "/link");
  ASSERT_NE(followed, nullptr);
  EXPECT_FALSE(followed->link);
  EXPECT_EQ(followed->content, "outside");
}
#endif

TEST_F(StandInRarTest, WithoutRecursionOnlyTheTopFolder) {
  // Both files of sub/ are packed, x.tmp included, since no exclusion list is given.
  ASSERT_EQ(RunRar({"a", archive_, "-inul", src_ / "sub"}), 0);
  std::optional<StandInArchive> archive = ReadStandInArchive(archive_);
  ASSERT_TRUE(archive);
  ASSERT_EQ(archive->Entries().size(), 2u);
  ASSERT_EQ(RunRar({"a", archive_, "-inul", src_.path()}), 0);
  // The second run is looked at on its own: four files lie directly in the source folder, and the
  // two from the first run would blur the count of Entries().
  EXPECT_EQ(ReadStandInArchive(archive_)->runs[1].entries.size(), 4u);  // sub/ not entered
}

TEST_F(StandInRarTest, RefusesABadCommandLine) {
  WriteFile(list_, "");
  // Each row breaks one rule: no command, an unknown one, a name to extract, two destinations,
  // something after l's archive, an unknown switch, a level above 5, a level that is no number, a
  // value one above the 15 that ProgramCommand passes, a list without a name, -x without "@", a
  // recovery size without "%", one of 0%, and no source.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"q", archive_, src_.path()},
      {"x", archive_, "name-to-extract.txt"},
      {"x", archive_, src_.path(), dir_.path()},
      {"l", archive_, src_.path()},
      {"a", archive_, "-inul", "-zz", src_.path()},
      {"a", archive_, "-inul", "-m6", src_.path()},
      {"a", archive_, "-inul", "-mx", src_.path()},
      {"a", archive_, "-inul", "-ri16", src_.path()},
      {"a", archive_, "-inul", "-x@", src_.path()},
      {"a", archive_, "-inul", "-xfoo", src_.path()},
      {"a", archive_, "-inul", "-rr3", src_.path()},
      {"a", archive_, "-inul", "-rr0%", src_.path()},
      {"a", archive_, "-inul"},
  };
  for (const std::vector<std::string>& args : bad) {
    std::string text;
    for (const std::string& a : args) text += a + " ";
    EXPECT_EQ(RunRar(args), 7) << text;
    // A refused command line must end the run before anything is packed.
    EXPECT_FALSE(ReadStandInArchive(archive_)) << text;
  }
}

// Every start, a refused one included, leaves its exact arguments in the record.
TEST_F(StandInRarTest, RecordsItsArgumentsWhenAsked) {
  const std::string record = dir_ / "args";
  SetVariable(kRecordedArgumentsVariable, record.c_str());
  // The blank and the newline in one argument test the record itself: a newline also ends a
  // record, so only the NUL after each argument tells the two apart. The exit code of this run is
  // not checked, as that argument is a source that the test never makes.
  const std::vector<std::string> first = {"a", archive_, "-inul", "-m3", "a b\nc", src_.path()};
  const std::vector<std::string> second = {"a", archive_, "-zz", src_.path()};
  RunRar(first);
  // The arguments are recorded before they are parsed, which is why this refused start is in the
  // record too.
  EXPECT_EQ(RunRar(second), 7);
  // From here on started processes do not inherit the variable. The third run must leave no
  // record, and neither must those of later tests in this process.
  SetVariable(kRecordedArgumentsVariable, nullptr);
  RunRar(first);
  EXPECT_EQ(ParseRecordedArguments(ReadFile(record)),
            (std::vector<std::vector<std::string>>{first, second}));
}

TEST_F(StandInRarTest, LogsWhatItCannotReadAndMakesTheArchiveOnlyWithSomethingInIt) {
  WriteFile(list_, "");
  const std::string missing = dir_ / "missing";
  // Nothing to add at all: no archive, the reason in the log.
  ASSERT_EQ(RunRar(ProgramCommand({missing})), 10);
  EXPECT_FALSE(ReadStandInArchive(archive_));
  EXPECT_EQ(platform::DecodeArchiverLog(ReadFile(log_)),
            archive_ + ": Cannot find " + missing + "\n");

  // A file that cannot be opened (a link whose target is gone) and a missing source beside
  // files that can be read: the archive holds those, and the log gets a line for each problem.
  // (POSIX only: a symbolic link needs a privilege on Windows.)
#ifndef _WIN32
  ASSERT_EQ(symlink((dir_ / "gone").c_str(), (src_ / "sub/broken").c_str()), 0);
  // Exit code 1 says that the archive was written but something was left out.
  ASSERT_EQ(RunRar(ProgramCommand({missing, src_ / "sub"})), 1);
  std::optional<StandInArchive> archive = ReadStandInArchive(archive_);
  ASSERT_TRUE(archive);
  // deep.txt and x.tmp; the empty list excludes nothing, and the broken link is not stored.
  EXPECT_EQ(archive->Entries().size(), 2u);
  // The log is appended to, so its first line is still that of the run above. The other two follow
  // the order of the sources: the missing one first, then the link found in sub/.
  EXPECT_EQ(platform::DecodeArchiverLog(ReadFile(log_)),
            archive_ + ": Cannot find " + missing + "\n" + archive_ + ": Cannot find " + missing +
                "\n" + archive_ + ": Cannot open " + (src_ / "sub/broken") + "\n");
#endif
}

TEST_F(StandInRarTest, LeavesADamagedArchiveAlone) {
  WriteFile(archive_, "not an archive");
  // The old bytes are parsed before anything is added; otherwise the new run would be appended to
  // a file that no reader accepts.
  EXPECT_EQ(RunRar({"a", archive_, "-inul", src_.path()}), 2);
  EXPECT_EQ(ReadFile(archive_), "not an archive");
}

// Runs the stand-in with its output into a file; returns the exit code, -1 for a signal.
int RunRarInto(const std::vector<std::string>& args, const std::string& output) {
  std::unique_ptr<platform::ChildProcess> child =
      RealSystem().StartProcess(STAND_IN_RAR, args, {}, output);
  // A process that could not be started counts as -1, too.
  if (!child) return -1;
  const platform::ProcessEnd end = child->Wait();
  return end.signaled ? -1 : end.code;
}

TEST_F(StandInRarTest, ExtractsWithTheStoredPathsAndKeepsExistingFilesWithOMinus) {
  WriteFile(list_, "");
  ASSERT_EQ(RunRar(ProgramCommand({src_ / "sub", src_ / "top.txt"}, "pw")), 0);
  // The common part of all stored paths: the sources are given one by one, yet each is stored
  // under its full path without the leading separator.
  const std::string stored = StandInStoredPath(src_.path().substr(0, src_.path().size() - 1));
  TempDir to;
  // Put there before the extraction, so -o- has a file to keep. It also makes the folders above
  // it, which leaves sub/ as the one folder still to be created.
  WriteFile(to / (stored + "/top.txt"), "kept");
  const std::string output = dir_ / "output";
  ASSERT_EQ(
      RunRarInto({"x", "-y", "-ppw", "-o-", "-idp", "-ilog" + log_, archive_, to.path()}, output),
      0);
  EXPECT_EQ(ReadFile(to / (stored + "/sub/deep.txt")), "deep");
  EXPECT_EQ(ReadFile(to / (stored + "/sub/x.tmp")), "temporary");
  EXPECT_EQ(ReadFile(to / (stored + "/top.txt")), "kept");
  const std::string printed = ReadFile(output);
  // The four blanks are part of what is checked: the word is padded to 12 columns, and whoever
  // reads this output can rely on that.
  EXPECT_NE(printed.find("Creating    " + to.path() + stored + "/sub"), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("Extracting  " + to.path() + stored + "/sub/deep.txt"), std::string::npos);
  EXPECT_EQ(printed.find("top.txt"), std::string::npos);  // kept, so not reported

  // The same extraction with -o+, which now replaces the file that was kept.
  ASSERT_EQ(RunRarInto({"x", "-y", "-ppw", "-o+", "-ilog" + log_, archive_, to.path()}, output), 0);
  EXPECT_EQ(ReadFile(to / (stored + "/top.txt")), "top");
  // Neither a kept nor a replaced file is an error, so nothing is logged.
  EXPECT_EQ(ReadFile(log_), "");
}

TEST_F(StandInRarTest, AnIncludeListExtractsTheMembersItsMasksAndFoldersName) {
  WriteFile(list_, "");
  ASSERT_EQ(RunRar(ProgramCommand({src_ / "sub", src_ / "top.txt"}, "pw")), 0);
  const std::string stored = StandInStoredPath(src_.path().substr(0, src_.path().size() - 1));
  const std::string included = dir_ / "included.lst";
  // The first row is a mask that has to fit the whole stored path, the second a folder without a
  // "/" at its end and with CR LF, which chooses what lies below it. The third shows that the
  // lines add up: a member needs to fit only one of them.
  const struct {
    std::string list;
    bool top, deep;
  } cases[] = {
      {stored + "/t?p.txt\n", true, false},
      {stored + "/sub\r\n", false, true},
      {stored + "/t?p.txt\n" + stored + "/sub\n", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    WriteFile(included, c.list);
    // A new folder for each row, so that files from the row before cannot pass for extracted ones.
    TempDir to;
    ASSERT_EQ(RunRar({"x", "-y", "-ppw", "-inul", "-scfl", "-n@" + included, archive_, to.path()}),
              0);
    EXPECT_EQ(std::filesystem::exists(to / (stored + "/top.txt")), c.top);
    EXPECT_EQ(std::filesystem::exists(to / (stored + "/sub/deep.txt")), c.deep);
  }
}

TEST_F(StandInRarTest, ExtractingWithAWrongOrNoPasswordWritesNothingAndLogsEachFile) {
  ASSERT_EQ(RunRar({"a", archive_, "-inul", "-psecret", src_ / "top.txt"}), 0);
  const std::string stored = StandInStoredPath(src_ / "top.txt");
  TempDir to;
  // A wrong password and an explicit "none" are refused alike: the hash of the one and the missing
  // hash of the other both differ from the recorded hash.
  for (const char* password : {"-pwrong", "-p-"}) {
    EXPECT_EQ(RunRar({"x", "-y", password, "-inul", "-ilog" + log_, archive_, to.path()}), 11);
    EXPECT_FALSE(std::filesystem::exists(to / stored));
  }
  // One line from each of the two runs, despite -inul, which silences only the console. Extraction
  // logs the bare text, without the archive's name that packing puts in front.
  EXPECT_EQ(ReadFile(log_),
            "Incorrect password for " + stored + "\nIncorrect password for " + stored + "\n");
  // A missing archive gives 10 and an existing file that does not parse gives 2, so a caller can
  // tell the two apart.
  EXPECT_EQ(RunRar({"x", "-y", "-p-", "-inul", dir_ / "none.rar", to.path()}), 10);
  WriteFile(dir_ / "bad.rar", "not an archive");
  EXPECT_EQ(RunRar({"x", "-y", "-p-", "-inul", dir_ / "bad.rar", to.path()}), 2);
}

TEST_F(StandInRarTest, ListsTheFilesWithTheirSizes) {
  ASSERT_EQ(RunRar({"a", archive_, "-inul", src_ / "top.txt", src_ / "photo.jpg"}), 0);
  const std::string output = dir_ / "output";
  ASSERT_EQ(RunRarInto({"l", archive_}, output), 0);
  // The line begins with a blank where "*" would mark a password, then the size in 10 columns: ten
  // blanks before "3", nine before "10". The files come in the order of the sources, and 3 + 10
  // makes the 13 of the last line.
  EXPECT_EQ(PrintedLines(ReadFile(output)),
            "Archive: " + archive_ + "\n          3  " + StandInStoredPath(src_ / "top.txt") +
                "\n         10  " + StandInStoredPath(src_ / "photo.jpg") +
                "\n13 bytes in 2 files\n");
}

TEST_F(StandInRarTest, HoldsUntilEndedWhenAsked) {
  SetVariable(kHoldVariable, "1");
  // No archive exists at this path, so a child that did not hold would end by itself with code 10
  // and not by Terminate.
  std::unique_ptr<platform::ChildProcess> child =
      RealSystem().StartProcess(STAND_IN_RAR, {"x", "-y", "-p-", archive_, dir_.path()}, {}, {});
  // The child got its copy of the environment when it started and goes on holding. Left set, the
  // variable would make the extractions and listings of later tests hang.
  SetVariable(kHoldVariable, nullptr);
  ASSERT_NE(child, nullptr);
  child->Terminate();
#ifdef _WIN32
  EXPECT_EQ(child->Wait(), platform::ProcessEnd::Exited(1));  // TerminateProcess's exit code
#else
  // The end has to show as a signal, not as an exit code: the waiting child does not catch
  // SIGTERM.
  EXPECT_EQ(child->Wait(), platform::ProcessEnd::Signaled(SIGTERM));
#endif
}

// rar t: 0 for a whole archive with the right password, 3 for a damaged or missing one, 11 for a
// wrong or missing password; -p- asks for none.
TEST_F(StandInRarTest, TestsAnArchive) {
  ASSERT_EQ(RunRar({"a", archive_, "-inul", "-psecret", src_ / "sub"}), 0);
  EXPECT_EQ(RunRar({"t", "-y", "-psecret", "-inul", archive_}), 0);
  EXPECT_EQ(RunRar({"t", "-y", "-pwrong", "-inul", archive_}), 11);
  // With -p- there is no hash to compare, which differs from the recorded one just as a wrong hash
  // does.
  EXPECT_EQ(RunRar({"t", "-y", "-p-", "-inul", archive_}), 11);
  const std::string plain = dir_ / "plain.rar";
  ASSERT_EQ(RunRar({"a", plain, "-inul", src_ / "sub"}), 0);
  EXPECT_EQ(RunRar({"t", "-y", "-p-", "-inul", plain}), 0);
  const std::string bytes = ReadFile(plain);
  // With one byte gone, the last entry announces more content than is left, and the parser refuses
  // the whole archive.
  WriteFile(plain, bytes.substr(0, bytes.size() - 1));
  EXPECT_EQ(RunRar({"t", "-y", "-p-", "-inul", plain}), 3);
  // t gives 3 for a missing archive as well, unlike x, which gives 10.
  EXPECT_EQ(RunRar({"t", "-y", "-p-", "-inul", dir_ / "missing.rar"}), 3);
}

TEST(StandInArchive, RejectsTruncatedBytes) {
  StandInRun run;
  run.entries.push_back({"a/b.txt", 5, "hello", 3});
  const std::string bytes = std::string(kStandInMagic) + FormatStandInRun(run);
  // The whole archive has to parse first, so that a refusal below can come only from the cut.
  ASSERT_TRUE(ParseStandInArchive(bytes));
  EXPECT_EQ(ParseStandInArchive(bytes)->Entries()[0].content, "hello");
  // Tries every shorter, non-empty beginning, so the cut falls once at each place in the magic,
  // the two header lines, the path and the content.
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    if (cut == kStandInMagic.size()) continue;  // the magic alone is an empty archive
    EXPECT_FALSE(ParseStandInArchive(bytes.substr(0, cut))) << cut;
  }
}

}  // namespace
}  // namespace rezerv::testing
