/*
 * Checks how IniDocument reads a text and how IniWriter builds one. The reading tests parse a
 * literal text once and then ask for values or sections by name, so each line of the literal
 * stands for one reading rule. The writer test compares the whole text, line ends included.
 */
#include "config/ini_document.h"

#include <gtest/gtest.h>

#include "platform/text_rules.h"

namespace rezerv {
namespace {

TEST(IniDocument, ReadingRules) {
  // The line ends are mixed on purpose: CR LF at first, then LF, and a lone CR after the Cyrillic
  // value, which must still end that line so that the next header is seen.
  const IniDocument ini(
      "[Settings]\r\n"
      "BackupPath=/srv/backup/\r\n"
      "  Padded Key \t=  \t value with inner  blanks \x01\r\n"
      "Double=\"quoted\"\r\n"
      "Single=' single '\r\n"
      "Mixed=\"not a pair'\r\n"
      "Lone=\"\r\n"
      "Empty=\"\"\r\n"
      "Twice=\"\"inner\"\"\r\n"
      "Equals=a=b=c\r\n"
      "First=one\r\n"
      "FIRST=two\r\n"
      "no equals sign\r\n"
      "=no key\r\n"
      "[ЗАДАЧА]\n"
      "Имя=кириллица\r"
      "[settings]\n"
      "Merged=yes\n"
      "BackupPath=ignored\n");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  // Of the quoted values, Twice loses just its outer pair and keeps the inner one, while Lone is a
  // single character and so has no pair to lose.
  const Case cases[] = {
      {"Settings", "BackupPath", "/srv/backup/"},
      {"SETTINGS", "backuppath", "/srv/backup/"},
      {" Settings ", "BACKUPPATH", "/srv/backup/"},
      {"Settings", "Padded Key", "value with inner  blanks"},
      {"Settings", "Double", "quoted"},
      {"Settings", "Single", " single "},
      {"Settings", "Mixed", "\"not a pair'"},
      {"Settings", "Lone", "\""},
      {"Settings", "Empty", ""},
      {"Settings", "Twice", "\"inner\""},
      {"Settings", "Equals", "a=b=c"},
      {"Settings", "First", "one"},
      {"Settings", "Merged", ""},  // a later [settings] is not read
      {"задача", "ИМЯ", "кириллица"},
      {"Settings", "Missing", ""},
      {"Missing", "BackupPath", ""},
      {"Settings", "no equals sign", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.Value(c.section, c.key), c.expected) << c.section << " / " << c.key;
  }
  // Value gives an empty text both for a missing key and for an empty value; Find is what tells
  // them apart. The assertion ends the test before a null section could be dereferenced.
  ASSERT_NE(ini.FindSection("Settings"), nullptr);
  EXPECT_FALSE(ini.FindSection("Settings")->Find("Missing").has_value());
  EXPECT_TRUE(ini.FindSection("Settings")->Find("Empty").has_value());
}

TEST(IniDocument, ASectionExistsWhenItHoldsAKey) {
  const IniDocument ini(
      "Orphan=before any section\r\n"
      "[Empty]\r\n"
      "[OnlyText]\r\n"
      "text without an equals sign\r\n"
      "=\r\n"
      "[HasKey]\r\n"
      "Key=\r\n"
      "[Late]\r\n"
      "[Empty]\r\n");
  EXPECT_FALSE(ini.HasSection("Empty"));
  EXPECT_FALSE(ini.HasSection("OnlyText"));
  EXPECT_FALSE(ini.HasSection("Late"));
  // The line before the first header must not create a section without a name.
  EXPECT_FALSE(ini.HasSection(""));
  // An empty value is enough, as long as the key has a name.
  EXPECT_TRUE(ini.HasSection("hASkEY"));
}

TEST(IniDocument, LongValuesAreCutAtCharacters) {
  std::string cyrillic;
  // Each of these letters takes two bytes in UTF-8, so the 2047 characters kept are 4094 bytes; a
  // cut counted in bytes would keep too little and split a letter.
  for (int i = 0; i < 3000; ++i) cyrillic += "ж";
  const std::string exact(IniDocument::kMaxValueChars, 'x');
  const IniDocument ini("[S]\r\nLong=" + cyrillic + "\r\nQuoted=\"" + cyrillic +
                        "\"\r\nExact=" + exact + "\r\n");
  const std::string_view cut = ini.Value("S", "Long");
  EXPECT_EQ(platform::CharCount(cut), IniDocument::kMaxValueChars);
  EXPECT_TRUE(cyrillic.starts_with(cut));
  // The quotes go first, so the cut keeps 2047 characters of the text inside them.
  EXPECT_EQ(ini.Value("S", "Quoted"), cut);
  // A value of exactly the limit stays whole.
  EXPECT_EQ(ini.Value("S", "Exact"), exact);
}

TEST(IniWriter, WritesSectionsAndKeysInOrderWithCrLf) {
  IniWriter out;
  out.Section("Settings");
  out.Key("BackupPath", "/srv/");
  out.Key("Empty", "");
  out.Section("Task1");
  // The quotes belong to the value and are written unescaped.
  out.Key("TaskName", "\"как есть\"");
  EXPECT_EQ(out.Text(),
            "[Settings]\r\nBackupPath=/srv/\r\nEmpty=\r\n[Task1]\r\nTaskName=\"как есть\"\r\n");
}

}  // namespace
}  // namespace rezerv
