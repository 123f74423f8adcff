/*
 * Checks that Status tests true for success alone, and that a failure shows its reason, given or
 * substituted.
 */
#include "platform/status.h"

#include <gtest/gtest.h>

namespace rezerv::platform {
namespace {

TEST(StatusTest, TestsTrueOnlyOnSuccessAndAFailureAlwaysHasAReason) {
  const Status ok = Status::OK();
  EXPECT_TRUE(ok);
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.reason(), "");
  EXPECT_EQ(ok.ToString(), "OK");

  const Status failed = Status::Error("File exists");
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.reason(), "File exists");
  EXPECT_EQ(failed.ToString(), "File exists");

  // The empty reason is replaced when the Status is made, so ok() and reason() agree.
  const Status silent = Status::Error("");
  EXPECT_FALSE(silent.ok());
  EXPECT_EQ(silent.reason(), "unknown error");
}

}  // namespace
}  // namespace rezerv::platform
