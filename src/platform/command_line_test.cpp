#include "platform/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace rezerv::platform {
namespace {

using ::testing::ElementsAre;

TEST(CommandLineTest, TheArchiversLineAsItIsWritten) {
  // The worked example of an archiving step, with a folder picked with its trailing backslash.
  const std::vector<std::string> args = {"a",
                                         "E:\\Backup\\Daily\\Docs\\20040305_Docs.rar",
                                         "-y",
                                         "-x@C:\\Program Files\\rezerv\\Docs.tmp",
                                         "-ilogDocs.rarlog",
                                         "C:\\Docs\\",
                                         "D:\\Почта"};
  EXPECT_EQ(
      QuotedCommandLine("C:\\Program Files\\rezerv\\rar.exe", args),
      "\"C:\\Program Files\\rezerv\\rar.exe\" a E:\\Backup\\Daily\\Docs\\20040305_Docs.rar -y "
      "\"-x@C:\\Program Files\\rezerv\\Docs.tmp\" -ilogDocs.rarlog C:\\Docs\\ D:\\Почта");
}

TEST(CommandLineTest, EveryArgumentComesBackUnderTheArchiversRule) {
  // The list holds no empty argument, because that is written as "" and would come back as one
  // quote character.
  const std::vector<std::string> args = {"a",           "with blank",  "tab\there",
                                         "-pquo\"te",   "\"",          "C:\\end\\",
                                         "\"C:\\q\\\"", "two  blanks", "Задача №1"};
  const std::vector<std::string> split =
      SplitCommandLine(QuotedCommandLine("C:\\a b\\rar.exe", args));
  ASSERT_EQ(split.size(), args.size() + 1);
  EXPECT_EQ(split[0], "C:\\a b\\rar.exe");
  EXPECT_EQ(std::vector<std::string>(split.begin() + 1, split.end()), args);
}

TEST(CommandLineTest, SplitsAsTheArchiverDoes) {
  // Four quotes are two pairs and give two quote characters. In """a b" the first pair gives a
  // quote and the third quote opens quoting, so the blank stays in the argument.
  EXPECT_THAT(SplitCommandLine("  rar  a \"C:\\My Docs\\\" x\"y z\"w \"\"\"\" \"\"\"a b\""),
              ElementsAre("rar", "a", "C:\\My Docs\\", "xy zw", "\"\"", "\"a b"));
  EXPECT_THAT(SplitCommandLine(""), ElementsAre());
}

}  // namespace
}  // namespace rezerv::platform
