#include "config/config_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "config/ini_document.h"
#include "config/password_vault.h"
#include "config/settings_input.h"
#include "core/conversion.h"
#include "core/disk_id.h"
#include "core/path_part.h"
#include "core/source_folders.h"
#include "platform/error.h"
#include "platform/text_codec.h"

namespace rezerv {

namespace {

constexpr std::string_view kSettings = "Settings";
constexpr std::string_view kTaskPrefix = "Task";
constexpr std::string_view kSchedulePrefix = "Schedule";

// How a [Task<N>] value is read and written.
enum class TaskForm {
  kPlain,           // the cell as it is
  kQuoted,          // the cell without its outer double quotes, which reading puts back
  kSealedPassword,  // sealed on writing (PasswordVault), opened on reading
};

// A key of [Task<N>]: the column it holds, its form, and the spelling it is read under when
// that differs from the written one (names match without regard to case).
struct TaskKey {
  std::string_view key;
  int column;
  TaskForm form = TaskForm::kPlain;
  std::string_view read_as = {};

  std::string_view ReadName() const { return read_as.empty() ? key : read_as; }
};

// The keys of [Task<N>] in the order they are written.
constexpr TaskKey kTaskKeys[] = {
    {"TaskName", kTaskName},
    {"Directory", kDirectory, TaskForm::kQuoted},
    {"Exceptions", kExceptions},
    {"Daily", kDaily},
    {"Weekly", kWeekly},
    {"WeeklyDay_Monday", WeekdayColumn(1)},
    {"WeeklyDay_Tuesday", WeekdayColumn(2)},
    {"WeeklyDay_Wednesday", WeekdayColumn(3)},
    {"WeeklyDay_Thursday", WeekdayColumn(4)},
    {"WeeklyDay_Friday", WeekdayColumn(5)},
    {"WeeklyDay_Saturday", WeekdayColumn(6)},
    {"WeeklyDay_Sunday", WeekdayColumn(7)},
    {"Monthly", kMonthly},
    {"MonthlyFirstOrLastWeek", kMonthlyFirstOrLastWeek},
    {"Yearly", kYearly},
    {"YearlyMounth", kYearlyMounth},
    {"TaskOnOff", kTaskOnOFF, TaskForm::kPlain, "TaskOnOFF"},
    {"TaskLastRun", kTaskLastRun},
    {"TaskPassword", kTaskPassword, TaskForm::kSealedPassword},
};

// Every column has its key, in column order.
constexpr bool CoversEveryColumn() {
  int column = 0;
  for (const TaskKey& key : kTaskKeys) {
    if (key.column != column++) return false;
  }
  return column == kTaskColumnCount;
}
static_assert(CoversEveryColumn());

constexpr std::array<std::string_view, kScheduleColumnCount> kScheduleKeys = {"DirFrom", "DirTo",
                                                                              "FileName", "Date"};
// After the four keys, only for a record whose copy's disk is known: a reader that knows the four
// alone passes it over.
constexpr std::string_view kScheduleDiskKey = "Disk";

std::string Numbered(std::string_view prefix, int64_t n) {
  return std::string(prefix) + std::to_string(n);
}

// Rows without a section of their own that a count may ask for; more is damage. A count of a
// million in a small file would take gigabytes and rewrite a file of hundreds of megabytes.
constexpr int64_t kMaxMissingRows = 1000;

// The sections [prefix1] .. [prefix<count>] of a file, found in one pass over its sections
// instead of a search per number, and the sections of that kind that the rows leave out.
struct NumberedSections {
  // [N-1]: the first section that FindSection(prefix + std::to_string(N)) would find, for
  // N = 1 .. count; nullptr where there is none.
  std::vector<const IniDocument::Section*> rows;
  // Sections named prefix + digits that are none of the rows (a number beyond the count, a
  // repeated number, a leading zero), as the file writes their names: the next save drops them.
  std::vector<std::string_view> left_out;
};

// Finds the rows of a count read from count_key. Throws Error naming the key and both numbers
// when more than kMaxMissingRows of them have no section.
NumberedSections FindNumberedSections(const IniDocument& ini, std::string_view prefix,
                                      std::string_view count_key, int32_t count) {
  const std::string folded = IniDocument::FoldName(prefix);
  struct Numbered {
    uint64_t n;  // 0: not a row's number
    const IniDocument::Section* section;
  };
  std::vector<Numbered> numbered;
  for (const IniDocument::Section& section : ini.Sections()) {
    std::string_view name = section.FoldedName();
    if (!name.starts_with(folded)) continue;
    name.remove_prefix(folded.size());
    if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos) continue;
    uint64_t n = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), n);
    const bool row =
        error == std::errc() && name.front() != '0' && n <= uint64_t(std::max(count, 0));
    numbered.push_back({row ? n : 0, &section});
  }

  NumberedSections found;
  int64_t present = 0;
  {
    // The number of distinct rows that have a section, before anything is sized by the count: a
    // mark per number, in time linear in the sections. A number beyond the sections and the
    // rows that may lack one means a count that fails below whatever the others are.
    const uint64_t bound = numbered.size() + kMaxMissingRows;
    std::vector<bool> seen(bound + 1, false);
    for (const Numbered& s : numbered) {
      if (s.n != 0 && s.n <= bound && !seen[s.n]) {
        seen[s.n] = true;
        ++present;
      }
    }
  }
  if (count - present > kMaxMissingRows) {
    throw Error("[" + std::string(kSettings) + "] " + std::string(count_key) + ": значение " +
                std::to_string(count) + ", а разделов [" + std::string(prefix) + "<N>] в файле " +
                std::to_string(present) + "; больше " + std::to_string(kMaxMissingRows) +
                " пустых строк быть не может, файл повреждён");
  }
  found.rows.assign(static_cast<size_t>(std::max(count, 0)), nullptr);
  for (const Numbered& s : numbered) {
    if (s.n != 0 && found.rows[s.n - 1] == nullptr) {
      found.rows[s.n - 1] = s.section;
    } else {
      found.left_out.push_back(s.section->Name());
    }
  }
  return found;
}

