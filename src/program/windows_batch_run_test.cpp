// A batch run on Windows (under wine in CI) with the stand-in archiver built for Windows: a task
// named in Cyrillic over Cyrillic folders, archives under C:\..., the rotation planned on one
// day and carried out on a later one, the log and the configuration in Windows-1251 with CR LF,
// and a configuration written by the Linux build that is read with only its paths changed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/text_codec.h"
#include "program/program.h"
#include "support/test_system.h"
#include "support/wide_path.h"

namespace rezerv {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A configuration as the Linux build writes it (the keys of every section in its order), with
// {ROOT} and {DATA} where its paths stand.
constexpr char kLinuxConfig[] =
    "[Settings]\n"
    "BackupPath={ROOT}\n"
    "ReservedPath=\n"
    "DailyPath=Ежедневно\\\n"
    "PeriodicalyPath=Periodicaly\\\n"
    "WeeklyPath=Еженедельно\\\n"
    "MonthlyPath=Monthly\\\n"
    "YearlyPath=Yearly\\\n"
    "DiskQuota=0\n"
    "LogFileRowCount=500\n"
    "ReportType=0\n"
    "NumberOfTasks=1\n"
    "NumberOfSchedules=0\n"
    "RAR_CompressMetod=3\n"
    "RAR_ShowMessage=0\n"
    "RAR_UseNTFSstream=0\n"
    "ActivateSort=1\n"
    "ShowFreeSpaceOnStartup=0\n"
    "ShowArchErrorOnLog=1\n"
    "SMTPServer=\n"
    "SMTPPort=25\n"
    "MailTo=\n"
    "MailFrom=\n"
    "MailPager=\n"
    "MailReportDetails=0\n"
    "SMTPSecurity=0\n"
    "SMTPUser=\n"
    "SMTPPassword=\n"
    "SMTPCAFile=\n"
    "[Task1]\n"
    "TaskName=Документы отдела\n"
    "Directory=\"{DATA}\"\n"
    "Exceptions=tmp;\n"
    "Daily=31\n"
    "Weekly=16\n"
    "WeeklyDay_Monday=1\n"
    "WeeklyDay_Tuesday=1\n"
    "WeeklyDay_Wednesday=1\n"
    "WeeklyDay_Thursday=1\n"
    "WeeklyDay_Friday=1\n"
    "WeeklyDay_Saturday=1\n"
    "WeeklyDay_Sunday=1\n"
    "Monthly=12\n"
    "MonthlyFirstOrLastWeek=0\n"
    "Yearly=70\n"
    "YearlyMounth=0\n"
    "TaskOnOff=1\n"
    "TaskLastRun=\n"
    "TaskPassword=\n";

std::string Replaced(std::string text, const std::string& mark, const std::string& value) {
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
    text.replace(at, mark.size(), value);
    at += value.size();
  }
  return text;
}

// The text with every LF made CR LF.
std::string WithCrLf(const std::string& text) { return Replaced(text, "\n", "\r\n"); }

bool HasOnlyCrLfLineEnds(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
  }
  return !bytes.empty() && bytes.ends_with("\r\n");
}

class WindowsBatchRunTest : public ::testing::Test {
 protected:
  WindowsBatchRunTest() {
    system_.SetProgramDir(program_);
    testing::MakeDirs(program_);
    std::filesystem::copy_file(testing::PathOf(STAND_IN_RAR),
                               testing::PathOf(program_ + "rar.exe"));
    WriteFile(data_ + "Отчёт.txt", "отчёт");
    WriteFile(data_ + "Подпапка\\Смета.xls", "смета");
    WriteFile(data_ + "Черновик.tmp", "черновик");
    system_.SetVariable("APPDATA", temp_ / "AppData");
  }

  int RunOn(const platform::DateTime& day) {
    system_.SetNow(day);
    return RunProgram(system_, {program_ + "rezerv.exe"}, [](ProgramState&, const std::string&) {
      ADD_FAILURE() << "a batch run makes no window";
      return std::unique_ptr<Frontend>();
    });
  }

