/*
 * Feeds literal configuration texts to IniDocument and compares what lookups return, then checks
 * the exact bytes that IniWriter produces. The first test drives one document through a table of
 * section, key and expected value, so each reading rule is a line of the text paired with a row of
 * the table. The others cover which sections count as present, what stays valid once the index is
 * released, and where long values are cut.
 */
#include "config/ini_document.h"

#include <gtest/gtest.h>

#include "platform/text_rules.h"

namespace rezerv {
namespace {

TEST(IniDocument, ReadingRules) {
  // The text mixes CR LF, a lone LF and a lone CR on purpose: the Cyrillic value ends at a bare
  // CR, and the section header after it must still be seen as a new line.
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
  // One pair of equal quotes is taken off and no more: ""inner"" gives "inner" with its quotes,
  // while a lone quote or two different ones stay. Blanks inside the quotes survive, those outside
  // are trimmed together with the trailing control character.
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
  ASSERT_NE(ini.FindSection("Settings"), nullptr);
  // Value() gives an empty text both for a missing key and for an empty one; only Find() tells the
  // two apart.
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
  // The key placed before the first header must not create a section with an empty name.
  EXPECT_FALSE(ini.HasSection(""));
  EXPECT_TRUE(ini.HasSection("hASkEY"));
}

// The names of the sections as written and folded (Cyrillic too), and the text that outlives the
// index: views taken before the index goes stay valid.
TEST(IniDocument, SectionNamesAndTheTextAfterTheIndexIsReleased) {
  IniDocument ini(
      "[ Задача1 ]\r\nKey=один\r\n[SCHEDULE7]\r\nDate=20240101\r\n[задача1]\r\nKey=два\r\n");
  ASSERT_EQ(ini.Sections().size(), 3u);
  EXPECT_EQ(ini.Sections()[0].Name(), "Задача1");
  EXPECT_EQ(ini.Sections()[0].FoldedName(), "задача1");
  EXPECT_EQ(ini.Sections()[1].Name(), "SCHEDULE7");
  EXPECT_EQ(ini.Sections()[1].FoldedName(), "schedule7");
  EXPECT_EQ(ini.FindSection("ЗАДАЧА1"), &ini.Sections()[0]);  // the first of the name counts
  EXPECT_EQ(ini.Value("Schedule7", "date"), "20240101");
  // A repeated section is still listed in Sections(), although lookups by name stop at the first
  // one.
  const std::string_view name = ini.Sections()[2].Name();
  const std::string_view value = ini.Value("задача1", "Key");
  // An owning copy, so that the later comparison does not depend on the document's own buffer.
  const std::string text(ini.Text());
  ini.ReleaseIndex();
  EXPECT_TRUE(ini.Sections().empty());
  EXPECT_FALSE(ini.HasSection("Задача1"));
  EXPECT_EQ(ini.Text(), text);
  EXPECT_EQ(name, "задача1");
  EXPECT_EQ(value, "один");
}

TEST(IniDocument, LongValuesAreCutAtCharacters) {
  std::string cyrillic;
  // The letter takes two bytes in UTF-8, so 3000 of them make 6000 bytes; a cut counted in bytes
  // would show up as a wrong character count.
  for (int i = 0; i < 3000; ++i) cyrillic += "ж";
  const std::string exact(IniDocument::kMaxValueChars, 'x');
  const IniDocument ini("[S]\r\nLong=" + cyrillic + "\r\nQuoted=\"" + cyrillic +
                        "\"\r\nExact=" + exact + "\r\n");
  const std::string_view cut = ini.Value("S", "Long");
  EXPECT_EQ(platform::CharCount(cut), IniDocument::kMaxValueChars);
  EXPECT_TRUE(cyrillic.starts_with(cut));
  // The quotes go first, so the cut keeps 2047 characters of the text inside them.
  EXPECT_EQ(ini.Value("S", "Quoted"), cut);
  // A value of exactly the limit is returned whole.
  EXPECT_EQ(ini.Value("S", "Exact"), exact);
}

TEST(IniWriter, WritesSectionsAndKeysInOrderWithCrLf) {
  IniWriter out;
  out.Section("Settings");
  out.Key("BackupPath", "/srv/");
  out.Key("Empty", "");
  out.Section("Task1");
  out.Key("TaskName", "\"как есть\"");
  // The writer adds no quotes and strips none, and an empty value still gets its line with the
  // equals sign.
  EXPECT_EQ(out.Text(),
            "[Settings]\r\nBackupPath=/srv/\r\nEmpty=\r\n[Task1]\r\nTaskName=\"как есть\"\r\n");
}

}  // namespace
}  // namespace rezerv
