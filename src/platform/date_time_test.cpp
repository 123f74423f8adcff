/*
 * Pins weekdays, day offsets, month lengths and formats to fixed dates, with leap days and month
 * and year ends among them.
 */
#include "platform/date_time.h"

#include <gtest/gtest.h>

namespace rezerv::platform {
namespace {

TEST(DateTime, WeekdayRunsFromMondayToSunday) {
  EXPECT_EQ(Weekday({2024, 3, 4}), 1);
  EXPECT_EQ(Weekday({2024, 3, 10}), 7);
  EXPECT_EQ(Weekday({2000, 2, 29}), 2);
}

TEST(DateTime, AddDaysKeepsTheTimeOfDay) {
  const DateTime t{2024, 2, 28, 23, 59, 58};
  EXPECT_EQ(AddDays(t, 1), (DateTime{2024, 2, 29, 23, 59, 58}));
  EXPECT_EQ(AddDays(t, 2), (DateTime{2024, 3, 1, 23, 59, 58}));
  EXPECT_EQ(AddDays({2024, 3, 4}, 31), (DateTime{2024, 4, 4}));
  // 27 days reach the end of March, 30 more the end of April and 31 more the end of May, 88 in
  // all; the remaining 24 give 24 June.
  EXPECT_EQ(AddDays({2024, 3, 4}, 112), (DateTime{2024, 6, 24}));
  EXPECT_EQ(AddDays({2024, 1, 1}, -1), (DateTime{2023, 12, 31}));
}

TEST(DateTime, DaysInMonth) {
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 2), 28);
  // 1900 divides by 100 but not by 400 and is no leap year; 2000 divides by 400 and is one.
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(2024, 4), 30);
  EXPECT_EQ(DaysInMonth(2024, 12), 31);
}

TEST(DateTime, Formats) {
  const DateTime t{2004, 3, 5, 9, 5, 7};
  EXPECT_EQ(FormatYmd(t), "20040305");
  EXPECT_EQ(FormatDmy(t), "05.03.2004");
  EXPECT_EQ(FormatLogStamp(t), "2004-03-05 09:05:07");
  EXPECT_EQ(FormatHm(t), "09:05");
  EXPECT_EQ(ShownDate("20240311"), "11.03.2024");
  EXPECT_EQ(ShownDate(""), "..");
  EXPECT_EQ(ShownDate("2024"), "..2024");
}

}  // namespace
}  // namespace rezerv::platform
