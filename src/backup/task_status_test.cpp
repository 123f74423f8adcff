// The status of the backups: the newest good copy of each switched-on task, whether a due day
// passed without one, and the space the copies need.

#include "backup/task_status.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/disk_identity.h"
#include "platform/error.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"
#include "support/mem_system.h"
#include "support/native_path.h"
#include "support/task_builder.h"

namespace rezerv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Native;

// Ages and missed days in these tests count back from this day: 3 March is a Sunday, 1 March a
// Friday, and 2024 has a 29 February.
constexpr platform::DateTime kMonday{2024, 3, 4, 10, 0, 0};  // Monday 4 March 2024
// 314572800 bytes. The JSON test spells multiples of it as plain digits, 3145728000 for ten of
// them, so a change here must be carried over there.
constexpr uint64_t k300MB = 300ull * 1024 * 1024;

// Just the date and the size matter to the counts; the folder, the root and the paths are fillers,
// given in the field order of FoundCopy.
FoundCopy CopyOf(const std::string& date_stamp, uint64_t size = k300MB) {
  return {date_stamp, CopyFolder::kDaily, CopyRoot::kMain, "/main/", "/main/x", size};
}

// Puts the one task into row 0 of a fresh table and takes its status as of kMonday. The table ends
// with this call, so a TaskStatus must not refer back to it.
TaskStatus StatusOf(const testing::TaskBuilder& builder, const std::vector<FoundCopy>& copies,
                    bool today_counts = false) {
  StringTable tasks(kTaskColumnCount);
  builder.AddTo(tasks);
  return StatusOfTask(TaskView(tasks, 0), copies, kMonday, today_counts);
}

// The due days that passed without a good copy, by the weekday flags, the copies on disk and
// TaskLastRun; today counts only for the report at the end of a run.
TEST(TaskStatusTest, CountsTheDueDaysWithoutAGoodCopy) {
  struct Case {
    const char* what;
    // Seven flags, Monday first: "0000011" makes Saturday and Sunday the due days.
    const char* days;
    std::vector<std::string> copies;
    // Written dd.mm.yyyy, unlike the yyyymmdd stamps of the copies. The later of the two dates
    // counts as the newest copy, and a text that is no real date is ignored.
    const char* last_run;
    bool today_counts;
    std::string newest;
    int age;
    // The due days after the newest copy up to yesterday, or up to today when today_counts. With
    // weekends due and the last run on Saturday 24 February, 25 February, 2 March and 3 March make
    // 3.
    int missed;
  } cases[] = {
      {"copied yesterday, today not yet run", "1111111", {"20240303"}, "", false, "20240303", 1, 0},
      {"copied yesterday, today's run made none",
       "1111111",
       {"20240303"},
       "",
       true,
       "20240303",
       1,
       1},
      {"copied on Friday, the weekend missed",
       "1111111",
       {"20240301", "20240229"},
       "",
       false,
       "20240301",
       3,
       2},
      {"Mondays only, last Monday's copy", "1000000", {"20240226"}, "", false, "20240226", 7, 0},
      {"Mondays only, today's run made none", "1000000", {"20240226"}, "", true, "20240226", 7, 1},
      {"copied today", "1111111", {"20240304"}, "", true, "20240304", 0, 0},
      {"the newer copy is on a disk that is away",
       "1111111",
       {"20240301"},
       "03.03.2024",
       false,
       "20240303",
       1,
       0},
      {"only TaskLastRun", "0000011", {}, "24.02.2024", false, "20240224", 9, 3},
      {"a TaskLastRun that is no date",
       "1111111",
       {"20240303"},
       "31.02.2024",
       false,
       "20240303",
       1,
       0},
  };
  for (const Case& c : cases) {
    std::vector<FoundCopy> copies;
    for (const std::string& stamp : c.copies) copies.push_back(CopyOf(stamp));
    const TaskStatus status =
        StatusOf(testing::TaskBuilder("Docs").EditorDefaults().Days(c.days).LastRun(c.last_run),
                 copies, c.today_counts);
    EXPECT_EQ(status.newest_copy, c.newest) << c.what;
    EXPECT_EQ(status.age_days, c.age) << c.what;
    EXPECT_EQ(status.missed_days, c.missed) << c.what;
    // Once some copy is known, one missed due day is enough to be overdue; age alone is not, as
    // the Mondays-only task with its copy 7 days old shows.
    EXPECT_EQ(status.Overdue(), c.missed > 0) << c.what;
    // Holds for the case with no copy on disk too: a valid TaskLastRun is proof enough that a copy
    // was made.
    EXPECT_FALSE(status.never_copied) << c.what;
  }
}

