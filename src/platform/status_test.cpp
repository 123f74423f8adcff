/*
 * Pins down what callers get from Status and SystemErrorText: the bool conversion, the reason and
 * the printed form of each outcome, and both the table path and the fallback path of the errno
 * lookup.
 */
#include "platform/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace rezerv::platform {
namespace {

TEST(StatusTest, TestsTrueOnlyOnSuccessAndAFailureAlwaysHasAReason) {
  const Status ok = Status::OK();
  // EXPECT_TRUE converts in a boolean context, so the explicit operator bool is enough here.
  EXPECT_TRUE(ok);
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.reason(), "");
  EXPECT_EQ(ok.ToString(), "OK");

  const Status failed = Status::Error("File exists");
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.reason(), "File exists");
  EXPECT_EQ(failed.ToString(), "File exists");

  const Status silent = Status::Error("");
  EXPECT_FALSE(silent.ok());
  EXPECT_EQ(silent.reason(), "unknown error");
}

// The common errors go into the Russian lines in Russian, each with its number; any other keeps
// the system's text.
TEST(SystemErrorTextTest, GivesTheCommonErrorsInRussianWithTheirNumber) {
  struct Case {
    int error;
    const char* text;
  };
  // These texts repeat the table in status.cpp, so a wording changed there must change here too.
  const Case cases[] = {
      {ENOENT, "Нет такого файла или каталога"},
      {EACCES, "Отказано в доступе"},
      {EPERM, "Операция не позволена"},
      {ENOSPC, "На устройстве не осталось свободного места"},
      {EROFS, "Файловая система доступна только для чтения"},
      {EBUSY, "Устройство или ресурс занято"},
      {ENAMETOOLONG, "Слишком длинное имя файла"},
      {EEXIST, "Файл существует"},
  };
  for (const Case& c : cases) {
    // For ENOENT, 2 on Linux, this expects "Нет такого файла или каталога (errno 2)".
    EXPECT_EQ(SystemErrorText(c.error),
              std::string(c.text) + " (errno " + std::to_string(c.error) + ")");
  }
  // EIO is not in the table; the expected text comes from strerror because its wording varies by
  // platform and locale.
  EXPECT_EQ(SystemErrorText(EIO), std::strerror(EIO));
}

}  // namespace
}  // namespace rezerv::platform
