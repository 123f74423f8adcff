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

// The sections prefix + N for N = 1 .. count, the first occurrence of each, nullptr where there
// is none: one pass over the sections instead of a search per number. A name matches exactly
// when FindSection(prefix + std::to_string(N)) would find it.
std::vector<const IniDocument::Section*> NumberedSections(const IniDocument& ini,
                                                          std::string_view prefix, size_t count) {
  const std::string folded = IniDocument::FoldName(prefix);
  std::vector<const IniDocument::Section*> found(count, nullptr);
  for (const IniDocument::Section& section : ini.Sections()) {
    std::string_view name = section.FoldedName();
    if (!name.starts_with(folded)) continue;
    name.remove_prefix(folded.size());
    if (name.empty() || name.front() == '0') continue;
    uint64_t n = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), n);
    if (error != std::errc() || end != name.data() + name.size() || n > count) continue;
    if (found[n - 1] == nullptr) found[n - 1] = &section;
  }
  return found;
}

// Reads the keys of [Settings] in their reading order. Throws Error for a whole-number key that
// is missing or not a number.
void ReadSettings(const IniDocument::Section& section, ProgramSettings& s) {
  auto text = [&](std::string_view key) { return std::string(section.Value(key)); };
  auto whole = [&](std::string_view key) { return StrToInt(section.Value(key)); };
  auto strict = [&](std::string_view key) { return section.Value(key) == "1"; };
  auto lenient = [&](std::string_view key, bool& flag) {
    std::string_view value = section.Value(key);
    if (!value.empty()) flag = value == "1";
  };

  s.BackupPath = text("BackupPath");
  s.ReservedPath = text("ReservedPath");
  s.DailyPath = text("DailyPath");
  s.PeriodicalyPath = text("PeriodicalyPath");
  s.WeeklyPath = text("WeeklyPath");
  s.MonthlyPath = text("MonthlyPath");
  if (auto yearly = section.Find("YearlyPath")) s.YearlyPath = std::string(*yearly);
  s.DiskQuota = StrToUInt(section.Value("DiskQuota"));
  s.NumberOfTasks = whole("NumberOfTasks");
  s.ReportType = whole("ReportType");
  s.LogFileRowCount = whole("LogFileRowCount");
  s.NumberOfSchedules = whole("NumberOfSchedules");
  s.RAR_CompressMetod = whole("RAR_CompressMetod");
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
    if (std::optional<std::string> open = vault.Open(*password)) {
      s.SMTPPassword = std::move(*open);
    } else {
      s.SMTPPassword = std::string(*password);
      state.WriteStartupLog("ВНИМАНИЕ! Не удалось расшифровать пароль SMTP сервера");
    }
  }
  if (auto ca_file = section.Find("SMTPCAFile")) s.SMTPCAFile = std::string(*ca_file);
}

// A row count that the file cannot hold is damage, not a request for that many empty rows:
// every row the program writes takes more than one byte, so a count above the file's size is
// refused before the table is sized by it.
void CheckRowCount(std::string_view key, int32_t count, size_t file_size) {
  if (count > 0 && static_cast<uint64_t>(count) > file_size) {
    throw Error("Ошибка! Значение " + std::string(key) + "=" + std::to_string(count) +
                " больше, чем может описать конфигурационный файл");
  }
}

void ReadTasks(ProgramState& state, const IniDocument& ini, size_t file_size) {
  const int32_t count = state.settings.NumberOfTasks;
  CheckRowCount("NumberOfTasks", count, file_size);
  state.TaskGrid.SetRowCount(std::max(count, 1));
  PasswordVault vault(state.system);
  const auto sections = NumberedSections(ini, kTaskPrefix, static_cast<size_t>(std::max(count, 0)));
  for (int32_t n = 1; n <= count; ++n) {
    const IniDocument::Section* section = sections[n - 1];
    std::vector<std::string> cells(kTaskColumnCount);
    for (int column = 0; section != nullptr && column < kTaskColumnCount; ++column) {
      const std::string_view key = column == kTaskOnOFF ? kTaskOnOffReadKey : kTaskKeys[column];
      cells[column] = std::string(section->Value(key));
    }
    cells[kDirectory] = '"' + cells[kDirectory] + '"';
    if (std::optional<std::string> password = vault.Open(cells[kTaskPassword])) {
      cells[kTaskPassword] = std::move(*password);
    } else {
      state.WriteStartupLog("ВНИМАНИЕ! Не удалось расшифровать пароль задачи: " + cells[kTaskName]);
    }
    state.TaskGrid.SetRow(n - 1, std::move(cells));
  }
}