// With no copy there is no date to count missed days from, so never_copied itself makes the task
// overdue. The age stays empty, because 0 would read as copied today.
TEST(TaskStatusTest, ATaskWithoutAnyCopyIsOverdueUnlessItIsNeverDue) {
  const TaskStatus never = StatusOf(testing::TaskBuilder("Docs").EditorDefaults(), {});
  EXPECT_TRUE(never.never_copied);
  EXPECT_TRUE(never.Overdue());
  EXPECT_EQ(never.age_days, std::nullopt);
  // With no weekday switched on no copy can be late, so even a task without copies is not overdue.
  const TaskStatus not_due =
      StatusOf(testing::TaskBuilder("Docs").EditorDefaults().Days("0000000"), {});
  EXPECT_FALSE(not_due.Overdue());
}

// The copies the counts keep: the default task keeps 31 daily, 16 weekly, 12 monthly and one
// yearly copy; each later kind only when the one before it is made.
TEST(TaskStatusTest, KeptCopiesFollowTheCounts) {
  struct Case {
    const char* what;
    testing::TaskBuilder task;
    // The sum over the kinds. One due day a week within 31 days gives 31 / 7, rounded up to 5.
    // Where a kind falls away the later ones go with it: without the monthly copy the yearly one
    // is gone too, leaving 31 + 16.
    int kept;
  } cases[] = {
      {"defaults", testing::TaskBuilder().EditorDefaults(), 31 + 16 + 12 + 1},
      {"Mondays only", testing::TaskBuilder().EditorDefaults().Days("1000000"), 5 + 16 + 12 + 1},
      {"kept under a week: no weekly copy", testing::TaskBuilder().EditorDefaults().Daily("5"), 5},
      {"no monthly week", testing::TaskBuilder().EditorDefaults().MonthlyWeek("2"), 31 + 16},
      {"no yearly copy", testing::TaskBuilder().EditorDefaults().Yearly("0"), 31 + 16 + 12},
      {"never due: the newest copy", testing::TaskBuilder().EditorDefaults().Days("0000000"), 1},
  };
  for (const Case& c : cases) {
    // A new table for each case, so that row 0 is the task just added and not the first case's.
    StringTable tasks(kTaskColumnCount);
    c.task.AddTo(tasks);
    EXPECT_EQ(KeptCopies(TaskView(tasks, 0)), c.kept) << c.what;
  }
  StringTable tasks(kTaskColumnCount);
  // A count that is no number must throw; taken as 0 it would quietly understate the copies kept.
  testing::TaskBuilder().EditorDefaults().Weekly("x").AddTo(tasks);
  EXPECT_THROW(KeptCopies(TaskView(tasks, 0)), Error);
}

// The older copy has a size of 1 byte, so a need worked out from the wrong archive or from an
// average would show at once.
TEST(TaskStatusTest, SpaceNeedIsTheKeptCopiesTimesTheNewestArchive) {
  const TaskStatus status = StatusOf(testing::TaskBuilder("Docs").EditorDefaults().Days("1010100"),
                                     {CopyOf("20240301", k300MB), CopyOf("20240229", 1)});
  EXPECT_EQ(status.newest_size, k300MB);
  // Three due days a week within 31 days give 31 * 3 / 7 = 13.3, rounded up to 14 daily copies.
  EXPECT_EQ(status.kept_copies, 14 + 16 + 12 + 1);
  EXPECT_EQ(status.space_need, (14 + 16 + 12 + 1) * k300MB);
  // The week starts tomorrow: from 5 to 11 March the due days are the 6th, the 8th and the 11th.
  // Today's Monday is left out.
  EXPECT_EQ(status.next_week_need, 3 * k300MB) << "Wednesday, Friday and next Monday";
  // Here the unreadable count does not throw as it does from KeptCopies: the status comes back
  // with the two numbers that rest on it empty, so one bad task need not spoil a report.
  const TaskStatus unknown =
      StatusOf(testing::TaskBuilder("Docs").EditorDefaults().Daily(""), {CopyOf("20240301")});
  EXPECT_EQ(unknown.kept_copies, std::nullopt);
  EXPECT_EQ(unknown.space_need, std::nullopt);
}

