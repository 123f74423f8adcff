/*
 * Does calendar arithmetic and text formatting on DateTime values. Weekdays and day offsets go
 * through a count of days, so month lengths and leap years come from std::chrono. The formatters
 * print the fields as they stand, without checking that they form a real date.
 */
#include "platform/date_time.h"

#include <chrono>
#include <cstdio>

#include "platform/text_rules.h"

namespace rezerv::platform {

namespace {

std::chrono::sys_days ToDays(const DateTime& t) {
  using namespace std::chrono;
  // The month must be 1 to 12 here, otherwise the day count is unspecified.
  return sys_days{year{t.year} / month{static_cast<unsigned>(t.month)} /
                  day{static_cast<unsigned>(t.day)}};
}

}  // namespace

int Weekday(const DateTime& t) {
  unsigned iso = std::chrono::weekday{ToDays(t)}.iso_encoding();  // Monday 1 ... Sunday 7
  return static_cast<int>(iso);
}

DateTime AddDays(const DateTime& t, int64_t n) {
  using namespace std::chrono;
  year_month_day ymd{ToDays(t) + days{n}};
  // Starting from a copy keeps the time of day; only the date is replaced. 2024-02-28 plus 2 days
  // counts over the 29th and gives 2024-03-01.
  DateTime result = t;
  result.year = static_cast<int>(ymd.year());
  result.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  result.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  return result;
}

int DaysInMonth(int year, int month) {
  using namespace std::chrono;
  year_month_day_last last{std::chrono::year{year} /
                           std::chrono::month{static_cast<unsigned>(month)} / std::chrono::last};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

std::string FormatYmd(const DateTime& t) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", t.year, t.month, t.day);
  return buffer;
}

std::string FormatDmy(const DateTime& t) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", t.day, t.month, t.year);
  return buffer;
}

std::string FormatLogStamp(const DateTime& t) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return buffer;
}

std::string ShownDate(std::string_view yyyymmdd) {
  // CharSlice takes a 1-based position and a length: "20240311" gives "11", "03" and "2024". A
  // shorter text leaves parts empty but keeps the dots, so "2024" shows as "..2024".
  std::string shown(CharSlice(yyyymmdd, 7, 2));
  shown += '.';
  shown += CharSlice(yyyymmdd, 5, 2);
  shown += '.';
  shown += CharSlice(yyyymmdd, 1, 4);
  return shown;
}

std::string FormatHm(const DateTime& t) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d", t.hour, t.minute);
  return buffer;
}

}  // namespace rezerv::platform
