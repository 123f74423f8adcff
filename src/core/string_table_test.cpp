#include "core/string_table.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace rezerv
