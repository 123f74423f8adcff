// The stored file types end to end: the list the archiver receives for a configuration file
// without the key, for one the program made itself at its first start, and for one set by hand,
// and the list the saved file keeps afterwards.

#include <gmock/gmock.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "program/program.h"
#include "scripted_frontend.h"
#include "stand_in_rar/recorded_arguments.h"
#include "support/task_builder.h"

namespace rezerv::testing {
namespace {

// What every configuration file written before the list was a setting has been packed with.
constexpr const char* kOldList = "*.rar;*.arj;*.zip;*.jpg;*.jpeg;*.mp3;*.cab";

class StoredTypesE2eTest : public ProgramFolder {
 protected:
  void SetUp() override {
    InstallArchiver();
    SetEnvironment(kRecordedArgumentsVariable, path("args"));
    WriteFile(path("data/Docs/report.docx"), "docx");
    std::filesystem::create_directories(path("copies"));
  }

  // [Settings] as a program that knows only the old keys writes it, with one more line.
  std::string OldSettings(const std::string& extra = "") const {
    return "[Settings]\nBackupPath=" + path("copies/") +
           "\nReservedPath=\nDailyPath=Daily/\nPeriodicalyPath=Periodicaly/\nWeeklyPath=Weekly/\n"
           "MonthlyPath=Monthly/\nDiskQuota=0\nLogFileRowCount=500\nReportType=0\n"
           "NumberOfTasks=1\nNumberOfSchedules=0\nRAR_CompressMetod=3\nRAR_ShowMessage=0\n"
           "RAR_UseNTFSstream=0\nActivateSort=0\nShowFreeSpaceOnStartup=0\n"
           "ShowArchErrorOnLog=1\nSMTPServer=\nSMTPPort=25\nMailTo=\nMailFrom=\nMailPager=\n"
           "MailReportDetails=0\n" +
           extra;
  }
  std::string DocsTask() const {
    return TaskBuilder("Docs")
        .EditorDefaults()
        .Directory("\"" + path("data/Docs") + "\"")
        .Days("1111111")
        .Section(1);
  }

  // The -ms switch of every packing the stand-in archiver was started for.
  std::vector<std::string> StoredTypesSwitches() const {
    std::vector<std::string> switches;
    for (const std::vector<std::string>& args : ParseRecordedArguments(ReadFile(path("args")))) {
      if (args.empty() || args[0] != "a") continue;
      for (const std::string& arg : args) {
        if (arg.starts_with("-ms")) switches.push_back(arg);
      }
    }
    return switches;
  }

  // A batch run, as the scheduler starts it; its one packing's -ms switch.
  std::vector<std::string> RunBatch() {
    StartLikeAScheduler(false);
    const ProgramRun run = Run();
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    return StoredTypesSwitches();
  }
};

TEST_F(StoredTypesE2eTest, AFileWithoutTheKeyKeepsTheOldListByteForByte) {
  WriteConfig(OldSettings() + DocsTask());
  EXPECT_EQ(RunBatch(), std::vector<std::string>{std::string("-ms") + kOldList});
  // The save writes the list out, so the next start packs the same way.
  EXPECT_EQ(IniValue(ConfigLines(), "Settings", "StoredTypes"), kOldList);
  EXPECT_EQ(RunBatch().back(), std::string("-ms") + kOldList);
}

TEST_F(StoredTypesE2eTest, AListSetByHandIsUsedAsWritten) {
  WriteConfig(OldSettings("StoredTypes=*.vhd;docx;IMG_????.JPG\n") + DocsTask());
  EXPECT_EQ(RunBatch(), std::vector<std::string>{"-ms*.vhd;docx;IMG_????.JPG"});
  EXPECT_EQ(IniValue(ConfigLines(), "Settings", "StoredTypes"), "*.vhd;docx;IMG_????.JPG");
}

// The first start (no configuration file: the window) writes the longer list out; a task the
// administrator adds to that file then packs with it.
TEST_F(StoredTypesE2eTest, ANewConfigurationStoresTodaysCompressedFormats) {
  TestSystem system;
  system.SetProgramDir(program_dir());
  system.SetVariable("XDG_CONFIG_HOME", path("config"));
  ASSERT_EQ(RunProgram(system, {"rezerv"},
                       [](ProgramState& state, const std::string&) {
                         return std::make_unique<ScriptedFrontend>(state, [](ScriptedWindows&) {});
                       }),
            0);
  std::vector<std::string> lines = ConfigLines();
  const std::string list = IniValue(lines, "Settings", "StoredTypes");
  EXPECT_THAT(list, ::testing::StartsWith(std::string(kOldList) + ";"));
  for (const char* type : {"*.docx", "*.xlsx", "*.pptx", "*.odt", "*.pdf", "*.png", "*.7z", "*.zst",
                           "*.mp4", "*.mkv", "*.flac", "*.heic", "*.webp"}) {
    EXPECT_THAT(list, ::testing::HasSubstr(std::string(";") + type)) << type;
  }

  std::string text;
  for (std::string& line : lines) {
    if (line == "NumberOfTasks=0") line = "NumberOfTasks=1";
    text += line + "\n";
  }
  WriteConfig(text + DocsTask());
  EXPECT_EQ(RunBatch(), std::vector<std::string>{"-ms" + list});
}

}  // namespace
}  // namespace rezerv::testing