// The start-up warning that names the sections the next save drops; std::nullopt for none.
std::optional<std::string> LeftOutWarning(std::string_view count_key, int32_t count,
                                          const std::vector<std::string_view>& left_out) {
  if (left_out.empty()) return std::nullopt;
  constexpr size_t kNamed = 10;
  std::string names;
  for (size_t i = 0; i < left_out.size() && i < kNamed; ++i) {
    names += (i == 0 ? "[" : ", [") + std::string(left_out[i]) + "]";
  }
  if (left_out.size() > kNamed) names += " и ещё " + std::to_string(left_out.size() - kNamed);
  return "ВНИМАНИЕ! Разделы, которые не читаются при " + std::string(count_key) + "=" +
         std::to_string(count) + ", будут удалены при сохранении: " + names;
}

// A conversion error of a [Settings] key, naming the section and the key: "[Settings] Key: ...".
[[noreturn]] void SettingError(std::string_view key, std::string_view what) {
  throw Error("[" + std::string(kSettings) + "] " + std::string(key) + ": " + std::string(what));
}

// Converts the value of a whole-number key; a conversion error names the key.
template <typename Convert>
auto ConvertSetting(const IniDocument::Section& section, std::string_view key, Convert convert) {
  try {
    return convert(section.Value(key));
  } catch (const Error& error) {
    SettingError(key, error.what());
  }
}

// How a [Settings] value is read. Every form but the sealed password is written as the setting's
// text: a text as it is, a number in decimal, a flag as "1" or "0".
enum class Form {
  kText,            // the value; a missing key gives the empty text
  kOptionalText,    // the value; a missing key keeps the setting
  kWhole,           // a whole number; missing or not a number is damage
  kUnsigned,        // the same, 0 .. 4294967295
  kRowCount,        // a whole number, below 0 is damage (it would drop every row at the next save)
  kRange,           // a whole number within [low, high], else damage
  kLenientRange,    // the decimal text of a number within [low, high]; an empty or missing value
                    // keeps the setting, any other keeps it with a warning
  kStrictFlag,      // exactly "1" is on, anything else off, a missing key included
  kLenientFlag,     // "1" is on, any other non-empty value off; empty or missing keeps the setting
  kCheckedFlag,     // "1" is on, "0" off; empty or missing keeps the setting; any other is damage
  kSealedPassword,  // written sealed (PasswordVault); read opened, or kept as read with a warning
  kMaskList,        // masks that MaskListProblem accepts; an empty or missing value keeps the
                    // setting, any other keeps it with a warning
};

