/*
 * Checks the text rules on short ASCII and Cyrillic samples, where byte and character counts
 * differ, and on inputs that are empty or leave nothing after trimming.
 */
#include "platform/text_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rezerv::platform {
namespace {

TEST(TextRules, TrimDropsBlanksAndControlCharacters) {
  EXPECT_EQ(Trim(" \t\r\n\x01 Задача \x1f "), "Задача");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(TrimRight("  a b \t"), "  a b");
}

TEST(TextRules, SplitTrimmedDropsEmptyPieces) {
  EXPECT_EQ(SplitTrimmed("a; b;;c ", ';'), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(SplitTrimmed(" ; ;", ';'), std::vector<std::string>{});
  EXPECT_EQ(SplitTrimmed("x@example.ru", ';'), std::vector<std::string>{"x@example.ru"});
}

TEST(TextRules, SplitLinesOnEveryLineEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // Only CR followed by LF is a single ending: in "a\n\r" the two bytes end two lines, the second
  // of them empty.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"a\n\r", {"a", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
  EXPECT_EQ(JoinLinesCrlf({"a", "", "б"}), "a\r\n\r\nб\r\n");
}

TEST(TextRules, CharacterPositions) {
  // 24 ASCII characters and six Cyrillic letters of two bytes each: 36 bytes but 30 characters,
  // with the first letter at position 25.
  const std::string line = "2024-03-04 10:00:00     Привет";
  EXPECT_EQ(CharCount(line), 30u);
  EXPECT_EQ(CharSlice(line, 1, 10), "2024-03-04");
  EXPECT_EQ(CharSlice(line, 25, 100), "Привет");
  EXPECT_EQ(CharSlice(line, 26, 2), "ри");
  EXPECT_EQ(CharSlice("short", 25, 10), "");
  EXPECT_EQ(FirstChars("Привет", 3), "При");
  EXPECT_EQ(FirstChars("abc", 10), "abc");
}

}  // namespace
}  // namespace rezerv::platform
