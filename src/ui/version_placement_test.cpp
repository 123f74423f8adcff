// One version of a file placed on its own: the name with the copy's date, the holding folder,
// and the move that never replaces.

#include "ui/version_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/test_system.h"

namespace rezerv::testing {
namespace {

TEST(VersionPlacement, TheCopysDateGoesBeforeTheExtension) {
  const struct {
    const char* name;
    const char* dated;
  } cases[] = {
      {"отчёт.docx", "отчёт (копия от 04.03.2024).docx"},
      {"архив.tar.gz", "архив.tar (копия от 04.03.2024).gz"},
      {"Makefile", "Makefile (копия от 04.03.2024)"},
      {".profile", ".profile (копия от 04.03.2024)"},
      {"точка.", "точка. (копия от 04.03.2024)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CopyDatedName(c.name, "20240304"), c.dated);
  }
  EXPECT_EQ(StoredName("home/office/отчёт.docx"), "отчёт.docx");
  EXPECT_EQ(StoredName("top.txt"), "top.txt");
  EXPECT_EQ(OriginalFolder("home/office/отчёт.docx"), "/home/office/");
  EXPECT_EQ(OriginalFolder("top.txt"), "/");
}

class VersionPlacementTest : public ::testing::Test {
 protected:
  // What the staged restore leaves in the holding folder: the file under its stored path.
  void Restored(const VersionPlacement& placement, const std::string& content) {
    WriteFile(placement.holding + kStored, content);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      const std::u8string name = entry.path().filename().u8string();
      names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static constexpr const char* kStored = "home/office/отчёт.docx";
  TempDir dir_;
  platform::System& system_ = RealSystem();
};

TEST_F(VersionPlacementTest, TheFileIsRenamedIntoPlaceAndTheHoldingFolderGoes) {
  std::string error;
  const std::optional<VersionPlacement> placement =
      PrepareVersionPlacement(system_, dir_.path(), "отчёт (копия от 04.03.2024).docx", &error);
  ASSERT_TRUE(placement) << error;
  EXPECT_EQ(placement->target, dir_ / "отчёт (копия от 04.03.2024).docx");
  EXPECT_TRUE(placement->holding.starts_with(dir_ / ".rezerv-version-"));
#ifndef _WIN32
  EXPECT_EQ(std::filesystem::status(placement->holding).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
#endif
  // A second one at the same time gets a holding folder of its own.
  const std::optional<VersionPlacement> other =
      PrepareVersionPlacement(system_, dir_.path(), "другой.docx", &error);
  ASSERT_TRUE(other) << error;
  EXPECT_NE(other->holding, placement->holding);
  RemoveHolding(system_, *other, kStored);

  Restored(*placement, "старый");
  ASSERT_TRUE(PlaceVersion(system_, *placement, kStored).ok());
  EXPECT_EQ(ReadFile(placement->target), "старый");
  EXPECT_EQ(Names(), (std::vector<std::string>{"отчёт (копия от 04.03.2024).docx"}));
}

TEST_F(VersionPlacementTest, NothingThereIsEverReplaced) {
  std::string error;
  WriteFile(dir_ / "отчёт.docx", "mine");
  EXPECT_FALSE(PrepareVersionPlacement(system_, dir_.path(), "отчёт.docx", &error));
  EXPECT_EQ(error, "файл " + (dir_ / "отчёт.docx") + " уже существует");
  EXPECT_FALSE(PrepareVersionPlacement(system_, dir_ / "нет/", "отчёт.docx", &error));
  EXPECT_EQ(error, "каталог " + (dir_ / "нет/") + " не существует");

  // A file that turns up while the archiver works stays, and the holding folder goes.
  const std::optional<VersionPlacement> placement =
      PrepareVersionPlacement(system_, dir_.path(), "новый.docx", &error);
  ASSERT_TRUE(placement) << error;
  Restored(*placement, "из копии");
  WriteFile(dir_ / "новый.docx", "появился");
  EXPECT_FALSE(PlaceVersion(system_, *placement, kStored).ok());
  EXPECT_EQ(ReadFile(dir_ / "новый.docx"), "появился");
  EXPECT_EQ(Names(), (std::vector<std::string>{"новый.docx", "отчёт.docx"}));
}

}  // namespace
}  // namespace rezerv::testing
