/*
 * Runs one table of environments through Utf8LocaleForChild, each on its own TestSystem, and
 * compares the variables returned. An empty expected list means that the child may inherit its
 * locale as it is.
 */
#include "platform/child_locale.h"

#include <gtest/gtest.h>

#include "support/test_system.h"

namespace rezerv::platform {
namespace {

TEST(Utf8LocaleForChild, SetsCUtf8OnlyWhenTheInheritedLocaleIsNotUtf8) {
  using Vars = std::vector<EnvironmentVariable>;
  const Vars kSet = {{"LC_ALL", "C.UTF-8"}};
  struct Case {
    const char* name;
    // The pairs stand in the order they are set, not by rank: LANG comes before LC_CTYPE in one
    // case, and LC_CTYPE still decides.
    std::vector<std::pair<const char*, const char*>> environment;
    Vars expected;
  };
  const Case cases[] = {
      {"a scheduler's start: nothing set", {}, kSet},
      {"LANG alone, UTF-8", {{"LANG", "ru_RU.UTF-8"}}, {}},
      {"LANG alone, utf8 spelling", {{"LANG", "en_US.utf8"}}, {}},
      {"a modifier after the code set", {{"LANG", "de_DE.UTF-8@euro"}}, {}},
      {"LANG without a code set", {{"LANG", "ru_RU"}}, kSet},
      {"a single-byte code set", {{"LANG", "ru_RU.CP1251"}}, kSet},
      {"POSIX", {{"LANG", "POSIX"}}, kSet},
      {"LC_CTYPE=C over a UTF-8 LANG", {{"LANG", "ru_RU.UTF-8"}, {"LC_CTYPE", "C"}}, kSet},
      {"LC_ALL over everything", {{"LC_ALL", "C.UTF-8"}, {"LC_CTYPE", "C"}, {"LANG", "C"}}, {}},
      {"LC_ALL=C over a UTF-8 LANG", {{"LC_ALL", "C"}, {"LANG", "ru_RU.UTF-8"}}, kSet},
      {"an empty LC_ALL counts as unset", {{"LC_ALL", ""}, {"LANG", "C.UTF-8"}}, {}},
  };
  for (const Case& c : cases) {
    testing::TestSystem system;
    // Cleared first so that a case holds only its own variables.
    system.ClearEnvironment();
    for (const auto& [name, value] : c.environment) system.SetVariable(name, value);
#ifdef _WIN32
    // On Windows the same environments run, and every one must give an empty result.
    EXPECT_EQ(Utf8LocaleForChild(system), Vars{}) << c.name;
#else
    EXPECT_EQ(Utf8LocaleForChild(system), c.expected) << c.name;
#endif
  }
}

}  // namespace
}  // namespace rezerv::platform