using S = ProgramSettings;
using Member = std::variant<std::string S::*, int32_t S::*, uint32_t S::*, bool S::*>;

struct SettingKey {
  std::string_view key;
  Member member;
  Form form;
  int32_t low = 0;  // kRange, kLenientRange
  int32_t high = 0;
};

// The keys of [Settings] in the order they are written.
constexpr SettingKey kSettingKeys[] = {
    {"BackupPath", &S::BackupPath, Form::kText},
    {"ReservedPath", &S::ReservedPath, Form::kText},
    {"DailyPath", &S::DailyPath, Form::kText},
    {"PeriodicalyPath", &S::PeriodicalyPath, Form::kText},
    {"WeeklyPath", &S::WeeklyPath, Form::kText},
    {"MonthlyPath", &S::MonthlyPath, Form::kText},
    {"YearlyPath", &S::YearlyPath, Form::kOptionalText},
    {"DiskQuota", &S::DiskQuota, Form::kUnsigned},
    {"LogFileRowCount", &S::LogFileRowCount, Form::kWhole},
    {"ReportType", &S::ReportType, Form::kWhole},
    {"NumberOfTasks", &S::NumberOfTasks, Form::kRowCount},
    {"NumberOfSchedules", &S::NumberOfSchedules, Form::kRowCount},
    {"RAR_CompressMetod", &S::RAR_CompressMetod, Form::kRange, 0, 5},
    {"RAR_ShowMessage", &S::RAR_ShowMessage, Form::kStrictFlag},
    {"RAR_UseNTFSstream", &S::RAR_UseNTFSstream, Form::kStrictFlag},
    {"ActivateSort", &S::ActivateSort, Form::kStrictFlag},
    {"ShowFreeSpaceOnStartup", &S::ShowFreeSpaceOnStartup, Form::kLenientFlag},
    {"ShowArchErrorOnLog", &S::ShowArchErrorOnLog, Form::kLenientFlag},
    {"SMTPServer", &S::SMTPServer, Form::kText},
    {"SMTPPort", &S::SMTPPort, Form::kWhole},
    {"MailTo", &S::MailTo, Form::kText},
    {"MailFrom", &S::MailFrom, Form::kText},
    {"MailPager", &S::MailPager, Form::kText},
    {"MailReportDetails", &S::MailReportDetails, Form::kWhole},
    {"SMTPSecurity", &S::SMTPSecurity, Form::kLenientRange, 0, 2},
    {"SMTPUser", &S::SMTPUser, Form::kOptionalText},
    {"SMTPPassword", &S::SMTPPassword, Form::kSealedPassword},
    {"SMTPCAFile", &S::SMTPCAFile, Form::kOptionalText},
    {"ReportURL", &S::ReportURL, Form::kOptionalText},
    {"VerifyArchives", &S::VerifyArchives, Form::kCheckedFlag},
    {"StoredTypes", &S::StoredTypes, Form::kMaskList},
    {"RecheckMinutes", &S::RecheckMinutes, Form::kLenientRange, 0, 1440},
    {"RecoveryPercent", &S::RecoveryPercent, Form::kLenientRange, 0, 10},
};

// The keys read before the others, in this order; the rest follow in the order of the table.
// The reading order decides which damaged key a start names first.
constexpr std::string_view kReadFirst[] = {
    "BackupPath",    "ReservedPath", "DailyPath",       "PeriodicalyPath",
    "WeeklyPath",    "MonthlyPath",  "YearlyPath",      "DiskQuota",
    "NumberOfTasks", "ReportType",   "LogFileRowCount", "NumberOfSchedules"};

