#include "core/schedule_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace rezerv {
namespace {

ScheduleRecord R(std::string file, std::string date = "20240404") {
  return {"1", "0", std::move(file), std::move(date)};
}

std::vector<std::string> Files(const ScheduleTable& table) {
  std::vector<std::string> files;
  for (const auto& record : table.Records()) files.push_back(record.FileName);
  return files;
}

TEST(ScheduleTable, AddFillsTheEmptyRowAndRefusesDuplicates) {
  ScheduleTable table;
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_TRUE(table.Add(R("a")));
  EXPECT_EQ(table.RowCount(), 1);
  EXPECT_FALSE(table.Add(R("a")));
  EXPECT_TRUE(table.Add(R("a", "20240405")));
  EXPECT_EQ(table.RowCount(), 2);
  EXPECT_TRUE(table.Contains(R("a", "20240405")));
  EXPECT_FALSE(table.Contains(R("b")));
}

TEST(ScheduleTable, RemovalByLastRowAndKeepingOrder) {
  ScheduleTable table;
  for (const char* f : {"a", "b", "c", "d"}) table.Add(R(f));
  table.RemoveByLast(1);
  EXPECT_EQ(Files(table), (std::vector<std::string>{"a", "d", "c"}));
  table.RemoveByLast(2);
  EXPECT_EQ(Files(table), (std::vector<std::string>{"a", "d"}));
  table.RemoveKeepingOrder(0);
  EXPECT_EQ(Files(table), (std::vector<std::string>{"d"}));
  table.RemoveKeepingOrder(0);
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_EQ(table.RowCount(), 1);
  // The index forgot every removed record.
  for (const char* f : {"a", "b", "c", "d"}) EXPECT_FALSE(table.Contains(R(f))) << f;
}

TEST(ScheduleTable, IndexFollowsEveryChange) {
  ScheduleTable table;
  table.Assign({R("a"), R("a"), R("b")});
  table.RemoveByLast(0);  // one "a" left, moved "b" to row 0
  EXPECT_TRUE(table.Contains(R("a")));
  table.SetCell(kFileName, 1, "c");
  EXPECT_FALSE(table.Contains(R("a")));
  EXPECT_TRUE(table.Contains(R("c")));
  table.SetRowCount(1);
  EXPECT_FALSE(table.Contains(R("c")));
  EXPECT_TRUE(table.Contains(R("b")));
  table.Clear();
  EXPECT_FALSE(table.Contains(R("b")));
  EXPECT_TRUE(table.Add(R("b")));
}

TEST(ScheduleTable, EarliestDateAndTheSortedMark) {
  ScheduleTable table;
  EXPECT_EQ(table.EarliestDate(), std::nullopt);
  table.Assign({R("a", "20240405"), R("b", "2024040"), R("c", "2024o404"), R("d", "20240406")});
  EXPECT_EQ(table.EarliestDate(), "20240405");  // only eight-digit dates count
  table.MarkSorted();
  EXPECT_TRUE(table.IsMarkedSorted());
  table.RemoveKeepingOrder(0);
  EXPECT_FALSE(table.IsMarkedSorted());
  EXPECT_EQ(table.EarliestDate(), "20240406");
  table.SetCell(kDate, 0, "20230101");
  EXPECT_EQ(table.EarliestDate(), "20230101");
  table.MarkSorted();
  table.Add(R("e", "20200101"));
  EXPECT_FALSE(table.IsMarkedSorted());
  EXPECT_EQ(table.EarliestDate(), "20200101");
  table.Clear();
  EXPECT_EQ(table.EarliestDate(), std::nullopt);
}

// Every change, at random, against a plain search of the rows.
TEST(ScheduleTable, IndexAgreesWithASearchOfTheRows) {
  std::mt19937 random(7);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto record = [&] {
    return ScheduleRecord{std::to_string(pick(3)), std::to_string(pick(2)),
                          "f" + std::to_string(pick(4)), "2024010" + std::to_string(pick(3))};
  };
  ScheduleTable table;
  for (int step = 0; step < 20000; ++step) {
    switch (pick(9)) {
      case 0:
        table.Add(record());
        break;
      case 1:
        table.RemoveByLast(pick(table.RowCount()));
        break;
      case 2:
        table.RemoveKeepingOrder(pick(table.RowCount()));
        break;
      case 3:
        table.SetCell(pick(4), pick(table.RowCount()), std::to_string(pick(3)));
        break;
      case 4:
        table.SetRowCount(table.RowCount() + pick(3) - 1);
        break;
      case 5:
        if (pick(50) == 0) table.Assign({record(), record(), record()});
        break;
      case 6:
        table.SortLater();
        break;
      case 7:
        table.Sort();
        break;
      default:
        table.SetRecord(pick(table.RowCount()), record());
        break;
    }
    // Looked up after some of the steps only, so that changes also meet an index not yet built
    // since the last Assign or RemoveKeepingOrder; the order is read after some only, so that
    // lookups and changes also meet a sort still pending, and the index its reordering.
    if (pick(4) == 0) table.Records();
    const auto& rows = table.RecordsInAnyOrder();
    if (pick(3) == 0) {
      const ScheduleRecord probe = record();
      ASSERT_EQ(table.Contains(probe), std::find(rows.begin(), rows.end(), probe) != rows.end())
          << step;
    }
    std::optional<std::string> earliest;
    for (const auto& row : rows) {
      if (row.Date.size() == 8 && std::all_of(row.Date.begin(), row.Date.end(), ::isdigit) &&
          (!earliest || row.Date < *earliest)) {
        earliest = row.Date;
      }
    }
    ASSERT_EQ(table.EarliestDate(), earliest) << step;
  }
}

// A sort asked for with SortLater is carried out at the first read of the order; rows added
// before then follow the sorted ones, and the index follows the rows to their places.
TEST(ScheduleTable, SortLaterSortsAtTheFirstReadOfTheOrder) {
  ScheduleTable table;
  table.Assign(
      {{"1", "0", "c", "20240403"}, {"1", "3", "b", "20240402"}, {"1", "0", "a", "20240401"}});
  table.SortLater();
  EXPECT_EQ(table.RecordsInAnyOrder()[0].FileName, "c");  // not sorted yet
  EXPECT_TRUE(table.Add({"1", "3", "d", "20240301"}));    // sorts before every other row
  EXPECT_FALSE(table.Add({"1", "0", "a", "20240401"}));
  EXPECT_EQ(Files(table), (std::vector<std::string>{"b", "a", "c", "d"}));
  EXPECT_FALSE(table.IsMarkedSorted());
  // The index found every row in its new place: each removal takes its own record away.
  for (const char* file : {"a", "d", "b", "c"}) {
    const auto& rows = table.Records();
    const auto at = std::find_if(rows.begin(), rows.end(),
                                 [&](const ScheduleRecord& r) { return r.FileName == file; });
    const ScheduleRecord removed = *at;
    ASSERT_TRUE(table.Contains(removed));
    table.RemoveByLast(static_cast<int>(at - rows.begin()));
    EXPECT_FALSE(table.Contains(removed)) << file;
  }
  EXPECT_TRUE(table.IsEmpty());
}

TEST(ScheduleTable, FieldsMatchTheirColumns) {
  ScheduleRecord record{"1", "3", "f.rar", "20240311"};
  EXPECT_EQ(record.Field(kDirFrom), "1");
  EXPECT_EQ(record.Field(kDirTo), "3");
  EXPECT_EQ(record.Field(kFileName), "f.rar");
  EXPECT_EQ(record.Field(kDate), "20240311");
}

}  // namespace
}  // namespace rezerv
