#include "config/config_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/ini_document.h"
#include "config/password_vault.h"
#include "core/conversion.h"
#include "core/path_part.h"
#include "platform/error.h"
#include "platform/text_codec.h"

namespace rezerv {

namespace {

constexpr std::string_view kSettings = "Settings";
constexpr std::string_view kTaskPrefix = "Task";
constexpr std::string_view kSchedulePrefix = "Schedule";

// The keys of [Task<N>] in column order, as they are written.
constexpr std::array<std::string_view, kTaskColumnCount> kTaskKeys = {"TaskName",
                                                                      "Directory",
                                                                      "Exceptions",
                                                                      "Daily",
                                                                      "Weekly",
                                                                      "WeeklyDay_Monday",
                                                                      "WeeklyDay_Tuesday",
                                                                      "WeeklyDay_Wednesday",
                                                                      "WeeklyDay_Thursday",
                                                                      "WeeklyDay_Friday",
                                                                      "WeeklyDay_Saturday",
                                                                      "WeeklyDay_Sunday",
                                                                      "Monthly",
                                                                      "MonthlyFirstOrLastWeek",
                                                                      "Yearly",
                                                                      "YearlyMounth",
                                                                      "TaskOnOff",
                                                                      "TaskLastRun",
                                                                      "TaskPassword"};
// Column 16 is read under this spelling; names match without regard to case.
constexpr std::string_view kTaskOnOffReadKey = "TaskOnOFF";

constexpr std::array<std::string_view, kScheduleColumnCount> kScheduleKeys = {"DirFrom", "DirTo",
                                                                              "FileName", "Date"};

std::string Numbered(std::string_view prefix, int64_t n) {
  return std::string(prefix) + std::to_string(n);
}

std::string_view Flag(bool value) { return value ? "1" : "0"; }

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

// The start-up warning that names the sections the next save drops.
void WarnLeftOut(ProgramState& state, std::string_view count_key, int32_t count,
                 const std::vector<std::string_view>& left_out) {
  if (left_out.empty()) return;
  constexpr size_t kNamed = 10;
  std::string names;
  for (size_t i = 0; i < left_out.size() && i < kNamed; ++i) {
    names += (i == 0 ? "[" : ", [") + std::string(left_out[i]) + "]";
  }
  if (left_out.size() > kNamed) names += " и ещё " + std::to_string(left_out.size() - kNamed);
  state.WriteStartupLog("ВНИМАНИЕ! Разделы, которые не читаются при " + std::string(count_key) +
                        "=" + std::to_string(count) + ", будут удалены при сохранении: " + names);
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

// Reads the keys of [Settings] in their reading order. Throws Error, naming the key, for a
// whole-number key that is missing or not a number, and for an archiver option outside the
// range the archiver knows.
void ReadSettings(const IniDocument::Section& section, ProgramSettings& s) {
  auto text = [&](std::string_view key) { return std::string(section.Value(key)); };
  auto whole = [&](std::string_view key) { return ConvertSetting(section, key, StrToInt); };
  auto strict = [&](std::string_view key) { return section.Value(key) == "1"; };
  auto lenient = [&](std::string_view key, bool& flag) {
    std::string_view value = section.Value(key);
    if (!value.empty()) flag = value == "1";
  };
  auto ranged = [&](std::string_view key, int32_t low, int32_t high) {
    const int32_t value = whole(key);
    if (value < low || value > high) {
      SettingError(key, "значение " + std::to_string(value) + " вне допустимых пределов " +
                            std::to_string(low) + ".." + std::to_string(high));
    }
    return value;
  };
  // A count of rows below 0 is damage: it would drop every row at the next save.
  auto rows = [&](std::string_view key) {
    const int32_t value = whole(key);
    if (value < 0) SettingError(key, "отрицательное число строк " + std::to_string(value));
    return value;
  };

  s.BackupPath = text("BackupPath");
  s.ReservedPath = text("ReservedPath");
  s.DailyPath = text("DailyPath");
  s.PeriodicalyPath = text("PeriodicalyPath");
  s.WeeklyPath = text("WeeklyPath");
  s.MonthlyPath = text("MonthlyPath");
  if (auto yearly = section.Find("YearlyPath")) s.YearlyPath = std::string(*yearly);
  s.DiskQuota = ConvertSetting(section, "DiskQuota", StrToUInt);
  s.NumberOfTasks = rows("NumberOfTasks");
  s.ReportType = whole("ReportType");
  s.LogFileRowCount = whole("LogFileRowCount");
  s.NumberOfSchedules = rows("NumberOfSchedules");
  s.RAR_CompressMetod = ranged("RAR_CompressMetod", 0, 5);
  s.RAR_ShowMessage = strict("RAR_ShowMessage");
  s.RAR_UseNTFSstream = strict("RAR_UseNTFSstream");
  s.ActivateSort = strict("ActivateSort");
  lenient("ShowFreeSpaceOnStartup", s.ShowFreeSpaceOnStartup);
  lenient("ShowArchErrorOnLog", s.ShowArchErrorOnLog);
  s.SMTPServer = text("SMTPServer");
  s.SMTPPort = whole("SMTPPort");
  s.MailTo = text("MailTo");
  s.MailFrom = text("MailFrom");
  s.MailPager = text("MailPager");
  s.MailReportDetails = whole("MailReportDetails");
}

// The mail server's TLS and login, read leniently: a missing or empty key keeps its value. An
// SMTPSecurity other than 0, 1 or 2 keeps it too, with a warning. A sealed SMTPPassword that
// cannot be opened stays as it is, with a warning, so the next save does not lose it.
void ReadMailSecurity(ProgramState& state, const IniDocument::Section& section,
                      ProgramSettings& s) {
  const std::string_view security = section.Value("SMTPSecurity");
  if (security == "0" || security == "1" || security == "2") {
    s.SMTPSecurity = security[0] - '0';
  } else if (!security.empty()) {
    state.WriteStartupLog("ВНИМАНИЕ! Неверное значение SMTPSecurity=" + std::string(security) +
                          ", используется " + std::to_string(s.SMTPSecurity));
  }
  if (auto user = section.Find("SMTPUser")) s.SMTPUser = std::string(*user);
  if (auto password = section.Find("SMTPPassword")) {
    PasswordVault vault(state.system);
    if (!password->empty() && !IsSealedPassword(*password)) {
      state.context.PasswordsReadInClear.insert(std::string(*password));
    }
    if (std::optional<std::string> open = vault.Open(*password)) {
      s.SMTPPassword = std::move(*open);
    } else {
      s.SMTPPassword = std::string(*password);
      state.WriteStartupLog("ВНИМАНИЕ! Не удалось расшифровать пароль SMTP сервера");
    }
  }
  if (auto ca_file = section.Find("SMTPCAFile")) s.SMTPCAFile = std::string(*ca_file);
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
    for (int column = 0; section != nullptr && column < kTaskColumnCount; ++column) {
      const std::string_view key = column == kTaskOnOFF ? kTaskOnOffReadKey : kTaskKeys[column];
      cells[column] = std::string(section->Value(key));
    }
    cells[kDirectory] = '"' + cells[kDirectory] + '"';
    const std::string& stored = cells[kTaskPassword];
    if (!stored.empty() && !IsSealedPassword(stored))
      state.context.PasswordsReadInClear.insert(stored);
    if (std::optional<std::string> password = vault.Open(cells[kTaskPassword])) {
      cells[kTaskPassword] = std::move(*password);
    } else {
      state.WriteStartupLog("ВНИМАНИЕ! Не удалось расшифровать пароль задачи: " + cells[kTaskName]);
    }
    state.TaskGrid.SetRow(n - 1, std::move(cells));
  }
}

// Reads the schedule when the file has [Schedule1]: one record per row (at least one).
void ReadSchedules(ProgramState& state, const std::vector<const IniDocument::Section*>& sections) {
  std::vector<ScheduleRecord> rows(sections.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    const IniDocument::Section* section = sections[r];
    if (section == nullptr) continue;
    for (int column = 0; column < kScheduleColumnCount; ++column) {
      rows[r].Field(column) = std::string(section->Value(kScheduleKeys[column]));
    }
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

// The passwords of a save in their stored form: one per task section written, and the mail
// server's.
struct StoredPasswords {
  std::vector<std::string> tasks;
  std::string smtp;
};

void WriteSettings(IniWriter& out, ProgramState& state, const StoredPasswords& stored) {
  const ProgramSettings& s = state.settings;
  out.Section(kSettings);
  out.Key("BackupPath", s.BackupPath);
  out.Key("ReservedPath", s.ReservedPath);
  out.Key("DailyPath", s.DailyPath);
  out.Key("PeriodicalyPath", s.PeriodicalyPath);
  out.Key("WeeklyPath", s.WeeklyPath);
  out.Key("MonthlyPath", s.MonthlyPath);
  out.Key("YearlyPath", s.YearlyPath);
  out.Key("DiskQuota", std::to_string(s.DiskQuota));
  out.Key("LogFileRowCount", std::to_string(s.LogFileRowCount));
  out.Key("ReportType", std::to_string(s.ReportType));
  out.Key("NumberOfTasks", std::to_string(s.NumberOfTasks));
  out.Key("NumberOfSchedules", std::to_string(s.NumberOfSchedules));
  out.Key("RAR_CompressMetod", std::to_string(s.RAR_CompressMetod));
  out.Key("RAR_ShowMessage", Flag(s.RAR_ShowMessage));
  out.Key("RAR_UseNTFSstream", Flag(s.RAR_UseNTFSstream));
  out.Key("ActivateSort", Flag(s.ActivateSort));
  out.Key("ShowFreeSpaceOnStartup", Flag(s.ShowFreeSpaceOnStartup));
  out.Key("ShowArchErrorOnLog", Flag(s.ShowArchErrorOnLog));
  out.Key("SMTPServer", s.SMTPServer);
  out.Key("SMTPPort", std::to_string(s.SMTPPort));
  out.Key("MailTo", s.MailTo);
  out.Key("MailFrom", s.MailFrom);
  out.Key("MailPager", s.MailPager);
  out.Key("MailReportDetails", std::to_string(s.MailReportDetails));
  out.Key("SMTPSecurity", std::to_string(s.SMTPSecurity));
  out.Key("SMTPUser", s.SMTPUser);
  out.Key("SMTPPassword", stored.smtp);
  out.Key("SMTPCAFile", s.SMTPCAFile);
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

// The stored form of a password (PasswordVault::Seal). When it cannot be sealed (no key can be
// had: no home folder, one that cannot be written), warning is logged and the rest of the save
// goes on: a password read in the clear is stored as it was read; one typed in this process is
// not stored in the clear but as the bare mark, which no key opens, so that its task is refused
// until the password is typed again, rather than archived without it.
std::string StoredPassword(ProgramState& state, PasswordVault& vault, const std::string& plain,
                           const std::string& warning) {
  try {
    return vault.Seal(plain);
  } catch (const Error&) {
    state.WriteLog(1, warning);
    if (state.context.PasswordsReadInClear.contains(plain)) return plain;
    return std::string(kSealedPasswordMark);
  }
}

StoredPasswords SealPasswords(ProgramState& state) {
  PasswordVault vault(state.system);
  StoredPasswords stored;
  const int32_t count = TasksToWrite(state);
  for (int32_t row = 0; row < count; ++row) {
    stored.tasks.push_back(StoredPassword(
        state, vault, state.TaskGrid.Cell(kTaskPassword, row),
        "ВНИМАНИЕ! Не удалось защитить пароль задачи: " + state.TaskGrid.Cell(kTaskName, row)));
  }
  stored.smtp = StoredPassword(state, vault, state.settings.SMTPPassword,
                               "ВНИМАНИЕ! Не удалось защитить пароль почтового сервера");
  return stored;
}

// [Task1] .. [Task<TasksToWrite>] from the rows, with the passwords in their stored form.
void WriteTasks(IniWriter& out, ProgramState& state, const StoredPasswords& stored) {
  const int32_t count = TasksToWrite(state);
  for (int32_t row = 0; row < count; ++row) {
    out.Section(Numbered(kTaskPrefix, row + 1));
    const std::vector<std::string>& cells = state.TaskGrid.Row(row);
    for (int column = 0; column < kTaskColumnCount; ++column) {
      if (column == kTaskPassword) {
        out.Key(kTaskKeys[column], stored.tasks[static_cast<size_t>(row)]);
      } else {
        out.Key(kTaskKeys[column], cells[column]);
      }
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
  }
}

}  // namespace

void ReadConfiguration(ProgramState& state) {
  std::optional<std::string> bytes = state.system.ReadFile(state.context.ConfigFilePath());
  if (!bytes) {
    state.WriteStartupLog("Ошибка! Конфигурационный файл отсутствует!");
    return;
  }
  const platform::TextEncoding encoding = platform::DetectTextEncoding(*bytes);
  const IniDocument ini(platform::DecodeTextFile(*bytes, encoding));
  bytes.reset();
  state.context.ConfigEncoding = encoding;
  if (std::optional<std::string> damaged = FindValueWithNul(ini)) {
    throw Error(*damaged + ": значение содержит нулевой байт, конфигурационный файл повреждён");
  }

  if (const IniDocument::Section* section = ini.FindSection(kSettings)) {
    ProgramSettings settings = state.settings;
    ReadSettings(*section, settings);
    ReadMailSecurity(state, *section, settings);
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
  const NumberedSections schedules = FindNumberedSections(
      ini, kSchedulePrefix, "NumberOfSchedules", has_schedules ? std::max(schedule_count, 1) : 0);
  if (has_schedules) {
    ReadSchedules(state, schedules.rows);
  } else if (state.settings.ActivateSort) {
    state.WriteStartupLog("Запланированные события отсутствуют!");
  }

  WarnLeftOut(state, "NumberOfTasks", task_count, tasks.left_out);
  WarnLeftOut(state, "NumberOfSchedules", schedule_count, schedules.left_out);
}

void SaveConfiguration(ProgramState& state) {
  // The passwords first: a warning about one belongs in the log block, before its closing lines.
  const StoredPasswords stored = SealPasswords(state);
  state.log.WriteClosingLines(state.settings.ReportType);
  state.settings.NumberOfSchedules = state.RenameGrid.IsEmpty() ? 0 : state.RenameGrid.RowCount();

  IniWriter out;
  WriteSettings(out, state, stored);
  WriteTasks(out, state, stored);
  WriteSchedules(out, state.RenameGrid);
  state.system.WriteFileAtomic(state.context.ConfigFilePath(),
                               platform::EncodeTextFile(out.Text(), state.context.ConfigEncoding),
                               0600);
}

}  // namespace rezerv
