/*
 * Covers the command table from three sides: which first arguments select the terminal face,
 * whether the help text follows the table, and how near a mistyped word must be to get a
 * suggestion. The help test runs the real entry point on an in-memory system.
 */
#include "cli/command_table.h"

#include <gmock/gmock.h>

#include <array>
#include <sstream>

#include "cli/terminal.h"
#include "support/mem_system.h"

namespace rezerv {
namespace {

using ::testing::HasSubstr;

// The match is exact, including letter case, and looks at the first argument alone: "copies" in
// second place after "x" does not count.
TEST(CommandTable, OnlyItsWordsAreTheTerminalFace) {
  const struct {
    std::vector<std::string> argv;
    bool terminal;
  } cases[] = {
      {{"rezerv"}, false},
      {{"rezerv", ""}, false},
      {{"rezerv", "copies"}, true},
      {{"rezerv", "--help"}, true},
      {{"rezerv", "--version"}, true},
      {{"rezerv", "Copies"}, false},
      {{"rezerv", "copy"}, false},
      {{"rezerv", "-platform", "offscreen"}, false},
      {{"rezerv", "x", "copies"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsTerminalCommand(c.argv), c.terminal) << ::testing::PrintToString(c.argv);
  }
}

TEST(CommandTable, HelpIsPrintedFromTheTable) {
  testing::MemSystem system;
  std::ostringstream out;
  EXPECT_EQ(RunTerminalCommand(system, {"rezerv", "--help"}, out), kTerminalDone);
  for (const Command& command : Commands()) {
    EXPECT_THAT(out.str(), HasSubstr("rezerv " + std::string(command.word)));
    EXPECT_THAT(out.str(), HasSubstr(std::string(command.summary)));
  }
  // An extra argument after --help is a usage error.
  std::ostringstream extra;
  EXPECT_EQ(RunTerminalCommand(system, {"rezerv", "--help", "x"}, extra), kTerminalUsage);
}

// "copeis" differs from "copies" in two places, just within the limit of 2. "rstre" lacks two
// letters of "restore", so a limit of 1 rejects it. The empty word is as far from each candidate
// as that candidate is long.
TEST(CommandTable, TheNearestWordIsSuggested) {
  constexpr std::array<std::string_view, 3> words = {"copies", "files", "restore"};
  const struct {
    const char* word;
    size_t max;
    std::string_view nearest;
  } cases[] = {
      {"copeis", 2, "copies"},
      {"restor", 2, "restore"},
      {"file", 2, "files"},
      {"xyz", 2, ""},
      {"", 2, ""},
      {"rstre", 1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NearestWord(c.word, words, c.max), c.nearest) << c.word;
  EXPECT_THAT(SuggestedCommand({"rezerv", "restor"}), HasSubstr("команда restore?"));
  EXPECT_EQ(SuggestedCommand({"rezerv", "whatever"}), "");
  EXPECT_EQ(SuggestedCommand({"rezerv"}), "");
}

}  // namespace
}  // namespace rezerv
