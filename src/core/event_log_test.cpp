/*
 * Tests the trim on plain lists first, then the whole log against a fake system with a set clock
 * and a temporary folder. Expected stamps are therefore exact texts.
 */
#include "core/event_log.h"

#include <gtest/gtest.h>

#include "support/test_system.h"

namespace rezerv {
namespace {

using testing::TempDir;
using testing::TestSystem;

std::vector<std::string> Lines(std::initializer_list<const char*> texts) {
  return std::vector<std::string>(texts.begin(), texts.end());
}

TEST(EventLog, TrimRemovesTheOldestBlock) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int32_t limit;
    std::vector<std::string> expected;
  };
  // In the first case the markers stand at indexes 0 and 2, so four lines go and the next block
  // starts the list. In the unclosed block the second marker is the next opening line, so that
  // line and "b" go too and only "c" stays. The negative limit has its second marker on the last
  // line, where the cut is held at the list size of 2.
  const Case cases[] = {
      {"three complete blocks",
       Lines({"--- open", "a", "close ---", " ", "--- open", "b", "close ---", " ", "--- open"}), 5,
       Lines({"--- open", "b", "close ---", " ", "--- open"})},
      {"exactly at the limit", Lines({"--- open", "close ---", " "}), 3,
       Lines({"--- open", "close ---", " "})},
      {"an unclosed block", Lines({"--- open", "a", "--- open", "b", "c"}), 2, Lines({"c"})},
      {"a message holding the marker", Lines({"x", "a --- b", "y", "---", "z", "w"}), 1,
       Lines({"w"})},
      {"only one marker", Lines({"--- open", "a", "b"}), 1, Lines({"--- open", "a", "b"})},
      {"negative limit", Lines({"---", "---"}), -1, Lines({})},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = c.lines;
    TrimLogLines(lines, c.limit);
    EXPECT_EQ(lines, c.expected) << c.name;
  }
}

class EventLogTest : public ::testing::Test {
 protected:
  TestSystem system_;
  TempDir dir_;
  // Declared after system_, because the log keeps a reference to it and members are built in order
  // of declaration.
  EventLog log_{system_};
};

TEST_F(EventLogTest, LineFormatAndFilter) {
  system_.SetNow({2024, 3, 4, 9, 5, 7});
  // Report type 0 lets every level through; with type 1 the level 0 line is dropped and the level
  // 1 line is kept.
  log_.Write(0, 0, "detail");
  log_.Write(1, 0, "hidden");
  log_.Write(1, 1, "result");
  log_.WriteClosingLines(1);
  EXPECT_EQ(log_.MemoLog, Lines({"2024-03-04 09:05:07     detail", "2024-03-04 09:05:07     result",
                                 "2024-03-04 09:05:07     Завершение работы программы ---",
                                 "2024-03-04 09:05:07      "}));
}

TEST_F(EventLogTest, StartLoadAndSave) {
  // The three old lines end in CR LF, LF and CR, and each must count as one line end.
  const std::string path = dir_ / "Backup.log";
  // An old log with mixed line ends and Windows-1251 text ("Старт").
  testing::WriteFile(path, "old 1\r\nold \xd1\xf2\xe0\xf0\xf2\nold 3\r");
  log_.StartBlock();
  log_.WriteStartup("startup");
  log_.Load(path, 100);
  // Three lines from the file, the opening line and the start-up line; the limit of 100 keeps the
  // trim out of the way.
  ASSERT_EQ(log_.MemoLog.size(), 5u);
  EXPECT_EQ(log_.MemoLog[1], "old Старт");
  EXPECT_EQ(log_.MemoLog[3], "2024-03-04 10:00:00     --- Начало работы программы");
  EXPECT_TRUE(log_.MemoTmp.empty());
  log_.Save(path);
  // The old text returns as the same Windows-1251 bytes, the new lines are written in that
  // encoding too, and each line now ends in CR LF.
  EXPECT_EQ(testing::ReadFile(path),
            "old 1\r\nold \xd1\xf2\xe0\xf0\xf2\r\nold 3\r\n"
            "2024-03-04 10:00:00     --- \xcd\xe0\xf7\xe0\xeb\xee \xf0\xe0\xe1\xee\xf2\xfb "
            "\xef\xf0\xee\xe3\xf0\xe0\xec\xec\xfb\r\n2024-03-04 10:00:00     startup\r\n");
}

// A log that an editor saved in UTF-8 is read as UTF-8 and stays UTF-8.
TEST_F(EventLogTest, AUtf8LogStaysUtf8) {
  const std::string path = dir_ / "Backup.log";
  testing::WriteFile(path, "старая строка\r\n");
  log_.StartBlock();
  log_.Load(path, 100);
  EXPECT_EQ(log_.MemoLog[0], "старая строка");
  log_.Save(path);
  EXPECT_EQ(testing::ReadFile(path),
            "старая строка\r\n2024-03-04 10:00:00     --- Начало работы программы\r\n");
}

TEST_F(EventLogTest, FirstStartWithoutALogFileTrimsNothing) {
  log_.StartBlock();
  // One line is more than the limit of 0, so the trim does run, but it finds a single marker and
  // removes nothing.
  log_.Load(dir_ / "Backup.log", 0);
  EXPECT_EQ(log_.MemoLog.size(), 1u);
}

}  // namespace
}  // namespace rezerv
