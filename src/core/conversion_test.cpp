/*
 * Checks both converters at the ends of their ranges and on malformed text, including the wording
 * of the error.
 */
#include "core/conversion.h"

#include <gtest/gtest.h>

#include "platform/error.h"

namespace rezerv {
namespace {

TEST(Conversion, WholeNumbers) {
  EXPECT_EQ(StrToInt("31"), 31);
  EXPECT_EQ(StrToInt("-7"), -7);
  EXPECT_EQ(StrToInt("+5"), 5);
  EXPECT_EQ(StrToInt("  12"), 12);
  EXPECT_EQ(StrToInt("2147483647"), 2147483647);
  EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
  EXPECT_EQ(StrToUInt("4294967295"), 4294967295u);
  EXPECT_EQ(StrToUInt("0"), 0u);
  EXPECT_EQ(StrToUInt(" +2048"), 2048u);
}

TEST(Conversion, AnythingElseIsAConversionError) {
  // "2147483648" parses in 64 bits and fails only the range check, being one above the 32-bit
  // maximum; "1 " fails because blanks are skipped at the front only.
  for (const char* text : {"", " ", "abc", "12a", "1.5", "--1", "+-1", "2147483648", "1 ", "-"}) {
    EXPECT_THROW(StrToInt(text), Error) << text;
  }
  for (const char* text : {"-1", "-0", "+-1", "++1", "+", "4294967296", "x"}) {
    EXPECT_THROW(StrToUInt(text), Error) << text;
  }
  try {
    StrToInt("abc");
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "'abc' не является целым числом");
  }
}

}  // namespace
}  // namespace rezerv
