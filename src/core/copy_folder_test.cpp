/*
 * Takes each folder through its code and back, then checks the codes and texts that have no
 * sub-path.
 */
#include "core/copy_folder.h"

#include <gtest/gtest.h>

#include "core/program_state.h"

namespace rezerv {
namespace {

TEST(CopyFolder, CodesReadBackAsTheirFoldersAndSubPaths) {
  ProgramSettings settings;
  // One field gets a known text so that the last check can compare content as well as addresses.
  settings.YearlyPath = "Годовые/";
  const struct {
    CopyFolder folder;
    const char* code;
    const std::string* sub_path;
  } cases[] = {
      {CopyFolder::kDaily, "1", &settings.DailyPath},
      {CopyFolder::kPeriodicaly, "2", &settings.PeriodicalyPath},
      {CopyFolder::kWeekly, "3", &settings.WeeklyPath},
      {CopyFolder::kMonthly, "4", &settings.MonthlyPath},
      {CopyFolder::kYearly, "5", &settings.YearlyPath},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(CodeText(c.folder), c.code);
    EXPECT_EQ(ParseCopyFolder(c.code), c.folder);
    // Comparing addresses shows that the very field of settings is returned; equal texts in two
    // fields could not hide a mix-up.
    EXPECT_EQ(&SubPath(settings, c.folder), c.sub_path);
    EXPECT_EQ(&SubPathOfCode(settings, c.code), c.sub_path);
  }
  EXPECT_EQ(SubPathOfCode(settings, "5"), "Годовые/");
}

TEST(CopyFolder, DeletionHasNoFolderAndOtherTextsNoCode) {
  ProgramSettings settings;
  EXPECT_EQ(CodeText(CopyFolder::kDelete), "0");
  EXPECT_EQ(ParseCopyFolder("0"), CopyFolder::kDelete);
  EXPECT_EQ(SubPath(settings, CopyFolder::kDelete), "");
  // " 1", "1 " and "01" show that the parser neither trims nor reads numbers.
  for (const char* code : {"", "6", "9", "01", " 1", "1 ", "a", "-1"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(ParseCopyFolder(code), std::nullopt);
    EXPECT_EQ(SubPathOfCode(settings, code), "");
  }
  // CodeText does not check the range, so a value outside the enumerators still gives its decimal
  // text.
  EXPECT_EQ(CodeText(static_cast<CopyFolder>(7)), "7");
}

}  // namespace
}  // namespace rezerv
