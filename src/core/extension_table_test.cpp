/*
 * Exercises the table through its public calls and checks the rows, the list and the composed
 * Exceptions value. The rows show what was recorded and in what order, while the list also shows
 * whether the index still matches them. Expectations on letter case depend on the platform.
 */
#include "core/extension_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/exception_entries.h"
#include "platform/paths.h"

namespace rezerv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kManual(kManualTypingRoot);

ListedExtension Ticked(const std::string& e) { return {e, true}; }
ListedExtension Unticked(const std::string& e) { return {e, false}; }

TEST(ExtensionTableTest, FoundTypesGetOneRowPerRootAndInheritTheirState) {
  ExtensionTable table;
  table.AddFound("/a", "doc");
  table.AddFound("/a", "txt");
  // A repeated type under the same root and an empty extension both count as known, so neither
  // adds a row.
  table.AddFound("/a", "doc");
  table.AddFound("/a", "");
  EXPECT_THAT(table.rows(),
              ElementsAre(ExtensionRow{"/a", "doc", false}, ExtensionRow{"/a", "txt", false}));

  // Unticking doc, then a second folder with doc files: its row is left out too, the list shows
  // doc once, unticked.
  table.SetLeftOut("doc", true);
  // The new row copies the state of the last doc row, while pdf has no earlier row and starts
  // included.
  table.AddFound("/b", "doc");
  table.AddFound("/b", "pdf");
  EXPECT_THAT(table.rows(),
              ElementsAre(ExtensionRow{"/a", "doc", true}, ExtensionRow{"/a", "txt", false},
                          ExtensionRow{"/b", "doc", true}, ExtensionRow{"/b", "pdf", false}));
  EXPECT_THAT(table.List(), ElementsAre(Unticked("doc"), Ticked("pdf"), Ticked("txt")));
}

TEST(ExtensionTableTest, IsKnownReportsTheStateOfTheLastRowOfTheType) {
  ExtensionTable table;
  bool left_out = false;
  // An empty extension is known even to an empty table, which keeps files without one from getting
  // a row.
  EXPECT_TRUE(table.IsKnown("", "/a", left_out));
  EXPECT_FALSE(table.IsKnown("doc", "/a", left_out));
  table.AddFound("/a", "doc");
  table.AddFound("/b", "doc");
  table.SetLeftOut("doc", true);
  table.AddTyped("doc");  // a hand-typed row, left out
  // Reset so that the next check proves IsKnown sets the flag even though it returns false.
  left_out = false;
  EXPECT_FALSE(table.IsKnown("doc", "/c", left_out));
  EXPECT_TRUE(left_out);
  // The last doc row is the typed one, so "/b" is found only by the search through the earlier
  // rows.
  EXPECT_TRUE(table.IsKnown("doc", "/b", left_out));
}

TEST(ExtensionTableTest, TheListShowsEachTypeOnceWithTheStateOfItsFirstRowSortedWithoutCase) {
  ExtensionTable table;
  table.AddFound("/a", "txt");
  table.AddFound("/a", "Zip");
  table.AddFound("/a", "bak");
  table.AddTyped("  tmp \t");
  table.AddTyped("txt");  // a scanned type typed again: the list keeps the scanned row's tick
  table.AddTyped("");
  table.AddTyped("tmp");
  // The rows are txt, Zip, bak, the typed tmp and the typed txt; the empty text and the second tmp
  // add nothing.
  EXPECT_EQ(table.rows().size(), 5u);
  // Where file names ignore letter case the type is kept lower-cased ("zip").
  const std::string zip = platform::kCaseSensitiveNames ? "Zip" : "zip";
  EXPECT_THAT(table.List(),
              ElementsAre(Ticked("bak"), Unticked("tmp"), Ticked("txt"), Ticked(zip)));
}

TEST(ExtensionTableTest, ComposedExceptionsAreTheTenCharacterValueTheRunReadsBack) {
  ExtensionTable table;
  for (const char* e : {"bak", "doc", "tmp"}) table.AddFound("/a", e);
  table.SetLeftOut("bak", true);
  table.SetLeftOut("tmp", true);
  const std::string value = ComposeExceptions(table.List());
  EXPECT_EQ(value, "bak; tmp; ");
  // Each three-letter type takes five characters with its "; ", and the last one keeps its
  // separator too.
  EXPECT_EQ(value.size(), 10u);
  EXPECT_THAT(ReadExceptionEntries(value), ElementsAre("bak", "tmp"));
  table.SetAllLeftOut(false);
  // With nothing left out the value is empty, without a stray separator.
  EXPECT_THAT(ComposeExceptions(table.List()), IsEmpty());
  table.SetAllLeftOut(true);
  EXPECT_EQ(ComposeExceptions(table.List()), "bak; doc; tmp; ");
}