void ReadSchedules(ProgramState& state, const IniDocument& ini, size_t file_size) {
  CheckRowCount("NumberOfSchedules", state.settings.NumberOfSchedules, file_size);
  std::vector<ScheduleRecord> rows(
      static_cast<size_t>(std::max(state.settings.NumberOfSchedules, 1)));
  const auto sections = NumberedSections(ini, kSchedulePrefix, rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    const IniDocument::Section* section = sections[r];
    if (section == nullptr) continue;
    for (int column = 0; column < kScheduleColumnCount; ++column) {
      rows[r].Field(column) = std::string(section->Value(kScheduleKeys[column]));
    }
  }
  state.RenameGrid.Assign(std::move(rows));
}

void WriteSettings(IniWriter& out, ProgramState& state) {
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
  out.Key("SMTPPassword",
          s.SMTPPassword.empty() ? "" : PasswordVault(state.system).Seal(s.SMTPPassword));
  out.Key("SMTPCAFile", s.SMTPCAFile);
}

// True for the table that holds nothing: one row of empty cells.
bool HoldsNothing(const StringTable& table) {
  if (table.RowCount() != 1) return false;
  const std::vector<std::string>& cells = table.Row(0);
  return std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return c.empty(); });
}

// [Task1] .. [Task<NumberOfTasks>] from the rows. A table that holds nothing writes no section
// whatever NumberOfTasks says (it disagrees only when the file had no [Task1]): an empty
// [Task1] would come back as a task at the next start.
void WriteTasks(IniWriter& out, ProgramState& state) {
  if (HoldsNothing(state.TaskGrid)) return;
  PasswordVault vault(state.system);
  const int32_t count = std::min(state.settings.NumberOfTasks, state.TaskGrid.RowCount());
  for (int32_t row = 0; row < count; ++row) {
    out.Section(Numbered(kTaskPrefix, row + 1));
    const std::vector<std::string>& cells = state.TaskGrid.Row(row);
    for (int column = 0; column < kTaskColumnCount; ++column) {
      if (column == kTaskPassword) {
        out.Key(kTaskKeys[column], vault.Seal(cells[column]));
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
  const size_t file_size = bytes->size();
  const IniDocument ini(platform::DecodeTextFile(*bytes));
  bytes.reset();

  if (const IniDocument::Section* section = ini.FindSection(kSettings)) {
    ProgramSettings settings = state.settings;
    ReadSettings(*section, settings);
    ReadMailSecurity(state, *section, settings);
    state.settings = std::move(settings);
  }

  if (ini.HasSection(Numbered(kTaskPrefix, 1))) {
    ReadTasks(state, ini, file_size);
  } else {
    state.WriteStartupLog("Задачи не описаны!");
  }

  if (ini.HasSection(Numbered(kSchedulePrefix, 1))) {
    ReadSchedules(state, ini, file_size);
  } else if (state.settings.ActivateSort) {
    state.WriteStartupLog("Запланированные события отсутствуют!");
  }
}

void SaveConfiguration(ProgramState& state) {
  state.log.WriteClosingLines(state.settings.ReportType);
  state.settings.NumberOfSchedules = state.RenameGrid.IsEmpty() ? 0 : state.RenameGrid.RowCount();

  IniWriter out;
  WriteSettings(out, state);
  WriteTasks(out, state);
  WriteSchedules(out, state.RenameGrid);
  state.system.WriteFileAtomic(state.context.ConfigFilePath(), platform::EncodeTextFile(out.Text()),
                               0600);
}

}  // namespace rezerv
