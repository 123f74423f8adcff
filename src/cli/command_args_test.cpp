/*
 * Checks ReadCommandArgs against two options that take a value and one flag: first a call mixing
 * every kind of argument, then calls that must give an exact error text.
 */
#include "cli/command_args.h"

#include <gtest/gtest.h>

#include <array>

namespace rezerv {
namespace {

using Args = std::vector<std::string>;
constexpr std::array<std::string_view, 2> kValues = {"--date", "--to"};
constexpr std::array<std::string_view, 1> kFlags = {"--replace"};

TEST(CommandArgs, OptionsFlagsAndTheRestInOrder) {
  // "--to" consumes "/tmp/x", so that argument does not reach rest, while "Docs" and "a.txt" on
  // either side of it do. The "--" itself is dropped.
  const CommandArgs read = ReadCommandArgs(
      {"Docs", "--to", "/tmp/x", "a.txt", "--replace", "--", "--date", "-b"}, kValues, kFlags);
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.Value("--to"), "/tmp/x");
  EXPECT_EQ(read.Value("--date"), std::nullopt);  // after "--" it is a name
  EXPECT_TRUE(read.Has("--replace"));
  EXPECT_EQ(read.rest, (Args{"Docs", "a.txt", "--date", "-b"}));
}

TEST(CommandArgs, WrongOptionsAreErrorsNamingTheNearest) {
  // "--dat" and "--replase" are each one letter away from a known name and "--quiet" is near none;
  // "--to" comes last, so nothing follows for it to take.
  const struct {
    Args args;
    std::string error;
  } cases[] = {
      {{"Docs", "--dat", "01.01.2024"}, "неизвестный параметр --dat (может быть, --date?)"},
      {{"--replase"}, "неизвестный параметр --replase (может быть, --replace?)"},
      {{"--quiet"}, "неизвестный параметр --quiet"},
      {{"Docs", "--to"}, "после --to нужно значение"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadCommandArgs(c.args, kValues, kFlags).error, c.error);
}

}  // namespace
}  // namespace rezerv