TEST(ExtensionTableTest, StoredExceptionsUntickTheirTypesAndKeepTheOnesNotFound) {
  ExtensionTable table;
  table.AddFound("/a", "doc");
  table.AddFound("/a", "tmp");
  table.AddFound("/b", "tmp");
  table.SetLeftOut("doc", true);
  // Cut as the run cuts it: no blank after ";" loses nothing, blank entries give nothing.
  table.ApplyStoredExceptions("tmp;bak; ;  old~ ; bak; ");
  EXPECT_THAT(table.rows(),
              ElementsAre(ExtensionRow{"/a", "doc", false}, ExtensionRow{"/a", "tmp", true},
                          ExtensionRow{"/b", "tmp", true}, ExtensionRow{kManual, "bak", true},
                          ExtensionRow{kManual, "old~", true}));
  const std::string value = ComposeExceptions(table.List());
  // The order comes from the sorted list, not from the stored text, so a value may be reordered
  // once and then stays the same.
  EXPECT_EQ(value, "bak; old~; tmp; ");
  // Composed again and re-applied: the same value.
  table.ApplyStoredExceptions(value);
  EXPECT_EQ(ComposeExceptions(table.List()), value);
}

TEST(ExtensionTableTest, LetterCaseFollowsTheFileNamesOfTheSystem) {
  ExtensionTable table;
  table.AddFound("/a", "DOC");
  table.AddFound("/a", "doc");
  // Matches neither spelling where case counts, so it gets a typed row of its own; where case is
  // ignored it marks the single "doc" row.
  table.ApplyStoredExceptions("Doc; ");
#ifdef _WIN32
  EXPECT_THAT(table.List(), ElementsAre(Unticked("doc")));
#else
  // Three types, each archived or left out on its own; the stored entry is kept as it is.
  EXPECT_THAT(table.List(), ElementsAre(Ticked("DOC"), Unticked("Doc"), Ticked("doc")));
  EXPECT_EQ(ComposeExceptions(table.List()), "Doc; ");
#endif
}

TEST(ExtensionTableTest, RemovingARootDropsItsBlockAndKeepsTheOthersRows) {
  ExtensionTable table;
  table.AddFound("/a", "doc");
  table.AddFound("/b", "doc");
  table.AddFound("/b", "xls");
  table.AddFound("/c", "pdf");
  table.AddFound("/c", "doc");
  table.SetLeftOut("pdf", true);
  table.RemoveRoot("/b");
  // pdf moves from row 3 to row 1, so its state in the list below is right only if the index was
  // rebuilt.
  EXPECT_THAT(table.rows(),
              ElementsAre(ExtensionRow{"/a", "doc", false}, ExtensionRow{"/c", "pdf", true},
                          ExtensionRow{"/c", "doc", false}));
  EXPECT_THAT(table.List(), ElementsAre(Ticked("doc"), Unticked("pdf")));
  // An unknown root leaves the table as it is.
  table.RemoveRoot("/none");
  EXPECT_EQ(table.rows().size(), 3u);
  table.RemoveRoot("/c");
  table.RemoveRoot("/a");
  EXPECT_TRUE(table.empty());
  EXPECT_THAT(table.List(), IsEmpty());
  // The index follows the rows: a type of a removed root is new again.
  table.AddFound("/d", "xls");
  EXPECT_THAT(table.List(), ElementsAre(Ticked("xls")));
}

TEST(ExtensionTableTest, FileExtensionIsTheTrimmedTextAfterTheLastDot) {
  struct Case {
    const char* name;
    const char* extension;
  };
  // "name." has nothing after its dot and gives an empty text, the same as a name with no dot;
  // inner blanks are not tested here, only those at the ends.
  const Case cases[] = {
      {"a.DOC", "DOC"}, {"archive.tar.gz", "gz"}, {"Makefile", ""},
      {"name.", ""},    {"a. txt ", "txt"},       {"отчёт.Документ", "Документ"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExtension(c.name), c.extension) << c.name;
}

TEST(ExtensionTableTest, ExtensionsThatWouldChangeTheMasksAreNotListed) {
  // Brackets, inner blanks and non-ASCII letters are allowed; only the characters checked by name,
  // control characters and broken UTF-8 are refused.
  for (const char* ok : {"doc", "tar~", "Документ", "b c", "[1]"}) {
    EXPECT_TRUE(CanListExtension(ok)) << ok;
  }
  // "a;b" would be read back from an Exceptions value as two types, a and b.
  for (const char* odd : {"a;b", "x\ny", "d?c", "d*", "\xff\xfe", "del\x7f"}) {
    EXPECT_FALSE(CanListExtension(odd)) << odd;
  }
}

}  // namespace
}  // namespace rezerv
