// The folder picker's rule for the folder a typed text creates.

#include "core/new_folder_path.h"

#include <gtest/gtest.h>

#include "support/native_path.h"

namespace rezerv {
namespace {

using testing::Native;

// One call of NewFolderPath; folder is std::nullopt where the text must be refused.
struct Case {
  const char* selected;
  const char* typed;
  std::optional<std::string> folder;
};

TEST(NewFolderPath, OnlyFoldersBelowTheSelectedOne) {
  // The refusals stop at different checks. "a/b" is neither a plain name nor a path that begins
  // with "/data/", "/data/../etc" has the prefix but fails at its first level, and "a\nb" is
  // stopped by the control character before either check.
  const Case cases[] = {
      {"/data", "Reports", "/data/Reports"},
      {"/data", "Reports/", "/data/Reports"},
      {"/", "Reports", "/Reports"},
      {"/data", "/data/Reports", "/data/Reports"},
      {"/data", "/data/Reports/2024", "/data/Reports/2024"},  // its parent must exist
      {"/", "/srv", "/srv"},
      {"/data", "Отчёты 2024", "/data/Отчёты 2024"},
      {"/data", "..", std::nullopt},
      {"/data", ".", std::nullopt},
      {"/data", "../x", std::nullopt},
      {"/data", "a/b", std::nullopt},
      {"/data", "/other/x", std::nullopt},
      {"/data", "/database", std::nullopt},  // begins with the text, not with the folder
      {"/data", "/data/../etc", std::nullopt},
      {"/data", "/data/./x", std::nullopt},
      {"/data", "/data//x", std::nullopt},
      {"/data", "/data", std::nullopt},
      {"/data", "", std::nullopt},
      {"/data", "   ", std::nullopt},
      {"/data", "a\nb", std::nullopt},
  };
  for (const Case& c : cases) {
    // The optional is tested before it is dereferenced, since a refused case holds no text to pass
    // to Native.
    const std::optional<std::string> folder =
        c.folder ? std::optional<std::string>(Native(*c.folder)) : std::nullopt;
    EXPECT_EQ(NewFolderPath(Native(c.selected), Native(c.typed)), folder)
        << c.selected << " + " << c.typed;
  }
}

#ifdef _WIN32
// Windows reads "/" as "\\": a typed "/" separates levels as "\\" does, so "../x" leaves the
// selected folder and "a/b" is no plain name.
TEST(NewFolderPath, TheSlashSeparatesLevelsOnWindows) {
  // These texts are already in Windows form and go in without Native. "C:\\data\\Reports/2024"
  // must come back with its slash replaced, and "C:\\data\\x/../../y" passes level "x" and fails
  // at the next one, "..".
  const Case cases[] = {
      {"C:\\data", "Reports", "C:\\data\\Reports"},
      {"C:\\", "Reports", "C:\\Reports"},
      {"C:\\data", "Reports/", "C:\\data\\Reports"},
      {"C:\\data", "C:\\data\\Reports/2024", "C:\\data\\Reports\\2024"},
      {"C:\\data", "../x", std::nullopt},
      {"C:\\data", "a/b", std::nullopt},
      {"C:\\data", "./x", std::nullopt},
      {"C:\\data", "C:\\data\\x/../../y", std::nullopt},
      {"C:\\data", "C:\\database", std::nullopt},
      {"C:\\data", "D:\\data\\x", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NewFolderPath(c.selected, c.typed), c.folder) << c.selected << " + " << c.typed;
  }
}
#endif

// The refused text is not normalized: "/other/x" lacks the prefix "/data/" and is appended whole,
// which gives two separators in a row, while "/data/../x" already has the prefix and comes back
// unchanged.
TEST(NewFolderPath, RefusedTextIsNamedBelowTheSelectedFolder) {
  EXPECT_EQ(RefusedFolderPath(Native("/data"), Native("../x")), Native("/data/../x"));
  EXPECT_EQ(RefusedFolderPath(Native("/data"), Native("/other/x")), Native("/data//other/x"));
  EXPECT_EQ(RefusedFolderPath(Native("/data"), Native("/data/../x")), Native("/data/../x"));
  EXPECT_EQ(RefusedFolderPath(Native("/"), Native("a/b")), Native("/a/b"));
}

}  // namespace
}  // namespace rezerv
