/*
 * Checks the choice of a copy for a day and the reading of a typed day, each by a table of cases
 * whose input is printed when one fails.
 */
#include "backup/copy_for_date.h"

#include <gtest/gtest.h>

namespace rezerv {
namespace {

FoundCopy CopyOf(const std::string& date, CopyFolder folder = CopyFolder::kDaily) {
  return {date, folder, CopyRoot::kMain, "/b/", "/b/" + date + "_T.rar", 1};
}

TEST(CopyForDate, TheNewestCopyNotNewerThanTheDay) {
  // Newest first, as the copy finder gives them; two copies of 4 March in two folders.
  const std::vector<FoundCopy> copies = {CopyOf("20240311"), CopyOf("20240304"),
                                         CopyOf("20240304", CopyFolder::kWeekly),
                                         CopyOf("20240226")};
  // 10 March passes over the copy of the 11th and stops at position 1. 4 March gives 1, not 2, as
  // the first of equal dates wins, and 3 March skips both to reach 3.
  const struct {
    const char* day;
    std::optional<size_t> copy;
  } cases[] = {
      {"20250101", 0},
      {"20240311", 0},
      {"20240310", 1},
      {"20240304", 1},
      {"20240303", 3},
      {"20240226", 3},
      {"20240225", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CopyForDate(copies, c.day), c.copy) << c.day;
  EXPECT_EQ(CopyForDate({}, "20240304"), std::nullopt);
}

TEST(CopyForDate, ATypedDayIsACalendarDateInItsForm) {
  // "2024-03-04" has the right length but no dots in place, while the trailing space makes eleven
  // characters. 31 April passes the form and fails on the month's length.
  const struct {
    const char* typed;
    std::optional<std::string> stamp;
  } cases[] = {
      {"04.03.2024", "20240304"},    {"29.02.2024", "20240229"},   {"31.12.1999", "19991231"},
      {"29.02.2023", std::nullopt},  {"31.04.2024", std::nullopt}, {"00.01.2024", std::nullopt},
      {"01.13.2024", std::nullopt},  {"4.3.2024", std::nullopt},   {"2024-03-04", std::nullopt},
      {"04.03.2024 ", std::nullopt}, {"", std::nullopt},           {"0a.03.2024", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DateStampOfTyped(c.typed), c.stamp) << c.typed;
}

}  // namespace
}  // namespace rezerv
