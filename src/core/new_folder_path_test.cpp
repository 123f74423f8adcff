// The folder picker's rule for the folder a typed text creates.

#include "core/new_folder_path.h"

#include <gtest/gtest.h>

namespace rezerv {
namespace {

struct Case {
  const char* selected;
  const char* typed;
  std::optional<std::string> folder;
};

TEST(NewFolderPath, OnlyFoldersBelowTheSelectedOne) {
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
    EXPECT_EQ(NewFolderPath(c.selected, c.typed), c.folder) << c.selected << " + " << c.typed;
  }
}

TEST(NewFolderPath, RefusedTextIsNamedBelowTheSelectedFolder) {
  EXPECT_EQ(RefusedFolderPath("/data", "../x"), "/data/../x");
  EXPECT_EQ(RefusedFolderPath("/data", "/other/x"), "/data//other/x");
  EXPECT_EQ(RefusedFolderPath("/data", "/data/../x"), "/data/../x");
  EXPECT_EQ(RefusedFolderPath("/", "a/b"), "/a/b");
}

}  // namespace
}  // namespace rezerv