// Each row's form suits its member's type, and kReadFirst is an order of the table's first keys.
constexpr bool FormFits(const SettingKey& k) {
  switch (k.form) {
    case Form::kText:
    case Form::kOptionalText:
    case Form::kSealedPassword:
    case Form::kMaskList:
      return std::holds_alternative<std::string S::*>(k.member);
    case Form::kUnsigned:
      return std::holds_alternative<uint32_t S::*>(k.member);
    case Form::kStrictFlag:
    case Form::kLenientFlag:
    case Form::kCheckedFlag:
      return std::holds_alternative<bool S::*>(k.member);
    default:
      return std::holds_alternative<int32_t S::*>(k.member);
  }
}
constexpr bool TableIsSound() {
  for (const SettingKey& k : kSettingKeys) {
    if (!FormFits(k)) return false;
  }
  for (const std::string_view key : kReadFirst) {
    if (std::count_if(std::begin(kSettingKeys), std::begin(kSettingKeys) + std::size(kReadFirst),
                      [&](const SettingKey& k) { return k.key == key; }) != 1) {
      return false;
    }
  }
  return true;
}
static_assert(TableIsSound());

const SettingKey& FindSettingKey(std::string_view key) {
  for (const SettingKey& k : kSettingKeys) {
    if (k.key == key) return k;
  }
  throw std::invalid_argument("no [Settings] key " + std::string(key));
}

template <typename T>
T& Field(S& s, const SettingKey& k) {
  return s.*std::get<T S::*>(k.member);
}

// The decimal text of a number within [low, high], exactly as it would be written.
bool IsPlainNumberIn(std::string_view value, int32_t low, int32_t high) {
  int32_t n = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
  return error == std::errc() && n >= low && n <= high && std::to_string(n) == value;
}

// A sealed password: opened into the setting, or kept as read with a warning so that the next
// save does not lose it. One read in the clear is remembered (RunContext::PasswordsReadInClear).
void ReadSealedPassword(ProgramState& state, std::string_view stored, std::string& setting) {
  if (!stored.empty() && !IsSealedPassword(stored)) {
    state.context.PasswordsReadInClear.insert(std::string(stored));
  }
  if (std::optional<std::string> open = PasswordVault(state.system).Open(stored)) {
    if (IsSealedPassword(stored)) state.context.PasswordsReadSealed.emplace(*open, stored);
    setting = std::move(*open);
  } else {
    setting = std::string(stored);
    state.WriteStartupLog("ВНИМАНИЕ! Не удалось расшифровать пароль SMTP сервера");
  }
}

// Reads the whole-number forms of one key. Throws Error naming the key.
int32_t ReadWhole(const IniDocument::Section& section, const SettingKey& k) {
  const int32_t value = ConvertSetting(section, k.key, StrToInt);
  if (k.form == Form::kRowCount && value < 0) {
    SettingError(k.key, "отрицательное число строк " + std::to_string(value));
  }
  if (k.form == Form::kRange && (value < k.low || value > k.high)) {
    SettingError(k.key, "значение " + std::to_string(value) + " вне допустимых пределов " +
                            std::to_string(k.low) + ".." + std::to_string(k.high));
  }
  return value;
}

// Reads one key of [Settings] into s in its form.
void ReadSetting(ProgramState& state, const IniDocument::Section& section, const SettingKey& k,
                 S& s) {
  const std::optional<std::string_view> found = section.Find(k.key);
  const std::string_view value = found.value_or("");
  switch (k.form) {
    case Form::kText:
      Field<std::string>(s, k) = std::string(value);
      return;
    case Form::kOptionalText:
      if (found) Field<std::string>(s, k) = std::string(value);
      return;
    case Form::kUnsigned:
      Field<uint32_t>(s, k) = ConvertSetting(section, k.key, StrToUInt);
      return;
    case Form::kLenientRange:
      if (IsPlainNumberIn(value, k.low, k.high)) {
        Field<int32_t>(s, k) = StrToInt(value);
      } else if (!value.empty()) {
        state.WriteStartupLog("ВНИМАНИЕ! Неверное значение " + std::string(k.key) + "=" +
                              std::string(value) + ", используется " +
                              std::to_string(Field<int32_t>(s, k)));
      }
      return;
    case Form::kStrictFlag:
      Field<bool>(s, k) = value == "1";
      return;
    case Form::kLenientFlag:
      if (!value.empty()) Field<bool>(s, k) = value == "1";
      return;
    case Form::kCheckedFlag:
      if (!value.empty() && value != "0" && value != "1") {
        SettingError(k.key, "значение '" + std::string(value) + "' не 0 и не 1");
      }
      if (!value.empty()) Field<bool>(s, k) = value == "1";
      return;
    case Form::kSealedPassword:
      if (found) ReadSealedPassword(state, value, Field<std::string>(s, k));
      return;
    case Form::kMaskList:
      if (value.empty()) return;
      if (const std::optional<std::string> problem = MaskListProblem(value)) {
        state.WriteStartupLog("ВНИМАНИЕ! Неверное значение " + std::string(k.key) + "=" +
                              std::string(value) + ": " + *problem + " Используется " +
                              Field<std::string>(s, k));
      } else {
        Field<std::string>(s, k) = std::string(value);
      }
      return;
    default:
      Field<int32_t>(s, k) = ReadWhole(section, k);
  }
}