  TempDir temp_;
  const std::string program_ = temp_ / "Программа\\";
  const std::string root_ = temp_ / "Копии\\";
  const std::string data_ = temp_ / "Данные\\Документы\\";
  testing::TestSystem system_;
};

TEST_F(WindowsBatchRunTest, ArchivesAndRotatesOverSeveralDaysInTheWindowsForms) {
  ASSERT_TRUE(root_.starts_with("C:\\")) << root_;
  const std::string data = data_.substr(0, data_.size() - 1);  // as the folder picker gives it
  const std::string config = Replaced(Replaced(kLinuxConfig, "{ROOT}", root_), "{DATA}", data);
  WriteFile(program_ + "Backup.cfg", *platform::EncodeWindows1251(WithCrLf(config)));

  const std::string daily = root_ + "Ежедневно\\Документы отдела\\";
  const std::string weekly = root_ + "Еженедельно\\Документы отдела\\";
  EXPECT_EQ(RunOn({2024, 3, 4, 10, 0, 0}), kExitDone);  // Monday
  EXPECT_TRUE(system_.FileExists(daily + "20240304_Документы отдела.rar"));
  EXPECT_EQ(RunOn({2024, 3, 5, 10, 0, 0}), kExitDone);
  // On the next Monday the first Monday's copy moves to the weekly folder.
  EXPECT_EQ(RunOn({2024, 3, 11, 10, 0, 0}), kExitDone);
  EXPECT_FALSE(system_.FileExists(daily + "20240304_Документы отдела.rar"));
  EXPECT_TRUE(system_.FileExists(weekly + "20240304_Документы отдела.rar"));
  EXPECT_TRUE(system_.FileExists(daily + "20240305_Документы отдела.rar"));
  EXPECT_TRUE(system_.FileExists(daily + "20240311_Документы отдела.rar"));

  // The stand-in was given the Cyrillic paths intact and left the excluded type out.
  const std::string archive = ReadFile(weekly + "20240304_Документы отдела.rar");
  EXPECT_NE(archive.find("Отчёт.txt"), std::string::npos);
  EXPECT_NE(archive.find("Смета.xls"), std::string::npos);
  EXPECT_EQ(archive.find("Черновик.tmp"), std::string::npos);
  EXPECT_FALSE(system_.FileExists(program_ + "Документы отдела.tmp"));

  // Both files stay Windows-1251 with CR LF; the configuration keeps the Linux build's layout
  // with the run's dates and the planned operations added.
  const std::string saved = ReadFile(program_ + "Backup.cfg");
  EXPECT_TRUE(HasOnlyCrLfLineEnds(saved));
  EXPECT_EQ(platform::DetectTextEncoding(saved), platform::TextEncoding::kWindows1251);
  const std::string text = platform::DecodeWindows1251(saved);
  EXPECT_NE(text.find("BackupPath=" + root_ + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("TaskName=Документы отдела\r\n"), std::string::npos);
  EXPECT_NE(text.find("Directory=\"" + data + "\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("TaskLastRun=11.03.2024\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Schedule1]\r\n"), std::string::npos);
  EXPECT_EQ(text.find("FileName=20240304_Документы отдела.rar\r\nDate=20240311"), std::string::npos)
      << "the move carried out on 11 March is no longer planned";

  const std::string log = ReadFile(program_ + "Backup.log");
  EXPECT_TRUE(HasOnlyCrLfLineEnds(log));
  EXPECT_EQ(platform::DetectTextEncoding(log), platform::TextEncoding::kWindows1251);
  const std::string log_text = platform::DecodeWindows1251(log);
  EXPECT_NE(log_text.find("2024-03-11 10:00:00     Задачу по перемещению файла " + daily +
                          "20240304_Документы отдела.rar в файл " + weekly +
                          "20240304_Документы отдела.rar выполнена успешно!"),
            std::string::npos)
      << log_text;
}

}  // namespace
}  // namespace rezerv