// Filled by hand, so the tests of the output do not depend on the counting. It holds one task in
// order, one with two missed days and one never copied, with too little space for the week.
StatusReport SampleReport() {
  StatusReport report;
  report.today = "20240304";
  report.root = "/backup/";
  report.free_bytes = 10 * k300MB;
  TaskStatus docs;
  docs.name = "Docs";
  docs.newest_copy = "20240303";
  docs.age_days = 1;
  docs.newest_size = k300MB;
  docs.kept_copies = 60;
  docs.space_need = 60 * k300MB;
  docs.next_week_need = 7 * k300MB;
  // Copied once docs is complete, so mail has the same archive size, kept copies and space needs;
  // just the name and the dates differ.
  TaskStatus mail = docs;
  mail.name = "Почта \"офис\"";
  mail.newest_copy = "20240301";
  mail.age_days = 3;
  mail.missed_days = 2;
  TaskStatus fresh;
  fresh.name = "Новая";
  fresh.never_copied = true;
  fresh.kept_copies = 60;
  fresh.space_need = 0;
  report.tasks = {docs, mail, fresh};
  // 7 copies each for docs and mail and none for fresh, whose size is unknown: 4200 MB against
  // 3000 MB free, which brings up the warning.
  report.next_week_need = 14 * k300MB;
  return report;
}

TEST(TaskStatusTest, TheTableShowsEachTaskAndWarnsWhenTheWeekDoesNotFit) {
  StatusReport report = SampleReport();
  const std::vector<std::string> lines = StatusLines(report);
  // Two head lines, three tasks, the free space and the warning. Task i therefore stands on line i
  // + 2, which the checks below rely on.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Состояние задач на 04.03.2024:");
  // The lone "-" is the disk column, as docs names no disk. 60 x 300 MB are 18000 MB or 17.6 GB,
  // and the table cuts this to 17.
  EXPECT_THAT(lines[2], ::testing::MatchesRegex("Docs +03\\.03\\.2024 +- +1 дн\\. +нет +60 x 300 "
                                                "Мбайт = 17 Гбайт"));
  EXPECT_THAT(lines[3], HasSubstr("01.03.2024"));
  EXPECT_THAT(lines[3], HasSubstr(" 2 раза "));
  // The Russian word follows the last digit, except that 11 to 14 go by the last two: 22 takes the
  // form of 2, but 12 and 111 take the form used for many.
  for (const auto& [missed, text] : std::vector<std::pair<int, std::string>>{{1, " 1 раз "},
                                                                             {4, " 4 раза "},
                                                                             {12, " 12 раз "},
                                                                             {22, " 22 раза "},
                                                                             {111, " 111 раз "}}) {
    report.tasks[1].missed_days = missed;
    EXPECT_THAT(StatusLines(report)[3], HasSubstr(text));
  }
  EXPECT_THAT(lines[4],
              ::testing::MatchesRegex("Новая +- +- +- +нет копий +60 x 0 кбайт = 0 кбайт"));
  EXPECT_EQ(lines[5],
            "Свободно на диске /backup/: 3000 Мбайт; копиям следующей недели нужно 4200 "
            "Мбайт.");
  EXPECT_EQ(lines[6],
            "ВНИМАНИЕ! Свободного места на диске /backup/ (3000 Мбайт) не хватит для "
            "копий следующей недели (4200 Мбайт)!");
  // The columns line up, whatever the letters of the names.
  const auto column = [](const std::string& line, const char* text) {
    // The find gives a byte offset, and a Cyrillic letter takes two bytes in UTF-8, so the text
    // before it is counted in characters to get the column seen on screen.
    return platform::CharCount(line.substr(0, line.find(text)));
  };
  EXPECT_EQ(column(lines[2], "1 дн."), column(lines[3], "3 дн."));

  // Without a known free space no shortage can be claimed: the warning goes and the free space
  // line becomes the last.
  report.free_bytes = std::nullopt;
  EXPECT_THAT(StatusLines(report).back(), HasSubstr("Свободно на диске /backup/: неизвестно;"));
}