// Reads the keys of [Settings] in their reading order. Throws Error, naming the key, for a
// whole-number key that is missing or not a number, a negative count of rows, and an archiver
// option outside the range the archiver knows.
void ReadSettings(ProgramState& state, const IniDocument::Section& section, S& s) {
  for (const std::string_view key : kReadFirst) ReadSetting(state, section, FindSettingKey(key), s);
  for (size_t i = std::size(kReadFirst); i < std::size(kSettingKeys); ++i) {
    ReadSetting(state, section, kSettingKeys[i], s);
  }
}

std::string TextOf(const S& s, const SettingKey& k) {
  return std::visit(
      [&](auto member) -> std::string {
        const auto& value = s.*member;
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
          return value;
        } else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>) {
          return value ? "1" : "0";
        } else {
          return std::to_string(value);
        }
      },
      k.member);
}

// Reads the tasks when the file has [Task1]: NumberOfTasks rows (at least one), each from its
// section or empty.
void ReadTasks(ProgramState& state, const std::vector<const IniDocument::Section*>& sections) {
  const int32_t count = static_cast<int32_t>(sections.size());
  state.TaskGrid.SetRowCount(std::max(count, 1));
  PasswordVault vault(state.system);
  for (int32_t n = 1; n <= count; ++n) {
    const IniDocument::Section* section = sections[n - 1];
    std::vector<std::string> cells(kTaskColumnCount);
    for (const TaskKey& key : kTaskKeys) {
      std::string& cell = cells[key.column];
      if (section != nullptr) cell = std::string(section->Value(key.ReadName()));
      if (key.form == TaskForm::kQuoted) {
        cell = '"' + cell + '"';
        // A value cut at reading lost the end of its last entry: "\"/" would read as "/".
        if (section != nullptr && section->IsCut(key.ReadName())) {
          if (std::optional<std::string> dropped = DropCutLastEntry(cell)) {
            state.WriteStartupLog(
                "ВНИМАНИЕ! Значение " + std::string(key.key) + " задачи " + cells[kTaskName] +
                " длиннее " + std::to_string(kMaxTaskValueLength) +
                " символов и обрезано: неполный последний каталог \"" + *dropped + "\" отброшен.");
          }
        }
      }
      if (key.form != TaskForm::kSealedPassword) continue;
      if (!cell.empty() && !IsSealedPassword(cell)) state.context.PasswordsReadInClear.insert(cell);
      if (std::optional<std::string> password = vault.Open(cell)) {
        if (IsSealedPassword(cell)) state.context.PasswordsReadSealed.emplace(*password, cell);
        cell = std::move(*password);
      } else {
        state.WriteStartupLog("ВНИМАНИЕ! Не удалось расшифровать пароль задачи: " +
                              cells[kTaskName]);
      }
    }
    state.TaskGrid.SetRow(n - 1, std::move(cells));
  }
}

// The values of one Schedule record as places in the document's text: a third of the memory of
// the index that finds them, so that the index can go before the records are made.
struct SchedulePlaces {
  std::array<uint32_t, kScheduleColumnCount> at{};
  std::array<uint32_t, kScheduleColumnCount> size{};
  uint64_t disk = 0;  // the Disk key's identity, read at once (0: none)
};

