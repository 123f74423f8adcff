/*
 * Checks MergeLogLines against a table that covers both a memo that still begins with held and one
 * that was emptied.
 */
#include "core/log_merge.h"

#include <gtest/gtest.h>

namespace rezerv {
namespace {

using Lines = std::vector<std::string>;

TEST(MergeLogLines, TheFilesLinesThenTheWindowsOwn) {
  struct Case {
    const char* what;
    // The order matches the function's parameters, with the result last.
    Lines read, held, memo, disk, expected;
  };
  // In the third case memo {w2} does not begin with {a, b}, so only r1, the line after b on disk,
  // precedes w2. In the last case held is empty, which every memo begins with.
  const Case cases[] = {
      {"a batch run appended its block",
       {"a", "b"},
       {"a", "b"},
       {"a", "b", "w1", "w2"},
       {"a", "b", "r1", "r2"},
       {"a", "b", "r1", "r2", "w1", "w2"}},
      {"the window trimmed what it read, the batch run trimmed its own way",
       {"old", "a", "b"},
       {"a", "b"},
       {"a", "b", "w1"},
       {"b", "r1"},
       {"b", "r1", "w1"}},
      {"the window emptied its log: the lines it read stay away, the run's lines stay",
       {"a", "b"},
       {"a", "b"},
       {"w2"},
       {"a", "b", "r1"},
       {"r1", "w2"}},
      {"emptied, and the last line read is gone from the file: nothing of the file is dropped",
       {"a", "b"},
       {"a", "b"},
       {},
       {"r1"},
       {"r1"}},
      {"nothing read, the file is new", {}, {}, {"w1"}, {"r1"}, {"r1", "w1"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MergeLogLines(c.read, c.held, c.memo, c.disk), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace rezerv
