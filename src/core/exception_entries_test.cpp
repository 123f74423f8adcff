#include "core/exception_entries.h"

#include <gtest/gtest.h>

namespace rezerv {
namespace {

TEST(ReadExceptionEntries, CutsAtEverySemicolonAndTrims) {
  struct Case {
    const char* value;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"", {}},
      {"bak; tmp; ", {"bak", "tmp"}},  // as the task editor writes it
      {"bak;tmp", {"bak", "tmp"}},     // no blank after the separator: nothing is lost
      {"bak", {"bak"}},
      {" ;;\t; ", {}},  // empty and blank pieces give nothing
      {";bak;", {"bak"}},
      {"  old~ \r\n;  ab?c  ", {"old~", "ab?c"}},
      {"архив; Файл с пробелом; ", {"архив", "Файл с пробелом"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadExceptionEntries(c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace rezerv