// The places of the values of every row's section (none for a row without a section), and the
// disk of each; a Disk value that is no identity is named, and the record has none.
std::vector<SchedulePlaces> FindSchedulePlaces(
    ProgramState& state, const IniDocument& ini,
    const std::vector<const IniDocument::Section*>& sections) {
  std::vector<SchedulePlaces> places(sections.size());
  const char* const text = ini.Text().data();
  for (size_t r = 0; r < places.size(); ++r) {
    if (sections[r] == nullptr) continue;
    for (int column = 0; column < kScheduleColumnCount; ++column) {
      const std::string_view value = sections[r]->Value(kScheduleKeys[column]);
      places[r].at[column] = value.empty() ? 0 : static_cast<uint32_t>(value.data() - text);
      places[r].size[column] = static_cast<uint32_t>(value.size());
    }
    if (const std::string_view disk = sections[r]->Value(kScheduleDiskKey); !disk.empty()) {
      if (const std::optional<uint64_t> id = ParseDiskId(disk)) {
        places[r].disk = *id;
      } else {
        state.WriteStartupLog("ВНИМАНИЕ! [" +
                              Numbered(kSchedulePrefix, static_cast<int64_t>(r) + 1) + "] " +
                              std::string(kScheduleDiskKey) + "=" + std::string(disk) +
                              ": не метка диска; операция будет выполнена без учета диска.");
      }
    }
  }
  return places;
}

// The schedule's values copied out of the text into one buffer, and the places moved there with
// them: the text, of which the values are about a third, can then go before the records are made.
std::string CopyScheduleValues(std::string_view text, std::vector<SchedulePlaces>& places) {
  size_t total = 0;
  for (const SchedulePlaces& row : places) {
    for (const uint32_t size : row.size) total += size;
  }
  std::string values;
  values.reserve(total);
  for (SchedulePlaces& row : places) {
    for (int column = 0; column < kScheduleColumnCount; ++column) {
      const auto at = static_cast<uint32_t>(values.size());
      values.append(text.substr(row.at[column], row.size[column]));
      row.at[column] = at;
    }
  }
  return values;
}

// Reads the schedule when the file has [Schedule1]: one record per row (at least one), from the
// places of its values in text.
void ReadSchedules(ProgramState& state, std::string_view text,
                   const std::vector<SchedulePlaces>& places) {
  std::vector<ScheduleRecord> rows(places.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    for (int column = 0; column < kScheduleColumnCount; ++column) {
      rows[r].Field(column) =
          std::string(text.substr(places[r].at[column], places[r].size[column]));
    }
    rows[r].Disk = places[r].disk;
  }
  state.RenameGrid.Assign(std::move(rows));
  // A record whose file would lie outside the copy folders is never carried out; it stays, and
  // is named here once per start.
  for (int r = 0; r < state.RenameGrid.RowCount(); ++r) {
    const ScheduleRecord& record = state.RenameGrid.Record(r);
    if (record == ScheduleRecord{}) continue;
    if (std::optional<std::string> fault = ScheduleRecordFault(record)) {
      state.WriteStartupLog("ОШИБКА! Запланированная операция [" +
                            Numbered(kSchedulePrefix, r + 1) + "] не будет выполнена: " + *fault +
                            ". Запись остаётся в списке.");
    }
  }
}

// The passwords of a save in their stored form: one per task section written, and those of
// [Settings] by key; refused names the first password typed in this process that could not be
// sealed (the save must not go on then).
struct StoredPasswords {
  std::vector<std::string> tasks;
  std::map<std::string_view, std::string> settings;
  std::optional<std::string> refused;
};

void WriteSettings(IniWriter& out, ProgramState& state, const StoredPasswords& stored) {
  out.Section(kSettings);
  for (const SettingKey& k : kSettingKeys) {
    out.Key(k.key, k.form == Form::kSealedPassword ? stored.settings.at(k.key)
                                                   : TextOf(state.settings, k));
  }
}

// True for the table that holds nothing: one row of empty cells.
bool HoldsNothing(const StringTable& table) {
  if (table.RowCount() != 1) return false;
  const std::vector<std::string>& cells = table.Row(0);
  return std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return c.empty(); });
}

// The number of [Task<N>] sections a save writes. A table that holds nothing writes none
// whatever NumberOfTasks says (it disagrees only when the file had no [Task1]): an empty [Task1]
// would come back as a task at the next start.
int32_t TasksToWrite(const ProgramState& state) {
  if (HoldsNothing(state.TaskGrid)) return 0;
  return std::max(0, std::min(state.settings.NumberOfTasks, state.TaskGrid.RowCount()));
}

