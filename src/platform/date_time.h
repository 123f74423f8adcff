#pragma once
// A local calendar date and time of day, as the clock of the System reports it, and the
// calendar arithmetic the program needs. Pure functions: nothing here reads a clock.

#include <cstdint>
#include <string>
#include <string_view>

namespace rezerv::platform {

struct DateTime {
  int year = 2000;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Monday = 1 ... Sunday = 7.
int Weekday(const DateTime& t);

// The same time of day n days later (n may be negative).
DateTime AddDays(const DateTime& t, int64_t n);

// Number of days of the given month (1..12) of the given year.
int DaysInMonth(int year, int month);

// "yyyymmdd".
std::string FormatYmd(const DateTime& t);
// "dd.mm.yyyy".
std::string FormatDmy(const DateTime& t);
// "yyyy-mm-dd hh:mm:ss".
std::string FormatLogStamp(const DateTime& t);
// A "yyyymmdd" text shown as "dd.mm.yyyy", cut by character position whatever the text holds
// (an empty text shows as "..").
std::string ShownDate(std::string_view yyyymmdd);
// "hh:mm".
std::string FormatHm(const DateTime& t);

}  // namespace rezerv::platform
