/*
 * Checks the conversions in both directions on well-formed text, and the replacement character for
 * malformed input on either side.
 */
#include "platform/wide_text.h"

#include <gtest/gtest.h>

namespace rezerv::platform {
namespace {

TEST(WideTextTest, RoundTripsCyrillicAndCharactersBeyondTheBasicPlane) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"C:\\Резерв\\Ёж.rar", u"C:\\Резерв\\Ёж.rar"},
      {"\xF0\x9F\x93\x81 a", u"\U0001F4C1 a"},  // a folder emoji: a surrogate pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(WideTextTest, MalformedInputBecomesReplacementCharacters) {
  EXPECT_EQ(Utf8ToUtf16("a\xFF"
                        "b"),
            u"a\uFFFDb");
  // The two bytes decode to 0x2F, below the least value for that length, so 0xC0 is replaced
  // alone; 0xAF is then a stray continuation byte and is replaced too.
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // an overlong "/"
  EXPECT_EQ(Utf8ToUtf16("\xD0"), u"\uFFFD");            // cut short
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD800}) + u"x"), "\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace rezerv::platform