// The stored form of a password: one read sealed and not changed since, in the form it was read
// in; any other sealed now (PasswordVault::Seal). When it cannot be sealed (no key can be had: no
// home folder, one that cannot be written), what gets logged depends on where it came from: one
// read in the clear gets the warning and is stored as it was read, and the rest of the save goes
// on; one typed in this process is never written, in the clear or otherwise: stored.refused
// says why, and the save is refused.
// whose names the password for both lines ("пароль задачи: Docs").
std::string StoredPassword(ProgramState& state, PasswordVault& vault, const std::string& plain,
                           const std::string& whose, StoredPasswords& stored) {
  const auto read = state.context.PasswordsReadSealed.find(plain);
  if (read != state.context.PasswordsReadSealed.end()) return read->second;
  try {
    return vault.Seal(plain);
  } catch (const Error& error) {
    if (state.context.PasswordsReadInClear.contains(plain)) {
      state.WriteLog(1, "ВНИМАНИЕ! Не удалось защитить " + whose);
      return plain;
    }
    if (!stored.refused) {
      stored.refused = "ОШИБКА! Не удалось защитить " + whose + " (" + error.what() +
                       "). Файл конфигурации не перезаписан, чтобы пароль не был потерян.";
    }
    return {};
  }
}

StoredPasswords SealPasswords(ProgramState& state) {
  PasswordVault vault(state.system);
  StoredPasswords stored;
  const int32_t count = TasksToWrite(state);
  for (int32_t row = 0; row < count; ++row) {
    stored.tasks.push_back(StoredPassword(state, vault, state.TaskGrid.Cell(kTaskPassword, row),
                                          "пароль задачи: " + state.TaskGrid.Cell(kTaskName, row),
                                          stored));
  }
  for (const SettingKey& k : kSettingKeys) {
    if (k.form != Form::kSealedPassword) continue;
    stored.settings[k.key] = StoredPassword(state, vault, Field<std::string>(state.settings, k),
                                            "пароль почтового сервера", stored);
  }
  return stored;
}

// [Task1] .. [Task<TasksToWrite>] from the rows, with the passwords in their stored form.
void WriteTasks(IniWriter& out, ProgramState& state, const StoredPasswords& stored) {
  const int32_t count = TasksToWrite(state);
  for (int32_t row = 0; row < count; ++row) {
    out.Section(Numbered(kTaskPrefix, row + 1));
    const std::vector<std::string>& cells = state.TaskGrid.Row(row);
    for (const TaskKey& key : kTaskKeys) {
      out.Key(key.key, key.form == TaskForm::kSealedPassword ? stored.tasks[size_t(row)]
                                                             : cells[key.column]);
    }
  }
}

void WriteSchedules(IniWriter& out, const ScheduleTable& table) {
  if (table.IsEmpty()) return;
  int64_t n = 0;
  for (const ScheduleRecord& record : table.Records()) {
    out.Section(Numbered(kSchedulePrefix, ++n));
    for (int column = 0; column < kScheduleColumnCount; ++column) {
      out.Key(kScheduleKeys[column], record.Field(column));
    }
    if (record.Disk != 0) out.Key(kScheduleDiskKey, DiskIdText(record.Disk));
  }
}

}  // namespace

