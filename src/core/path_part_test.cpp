/*
 * Checks the faults found in single names and in whole schedule records, together with the exact
 * log wording. Both tables use a null fault for input that must be accepted, and the loops compare
 * the other cases with the full text.
 */
#include "core/path_part.h"

#include <gtest/gtest.h>

#include <string>

namespace rezerv {
namespace {

using namespace std::string_literals;

TEST(PathPart, RefusesWhatWouldLeaveOrCutItsFolder) {
  struct Case {
    // A std::string rather than a C string, so that "a\0b"s keeps its NUL and the character after
    // it.
    std::string name;
    const char* fault;  // nullptr: a single part of a path
  };
  const Case cases[] = {
      {"Docs", nullptr},
      {"Бухгалтерия 2024", nullptr},
      {"", nullptr},
      {"...", nullptr},
      {".hidden", nullptr},
      {"a..b", nullptr},
      {"-df", nullptr},  // harmless as a path part; the archiver sees it behind "./"
      {".", "равно \".\""},
      {"..", "равно \"..\""},
      {"../notes", "содержит \"/\""},
      {"a/b", "содержит \"/\""},
      {"..\\notes", "содержит \"\\\""},
      {"a\0b"s, "содержит нулевой байт"},
      {"a\tb", "содержит управляющий символ"},
      {"a\x1b[31mb", "содержит управляющий символ"},
      {"a\x7f", "содержит управляющий символ"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> fault = PathPartFault(c.name);
    // Handled apart because a std::string must not be built from a null pointer.
    if (c.fault == nullptr) {
      EXPECT_EQ(fault, std::nullopt) << c.name;
    } else {
      EXPECT_EQ(fault, std::optional<std::string>(c.fault)) << c.name;
    }
  }
  // Only the control characters are escaped; the separator is shown as it is.
  EXPECT_EQ(ShownName("a\x01/b\x7f"), "\"a\\x01/b\\x7F\"");
}

TEST(PathPart, ScheduleRecordsThatNameAFileOutsideTheCopyFolders) {
  struct Case {
    ScheduleRecord record;
    const char* fault;  // nullptr: carried out
  };
  // "20240304_...rar" holds no separator and passes as a file name, but its 15 characters leave 15
  // - 13 = 2 for the task folder, which is "..". With 14 characters, "20240304_..rar" leaves ".".
  // "a.rar" is too short to have a task folder, and the empty result is no fault. "00" is refused
  // because a code is one character long and only the exact text "0" is exempt.
  const Case cases[] = {
      {{"1", "0", "20240304_Docs.rar", "20240304"}, nullptr},
      {{"5", "3", "20240304_Фото.rar", "20240304"}, nullptr},
      {{"1", "0", "a.rar", "20240304"}, nullptr},  // no task folder
      {{"1", "0", "../../v/k.txt", "20240304"}, "имя файла \"../../v/k.txt\" содержит \"/\""},
      {{"1", "0", "..", "20240304"}, "имя файла \"..\" равно \"..\""},
      {{"1", "0", "20240304_...rar", "20240304"},
       "каталог задачи \"..\" в имени файла \"20240304_...rar\" равно \"..\""},
      {{"1", "3", "20240304_..rar", "20240304"},
       "каталог задачи \".\" в имени файла \"20240304_..rar\" равно \".\""},
      {{"", "0", "20240304_Docs.rar", "20240304"}, "DirFrom=\"\" не является кодом каталога копий"},
      {{"0", "3", "20240304_Docs.rar", "20240304"},
       "DirFrom=\"0\" не является кодом каталога копий"},
      {{"1", "7", "20240304_Docs.rar", "20240304"}, "DirTo=\"7\" не является кодом каталога копий"},
      {{"1", "00", "20240304_Docs.rar", "20240304"},
       "DirTo=\"00\" не является кодом каталога копий"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> fault = ScheduleRecordFault(c.record);
    if (c.fault == nullptr) {
      EXPECT_EQ(fault, std::nullopt) << c.record.FileName;
    } else {
      EXPECT_EQ(fault, std::optional<std::string>(c.fault)) << c.record.FileName;
    }
  }
  EXPECT_EQ(ScheduleTaskFolder("20240304_Docs.rar"), "Docs");
  // With exactly 13 characters nothing remains between the first nine and the last four.
  EXPECT_EQ(ScheduleTaskFolder("20240304_.rar"), "");
}

}  // namespace
}  // namespace rezerv
