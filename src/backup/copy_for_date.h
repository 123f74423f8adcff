#pragma once
// The copy that shows a task as it was on a day.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/copy_finder.h"

namespace rezerv {

// The position among copies (newest first, as FindCopies gives them) of the newest copy not
// newer than the day date_stamp ("yyyymmdd"); of copies of one date the first. std::nullopt
// when every copy is newer.
std::optional<size_t> CopyForDate(const std::vector<FoundCopy>& copies,
                                  std::string_view date_stamp);

// A day typed as "DD.MM.YYYY" in its "yyyymmdd" form; std::nullopt when it is not a calendar
// date in that form.
std::optional<std::string> DateStampOfTyped(std::string_view typed);

}  // namespace rezerv
