#pragma once
// The copy folders of the archive tree and their one-digit codes, as Schedule records name them
// ("1" daily ... "5" yearly; as a target, "0" deletes the file).

#include <optional>
#include <string>
#include <string_view>

namespace rezerv {

struct ProgramSettings;

enum class CopyFolder : int {
  kDelete = 0,  // only as a target: delete the file
  kDaily = 1,
  kPeriodicaly = 2,
  kWeekly = 3,
  kMonthly = 4,
  kYearly = 5,
};

// The five copy folders (everything but kDelete) in the order of their codes.
inline constexpr CopyFolder kCopyFolders[] = {CopyFolder::kDaily, CopyFolder::kPeriodicaly,
                                              CopyFolder::kWeekly, CopyFolder::kMonthly,
                                              CopyFolder::kYearly};

// The code text of a folder: "0" .. "5" (the decimal value, also for a value outside the list).
std::string CodeText(CopyFolder folder);

// The folder a code text names: exactly one of "0" .. "5"; std::nullopt for any other text.
std::optional<CopyFolder> ParseCopyFolder(std::string_view code);

// The sub-path setting of a folder (DailyPath ... YearlyPath) as it stands; empty for kDelete.
const std::string& SubPath(const ProgramSettings& settings, CopyFolder folder);

// The [Settings] key of a folder's sub-path ("DailyPath" ... "YearlyPath"); empty for kDelete.
std::string_view SubPathKey(CopyFolder folder);

// The folder text of a code: the sub-path setting that "1" .. "5" names; empty text for "0" and
// for any other text.
const std::string& SubPathOfCode(const ProgramSettings& settings, std::string_view code);

}  // namespace rezerv
