/*
 * Checks that server replies quoting the password in a known form come back with only that form
 * replaced.
 */
#include "report/secret_scrub.h"

#include <gtest/gtest.h>

namespace rezerv {
namespace {

// "\0backup\0hunter2", "backup\0backup\0hunter2" and "hunter2" in base64, and as typed.
TEST(SecretScrubTest, ThePasswordGoesInEveryFormItTravelsIn) {
  const std::vector<std::string> forms = SecretForms("backup", "hunter2");
  // The second PLAIN reply contains the first one's form as its tail, so it becomes a bare "***"
  // only when the longer form is replaced first. "250 OK" must stay unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"535 wrong password hunter2", "535 wrong password ***"},
      {"535 AUTH PLAIN AGJhY2t1cABodW50ZXIy refused", "535 AUTH PLAIN *** refused"},
      {"535 AUTH PLAIN YmFja3VwAGJhY2t1cABodW50ZXIy refused", "535 AUTH PLAIN *** refused"},
      {"535 LOGIN aHVudGVyMg== refused", "535 LOGIN *** refused"},
      {"250 OK", "250 OK"},
  };
  for (const auto& [reply, scrubbed] : cases) EXPECT_EQ(ScrubSecrets(reply, forms), scrubbed);
  EXPECT_TRUE(SecretForms("backup", "").empty());
}

}  // namespace
}  // namespace rezerv