void ReadConfiguration(ProgramState& state) {
  std::optional<std::string> bytes = state.system.ReadFile(state.context.ConfigFilePath());
  if (!bytes) {
    state.WriteStartupLog("Ошибка! Конфигурационный файл отсутствует!");
    // A configuration of this program's own making stores today's compressed formats; a file
    // without the key keeps the list it has always been packed with (the built-in default).
    state.settings.StoredTypes = std::string(kModernStoredTypes);
    return;
  }
  const platform::TextEncoding encoding = platform::DetectTextEncoding(*bytes);
  // The bytes go before the text is parsed, and the document with its text before the planned
  // operations are made (below): the largest of them are never held at once.
  std::string text = platform::DecodeTextFile(*bytes, encoding);
  bytes.reset();
  std::optional<IniDocument> document(std::in_place, std::move(text));
  IniDocument& ini = *document;
  state.context.ConfigEncoding = encoding;
  if (std::optional<std::string> damaged = FindValueWithNul(ini)) {
    throw Error(*damaged + ": значение содержит нулевой байт, конфигурационный файл повреждён");
  }

  if (const IniDocument::Section* section = ini.FindSection(kSettings)) {
    ProgramSettings settings = state.settings;
    ReadSettings(state, *section, settings);
    state.settings = std::move(settings);
  }

  // Without [Task1] no task is read, whatever NumberOfTasks says.
  const bool has_tasks = ini.HasSection(Numbered(kTaskPrefix, 1));
  const int32_t task_count = state.settings.NumberOfTasks;
  const NumberedSections tasks =
      FindNumberedSections(ini, kTaskPrefix, "NumberOfTasks", has_tasks ? task_count : 0);
  if (has_tasks) {
    ReadTasks(state, tasks.rows);
  } else {
    state.WriteStartupLog("Задачи не описаны!");
  }

  // [Schedule1] is read even when the count says 0.
  const bool has_schedules = ini.HasSection(Numbered(kSchedulePrefix, 1));
  const int32_t schedule_count = state.settings.NumberOfSchedules;
  NumberedSections schedules = FindNumberedSections(
      ini, kSchedulePrefix, "NumberOfSchedules", has_schedules ? std::max(schedule_count, 1) : 0);
  // Logged last, but made while the names they quote are there.
  const std::optional<std::string> tasks_left_out =
      LeftOutWarning("NumberOfTasks", task_count, tasks.left_out);
  const std::optional<std::string> schedules_left_out =
      LeftOutWarning("NumberOfSchedules", schedule_count, schedules.left_out);
  if (has_schedules) {
    // The records are made after the document is let go: a file of a million records then
    // holds the records and a copy of their values, not the text and its index beside them.
    std::vector<SchedulePlaces> places = FindSchedulePlaces(state, ini, schedules.rows);
    std::vector<const IniDocument::Section*>().swap(schedules.rows);
    ini.ReleaseIndex();
    const std::string values = CopyScheduleValues(ini.Text(), places);
    document.reset();
    ReadSchedules(state, values, places);
  } else if (state.settings.ActivateSort) {
    state.WriteStartupLog("Запланированные события отсутствуют!");
  }

  if (tasks_left_out) state.WriteStartupLog(*tasks_left_out);
  if (schedules_left_out) state.WriteStartupLog(*schedules_left_out);
}

void SaveConfiguration(ProgramState& state) { WriteConfigurationFile(state, true); }

void WriteConfigurationFile(ProgramState& state, bool closing_lines) {
  // The passwords first: a warning about one belongs in the log block, before its closing lines.
  const StoredPasswords stored = SealPasswords(state);
  if (stored.refused) state.WriteLog(1, *stored.refused);
  if (closing_lines) state.log.WriteClosingLines(state.settings.ReportType);
  if (stored.refused) throw Error(*stored.refused);
  state.settings.NumberOfSchedules = state.RenameGrid.IsEmpty() ? 0 : state.RenameGrid.RowCount();

  IniWriter out;
  WriteSettings(out, state, stored);
  WriteTasks(out, state, stored);
  WriteSchedules(out, state.RenameGrid);
  state.system.WriteFileAtomic(state.context.ConfigFilePath(),
                               platform::EncodeTextFile(out.Text(), state.context.ConfigEncoding),
                               0600);
}

std::string SettingText(const ProgramSettings& settings, std::string_view key) {
  return TextOf(settings, FindSettingKey(key));
}

void SetSettingText(ProgramSettings& settings, std::string_view key, std::string_view text) {
  std::visit(
      [&](auto member) {
        auto& value = settings.*member;
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>) {
          value = std::string(text);
        } else if constexpr (std::is_same_v<T, bool>) {
          value = text == "1";
        } else if constexpr (std::is_same_v<T, uint32_t>) {
          value = StrToUInt(text);
        } else {
          value = StrToInt(text);
        }
      },
      FindSettingKey(key).member);
}

std::vector<std::string_view> SettingKeys() {
  std::vector<std::string_view> keys;
  for (const SettingKey& k : kSettingKeys) keys.push_back(k.key);
  return keys;
}

}  // namespace rezerv
