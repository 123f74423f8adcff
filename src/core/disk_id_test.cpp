/*
 * Checks that a disk id survives being written as text and read back, and that malformed text
 * gives no id.
 */
#include "core/disk_id.h"

#include <gtest/gtest.h>

namespace rezerv {
namespace {

TEST(DiskIdTest, TextRoundTripsAndOnlySixteenHexDigitsRead) {
  for (uint64_t id : {uint64_t{1}, uint64_t{0xff}, uint64_t{0x0123456789abcdef}, ~uint64_t{0}}) {
    EXPECT_EQ(DiskIdText(id).size(), kDiskIdDigits);
    EXPECT_EQ(ParseDiskId(DiskIdText(id)), id) << DiskIdText(id);
  }
  EXPECT_EQ(DiskIdText(0xff), "00000000000000ff");
  EXPECT_EQ(ParseDiskId("0123456789ABCDEF"), 0x0123456789abcdefULL);
  // Sixteen zeros are well formed yet refused; the last entry is sixteen characters long, but x is
  // no hex digit.
  for (const char* bad : {"", "0000000000000000", "123456789abcdef", "0123456789abcdef0",
                          "0123456789abcdeg", " 123456789abcdef", "0x23456789abcdef"}) {
    EXPECT_EQ(ParseDiskId(bad), std::nullopt) << '"' << bad << '"';
  }
}

}  // namespace
}  // namespace rezerv
