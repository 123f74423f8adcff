/*
 * Picks from a newest-first list the copy that shows a task on a given day, and turns a typed day
 * into the stamp this search compares.
 */
#include "backup/copy_for_date.h"

#include "platform/date_time.h"

namespace rezerv {

std::optional<size_t> CopyForDate(const std::vector<FoundCopy>& copies,
                                  std::string_view date_stamp) {
  for (size_t i = 0; i < copies.size(); ++i) {
    // Stamps put the year first at fixed width, so text order is date order.
    if (copies[i].date_stamp <= date_stamp) return i;
  }
  return std::nullopt;
}

std::optional<std::string> DateStampOfTyped(std::string_view typed) {
  if (typed.size() != 10 || typed[2] != '.' || typed[5] != '.') return std::nullopt;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9}) {
    if (typed[i] < '0' || typed[i] > '9') return std::nullopt;
  }
  auto number = [typed](size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) value = value * 10 + (typed[i] - '0');
    return value;
  };
  const int day = number(0, 2), month = number(3, 2), year = number(6, 4);
  // The month's range is tested first, so DaysInMonth gets only 1 to 12.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > platform::DaysInMonth(year, month)) {
    return std::nullopt;
  }
  return std::string(typed.substr(6, 4)) + std::string(typed.substr(3, 2)) +
         std::string(typed.substr(0, 2));
}

}  // namespace rezerv
