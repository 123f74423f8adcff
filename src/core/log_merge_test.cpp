#include "core/log_merge.h"

#include <gtest/gtest.h>

namespace rezerv {
namespace {

using Lines = std::vector<std::string>;

TEST(MergeLogLines, TheFilesLinesThenTheWindowsOwn) {
  struct Case {
    const char* what;
    Lines read, held, memo, disk, expected;
    bool kept = true;  // memo still begins with held
  };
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
       {"r1", "w2"},
       false},
      {"emptied, and the last line read is gone from the file: nothing of the file is dropped",
       {"a", "b"},
       {"a", "b"},
       {},
       {"r1"},
       {"r1"},
       false},
      {"nothing read, the file is new", {}, {}, {"w1"}, {"r1"}, {"r1", "w1"}},
  };
  for (const Case& c : cases) {
    const MergedLog merged = MergeLogLines(c.read, c.held, c.memo, c.disk);
    EXPECT_EQ(merged.lines, c.expected) << c.what;
    EXPECT_EQ(merged.file_lines, c.expected.size() - (c.memo.size() - (c.kept ? c.held.size() : 0)))
        << c.what;
  }
}

// The window emptied its log, then brought it up to date after each of several batch runs, as
// its check every few seconds does: the runs' blocks stay in the order they were written, and
// a line repeated from an earlier block is not taken for the last one read.
TEST(MergeLogLines, BlocksKeepTheirOrderOverSeveralMerges) {
  Lines read = {"a", "end", ""}, held = read;
  Lines memo = {"w"};  // emptied, then its own line
  Lines disk = read;
  for (const Lines& block : {Lines{"r1", "end", ""}, Lines{"r2", "end", ""}, Lines{"r3"}}) {
    disk.insert(disk.end(), block.begin(), block.end());
    const MergedLog merged = MergeLogLines(read, held, memo, disk);
    memo = merged.lines;
    held.assign(memo.begin(), memo.begin() + static_cast<std::ptrdiff_t>(merged.file_lines));
    read = disk;
  }
  EXPECT_EQ(memo, (Lines{"r1", "end", "", "r2", "end", "", "r3", "w"}));
}

}  // namespace
}  // namespace rezerv