TEST(TaskStatusTest, JsonHoldsTheSameWithNamesEscaped) {
  StatusReport report = SampleReport();
  // Leaves mail at index 0 and fresh at index 1. The report's own week need is not summed again,
  // so it stays at 14 archives in the expected text.
  report.tasks.erase(report.tasks.begin());
  // A quote, a backslash and a control character: the three kinds that JSON does not allow bare
  // inside a string.
  report.tasks[0].name = "a\"b\\c\x01";
  // The leading zero shows that the id is written as 16 hex digits. It goes out as a string, since
  // many JSON readers round numbers above 2^53.
  report.tasks[0].disk_id = 0x01ab000000000000;
  report.tasks[0].disk = "Диск 01AB";
  EXPECT_EQ(
      StatusJson(report),
      "{\"date\":\"2024-03-04\",\"root\":\"/backup/\",\"free_bytes\":3145728000,"
      "\"next_week_bytes\":4404019200,\"short_of_space\":true,\"tasks\":["
      "{\"name\":\"a\\\"b\\\\c\\u0001\",\"newest_copy\":\"2024-03-01\",\"disk\":\"Диск 01AB\","
      "\"disk_id\":\"01ab000000000000\","
      "\"age_days\":3,\"overdue\":true,\"missed_days\":2,\"newest_size\":314572800,"
      "\"kept_copies\":60,\"space_need\":18874368000,\"next_week_bytes\":2202009600},"
      "{\"name\":\"Новая\",\"newest_copy\":null,\"disk\":null,\"disk_id\":null,\"age_days\":null,"
      "\"overdue\":true,\"missed_days\":0,\"newest_size\":0,\"kept_copies\":60,"
      "\"space_need\":0,\"next_week_bytes\":0}]}\n");
}

TEST(TaskStatusTest, PagerLinesAndExitCodeNameTheOverdueTasks) {
  StatusReport report = SampleReport();
  std::vector<std::string> shown;
  // The lines come in KOI8-R, so they are decoded before being compared with the UTF-8 literals;
  // the check of the first line's bytes follows below.
  for (const std::string& line : OverduePagerLines(report)) {
    shown.push_back(platform::DecodeKoi8r(line));
  }
  EXPECT_THAT(shown,
              ElementsAre("ПРОСРОЧЕНО: Почта \"офис\" 3 дн.", "ПРОСРОЧЕНО: Новая нет копий"));
  EXPECT_EQ(OverduePagerLines(report)[0],
            *platform::EncodeKoi8r("ПРОСРОЧЕНО: Почта \"офис\" 3 дн."));

  // The worst task sets the code: 2 for a task never copied or with two missed days, 1 for a
  // single missed day, 0 when none is overdue. Each step below removes the worst cause left.
  EXPECT_EQ(StatusExitCode(report), 2) << "a task without a copy";
  report.tasks.pop_back();
  EXPECT_EQ(StatusExitCode(report), 2) << "two due days missed";
  report.tasks[1].missed_days = 1;
  EXPECT_EQ(StatusExitCode(report), 1);
  report.tasks[1].missed_days = 0;
  EXPECT_EQ(StatusExitCode(report), 0);
  EXPECT_TRUE(OverduePagerLines(report).empty());
}

