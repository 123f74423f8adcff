/*
 * Checks the Directory text against folder lists in both directions, the characters refused in a
 * name, and the form given to typed paths. The first and last tests run tables of cases; the
 * others check single values. Expected paths depend on the platform, by a preprocessor branch in
 * one test and by a runtime question about the backslash in another.
 */
#include "core/source_folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/paths.h"

namespace rezerv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SourceFoldersTest, ReadsEveryFormOfTheDirectoryValue) {
  struct Case {
    std::string value;
    std::vector<std::string> folders;
  };
  // Two blanks between entries, an empty pair of quotes and an empty value must not yield an empty
  // folder.
  const Case cases[] = {
      {"\"/srv/docs\"", {"/srv/docs"}},
      {"\"/srv/docs\" \"/home/office/mail archive\"", {"/srv/docs", "/home/office/mail archive"}},
      {"\"/\" \"/srv\"", {"/", "/srv"}},
      {"/srv/docs", {"/srv/docs"}},  // a hand-written value without quotes
      {"\"/a\"  \"/b\"", {"/a", "/b"}},
      {"\"\" \"/b\"", {"/b"}},
      {"", {}},
      {"\"/Документы\" \"/srv/Договоры 2024\"", {"/Документы", "/srv/Договоры 2024"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ReadDirectoryFolders(c.value), c.folders);
  }
}

TEST(SourceFoldersTest, ComposedValueReadsBackToTheSameFolders) {
  // The names cover a blank inside a folder, the bare root and a leading double slash.
  const std::vector<std::string> folders = {"/home/office/Мои документы", "/", "//server/share"};
  const std::string value = ComposeDirectory(folders);
  EXPECT_EQ(value, "\"/home/office/Мои документы\" \"/\" \"//server/share\"");
  EXPECT_EQ(ReadDirectoryFolders(value), folders);
  EXPECT_EQ(ComposeDirectory({"/a"}), "\"/a\"");
  EXPECT_THAT(ComposeDirectory({}), IsEmpty());
}

TEST(SourceFoldersTest, QuotesAndControlCharactersCannotStandInTheValue) {
  // Blanks, semicolons and parentheses are allowed, since only quotes and control characters are
  // refused.
  EXPECT_FALSE(CannotStandInDirectory("/srv/my docs; old (2024)"));
  EXPECT_FALSE(CannotStandInDirectory("/srv/Документы"));
  EXPECT_TRUE(CannotStandInDirectory("/srv/\"quoted\""));
  EXPECT_TRUE(CannotStandInDirectory("/srv/line\nbreak"));
  EXPECT_TRUE(CannotStandInDirectory("/srv/tab\there"));
  EXPECT_TRUE(CannotStandInDirectory("/srv/del\x7f"));
}

TEST(SourceFoldersTest, TypedPathsKeepTheirCaseWhereNamesAreCaseSensitive) {
#ifdef _WIN32
  EXPECT_EQ(LowerCasePath("\\\\SERVER\\Документы"), "\\\\server\\документы");
#else
  EXPECT_EQ(LowerCasePath("/srv/Документы/DOCS"), "/srv/Документы/DOCS");
#endif
}

// Windows reads "/" as "\", so a folder typed with either is stored in one form; elsewhere
// "\" is a character of a name.
TEST(SourceFoldersTest, TypedFoldersLoseTheirTrailingSeparatorsAndTakeTheSystemsOne) {
  struct Case {
    std::string_view typed, posix, windows;
  };
  // C:\Data/Misc\/ loses only its last "/" where the backslash belongs to a name, but both
  // trailing characters where it is a separator.
  const Case cases[] = {
      {"/srv/Docs//", "/srv/Docs", "\\srv\\docs"},
      {"C:\\Data/Misc\\/", "C:\\Data/Misc\\", "c:\\data\\misc"},
      {"\\\\server\\share/", "\\\\server\\share", "\\\\server\\share"},
      {"//", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TypedFolderPath(c.typed), platform::IsPathSeparator('\\') ? c.windows : c.posix)
        << c.typed;
  }
}

}  // namespace
}  // namespace rezerv
