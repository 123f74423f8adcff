#include "core/string_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace rezerv {
namespace {

std::vector<std::string> Names(const StringTable& table) {
  std::vector<std::string> names;
  for (int r = 0; r < table.RowCount(); ++r) names.push_back(table.Cell(0, r));
  return names;
}

TEST(StringTable, AnEmptyTableIsOneEmptyRow) {
  StringTable table(3);
  EXPECT_EQ(table.RowCount(), 1);
  EXPECT_TRUE(table.IsEmpty());
  table.SetRowCount(0);
  EXPECT_EQ(table.RowCount(), 1);
  table.AddRow({"a", "b"});
  EXPECT_EQ(table.RowCount(), 1);  // the first task fills the empty row
  EXPECT_EQ(table.Cell(2, 0), "");
  table.AddRow({"b"});
  EXPECT_EQ(Names(table), (std::vector<std::string>{"a", "b"}));
}

TEST(StringTable, SeveralRowsAreNeverEmpty) {
  StringTable table(2);
  table.SetRowCount(2);
  EXPECT_FALSE(table.IsEmpty());
}

TEST(StringTable, DeleteMovesLaterRowsUp) {
  StringTable table(2);
  for (const char* name : {"a", "b", "c"}) table.AddRow({name, "x"});
  table.DeleteRow(0);
  EXPECT_EQ(Names(table), (std::vector<std::string>{"b", "c"}));
  table.DeleteRow(1);
  table.DeleteRow(0);
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_EQ(table.Cell(1, 0), "");  // every cell of the only row emptied
}

TEST(StringTable, SwapRowsExchangesWholeRecords) {
  StringTable table(2);
  table.AddRow({"a", "1"});
  table.AddRow({"b", "2"});
  table.SwapRows(0, 1);
  EXPECT_EQ(table.Row(0), (std::vector<std::string>{"b", "2"}));
  EXPECT_EQ(table.Row(1), (std::vector<std::string>{"a", "1"}));
}

// A row keeps its identity through edits, moves and the deletion of others; new rows, the
// emptied only row and the rows of another table have identities of their own.
TEST(StringTable, ARowsIdentityTravelsWithIt) {
  StringTable table(2);
  for (const char* name : {"a", "b", "c"}) table.AddRow({name, "x"});
  const uint64_t a = table.RowId(0), b = table.RowId(1), c = table.RowId(2);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  table.SetRow(1, {"renamed", "y"});
  table.SwapRows(0, 2);
  table.DeleteRow(1);
  EXPECT_EQ(table.RowId(0), c);
  EXPECT_EQ(table.RowId(1), a);
  const StringTable copy = table;
  EXPECT_EQ(copy.RowId(1), a);
  table.AddRow({"d"});
  table.SetRowCount(5);
  std::vector<uint64_t> ids;
  for (int r = 0; r < table.RowCount(); ++r) ids.push_back(table.RowId(r));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
  EXPECT_NE(StringTable(2).RowId(0), StringTable(2).RowId(0));
  StringTable one(2);
  one.AddRow({"only"});
  const uint64_t only = one.RowId(0);
  one.DeleteRow(0);
  EXPECT_NE(one.RowId(0), only);
}

}  // namespace
}  // namespace rezerv