// Over a program folder: the copies found in both roots, switched-off tasks left out, and the
// free space of the main root's disk (the root drive, where Windows looks it up too).
TEST(TaskStatusTest, CollectStatusReadsTheCopiesOnDisk) {
  testing::MemSystem system;  // Monday 4 March 2024
  ProgramState state(system);
  state.context.ProgramDir = Native("/opt/rezerv/");
  state.settings.BackupPath = Native("/main/");
  state.settings.ReservedPath = Native("/reserve/");
  // The free space is set on the root drive, not on /main/, and must still be found for the main
  // root.
  system.SetDrive(Native("/"), 5 * k300MB);
  system.AddFolder(Native("/reserve"));
  system.AddFile(Native("/main/Weekly/Docs/20240226_Docs.rar"), "weekly");
  system.AddFile(Native("/reserve/Daily/Docs/20240302_Docs.rar"), "newest");
  // Newer by its name than the copy of 2 March. Counted as good, it would hide that Sunday passed
  // without a copy, and missed_days would be 0.
  system.AddFile(Native("/main/Daily/Docs/20240303_Docs.damaged.rar"), "damaged");
  testing::TaskBuilder("Docs").EditorDefaults().AddTo(state.TaskGrid);
  testing::TaskBuilder("Off").EditorDefaults().OnOff("0").AddTo(state.TaskGrid);
  const StatusReport report = CollectStatus(state, system.Now(), false);
  ASSERT_EQ(report.tasks.size(), 1u);
  EXPECT_EQ(report.tasks[0].newest_copy, "20240302") << "a damaged archive is no copy";
  EXPECT_EQ(report.tasks[0].newest_size, 6u);
  EXPECT_EQ(report.tasks[0].missed_days, 1);
  EXPECT_EQ(report.free_bytes, 5 * k300MB);
  // Seven daily copies of the 6 bytes in "newest"; the switched-off task adds nothing.
  EXPECT_EQ(report.next_week_need, 7 * 6u);
  EXPECT_FALSE(report.ShortOfSpace());
  EXPECT_EQ(report.today, "20240304");
}

// The disk of the newest copy: the identity of the root it lies under, or, for a copy on a disk
// away (known from TaskLastRun), the identity its planned operations carry.
TEST(TaskStatusTest, CollectStatusNamesTheDiskOfTheNewestCopy) {
  testing::MemSystem system;  // Monday 4 March 2024
  ProgramState state(system);
  state.context.ProgramDir = Native("/opt/rezerv/");
  state.settings.BackupPath = "backup/";  // relative: under the program folder
  const uint64_t here = 0x1234000000000abc, away = 0xfeed000000000001, other = 0x42;
  system.AddFile(Native("/opt/rezerv/backup/.rezerv-disk"), DiskIdentityText({here, "Синий"}));
  system.AddFile(Native("/opt/rezerv/backup/Daily/Docs/20240303_Docs.rar"), "newest");
  system.AddFile(Native("/opt/rezerv/backup/Daily/Mail/20240301_Mail.rar"), "older");
  testing::TaskBuilder("Docs").EditorDefaults().AddTo(state.TaskGrid);
  testing::TaskBuilder("Mail").EditorDefaults().LastRun("03.03.2024").AddTo(state.TaskGrid);
  testing::TaskBuilder("Lost").EditorDefaults().LastRun("02.03.2024").AddTo(state.TaskGrid);
  // The first row has the date of the lost copy but the archive name of Docs, so a match by date
  // alone would give Lost the disk other. The two Mail rows agree on away.
  state.RenameGrid.Assign({{"1", "0", "20240302_Docs.rar", "20240310", other},
                           {"1", "3", "20240303_Mail.rar", "20240310", away},
                           {"1", "0", "20240303_Mail.rar", "20240401", away}});

  StatusReport report = CollectStatus(state, system.Now(), false);
  ASSERT_EQ(report.tasks.size(), 3u);
  EXPECT_EQ(report.tasks[0].disk_id, here);
  EXPECT_EQ(report.tasks[0].disk, "Синий");
  EXPECT_EQ(report.tasks[1].newest_copy, "20240303");
  EXPECT_EQ(report.tasks[1].disk_id, away);
  // No identity file of that disk is at hand to give its name, so the id in hex stands in for it.
  EXPECT_EQ(report.tasks[1].disk, "feed000000000001");
  EXPECT_EQ(report.tasks[2].disk_id, 0u) << "no record names the disk of that copy";
  EXPECT_EQ(report.tasks[2].disk, "");
  EXPECT_THAT(StatusLines(report)[2],
              ::testing::MatchesRegex("Docs +03\\.03\\.2024 +Синий +1 дн\\..*"));

  // A root without an identity file names no disk.
  ASSERT_TRUE(system.DeleteFile(Native("/opt/rezerv/backup/.rezerv-disk")));
  // The identity is read anew at each CollectStatus, so the deleted file already shows in this
  // report.
  report = CollectStatus(state, system.Now(), false);
  EXPECT_EQ(report.tasks[0].disk_id, 0u);
  EXPECT_EQ(report.tasks[0].disk, "");
}

}  // namespace
}  // namespace rezerv
