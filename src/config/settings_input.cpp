#include "config/settings_input.h"

#include <array>
#include <string_view>
#include <utility>

#include "core/conversion.h"
#include "platform/paths.h"

namespace rezerv {

namespace {

using platform::kPathSeparator;

// The label of each field in the dialog, by which a message names it.
std::string_view Label(SettingsField field) {
  switch (field) {
    case SettingsField::kBackupPath:
      return "Путь для архивирования";
    case SettingsField::kReservedPath:
      return "Резервный путь";
    case SettingsField::kDailyPath:
      return "Ежедневно";
    case SettingsField::kWeeklyPath:
      return "Еженедельно";
    case SettingsField::kMonthlyPath:
      return "Ежемесячно";
    case SettingsField::kYearlyPath:
      return "Ежегодно";
    case SettingsField::kPeriodicalyPath:
      return "Периодично";
    case SettingsField::kDiskQuota:
      return "Лимит свободного пространства на диске (Мб)";
    case SettingsField::kLogFileRowCount:
      return "Число строк в LOG файле";
    case SettingsField::kSMTPServer:
      return "Имя сервера";
    case SettingsField::kSMTPPort:
      return "Порт";
    case SettingsField::kSMTPSecurity:
      return "Шифрование";
    case SettingsField::kSMTPUser:
      return "Пользователь";
    case SettingsField::kSMTPPassword:
      return "Пароль";
    case SettingsField::kSMTPCAFile:
      return "Файл сертификатов";
    case SettingsField::kMailFrom:
      return "e-Mail с которого отправлять";
    case SettingsField::kMailTo:
      return "e-Mail`ы на которые отправлять сообщения";
    case SettingsField::kMailPager:
      return "e-Mail для отправки на пейджер";
  }
  return {};
}

std::string Quoted(SettingsField field) { return "\"" + std::string(Label(field)) + "\""; }

SettingsRefusal Refuse(SettingsField field, std::string_view what) {
  return {field, "ОШИБКА! Поле " + Quoted(field) + " " + std::string(what)};
}

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, "\xc2\x80" to "\xc2\x9f" in UTF-8).
bool HasControlCharacter(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return true;
    if (c == 0xc2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// Plain decimal digits whose value lies in [low, high].
bool IsNumberIn(std::string_view text, uint64_t low, uint64_t high) {
  if (text.empty()) return false;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > high) return false;
  }
  return value >= low;
}

// A sub-path that leaves the root: absolute, or with a ".." level.
bool LeavesRoot(std::string_view path) {
  if (platform::IsAbsolutePath(path)) return true;
  while (true) {
    const size_t end = path.find(kPathSeparator);
    if (path.substr(0, end) == "..") return true;
    if (end == std::string_view::npos) return false;
    path.remove_prefix(end + 1);
  }
}

std::string Folder(std::string_view path) { return platform::FolderWithSeparator(path); }

// The checks of the fields from first to last, in their order.
std::optional<SettingsRefusal> CheckFields(const SettingsInput& input, SettingsField first,
                                           SettingsField last) {
  using F = SettingsField;
  // Every field in its order; the security is not a text.
  const std::array<std::pair<F, const std::string*>, 18> fields = {{
      {F::kBackupPath, &input.BackupPath},
      {F::kReservedPath, &input.ReservedPath},
      {F::kDailyPath, &input.DailyPath},
      {F::kWeeklyPath, &input.WeeklyPath},
      {F::kMonthlyPath, &input.MonthlyPath},
      {F::kYearlyPath, &input.YearlyPath},
      {F::kPeriodicalyPath, &input.PeriodicalyPath},
      {F::kDiskQuota, &input.DiskQuota},
      {F::kLogFileRowCount, &input.LogFileRowCount},
      {F::kSMTPServer, &input.SMTPServer},
      {F::kSMTPPort, &input.SMTPPort},
      {F::kSMTPSecurity, nullptr},
      {F::kSMTPUser, &input.SMTPUser},
      {F::kSMTPPassword, &input.SMTPPassword},
      {F::kSMTPCAFile, &input.SMTPCAFile},
      {F::kMailFrom, &input.MailFrom},
      {F::kMailTo, &input.MailTo},
      {F::kMailPager, &input.MailPager},
  }};
  const auto is_sub_path = [](F field) {
    return field >= F::kDailyPath && field <= F::kPeriodicalyPath;
  };

  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const auto& [field, text] = *it;
    if (field < first || field > last) continue;
    if (field == F::kSMTPSecurity) {
      if (input.SMTPSecurity < 0 || input.SMTPSecurity > 2) {
        return Refuse(field, "должно быть \"нет\", \"STARTTLS\" или \"TLS\"!");
      }
      if (input.SMTPSecurity == 0 && !input.SMTPUser.empty()) {
        return Refuse(field,
                      "не может быть \"нет\", когда указан пользователь: без шифрования пароль "
                      "на SMTP сервер не передается. Выберите STARTTLS или TLS, или оставьте "
                      "поле " +
                          Quoted(F::kSMTPUser) + " пустым!");
      }
      continue;
    }
    if (field == F::kReservedPath && !input.reserve_on) continue;
    if (HasControlCharacter(*text)) return Refuse(field, "содержит управляющий символ!");
    if ((field == F::kBackupPath || is_sub_path(field)) && IsBlank(*text)) {
      return Refuse(field, "не заполнено: укажите каталог!");
    }
    if (is_sub_path(field)) {
      if (LeavesRoot(*text)) {
        return Refuse(field,
                      "должно называть подкаталог внутри каталога архивирования (не полный путь "
                      "и без \"..\")!");
      }
      if (platform::NormalSubPath(*text).empty()) {
        return Refuse(field,
                      "не может называть сам каталог архивирования (\".\"): укажите "
                      "подкаталог!");
      }
      for (auto other = fields.begin(); other != it; ++other) {
        if (is_sub_path(other->first) && platform::SameSubPath(*other->second, *text)) {
          return Refuse(field, "называет тот же каталог, что и поле " + Quoted(other->first) + "!");
        }
      }
    }
    if (field == F::kDiskQuota && !IsNumberIn(*text, 0, UINT32_MAX)) {
      return Refuse(field, "должно содержать целое число от 0 до 4294967295!");
    }
    if (field == F::kLogFileRowCount && !IsNumberIn(*text, 0, 9999)) {
      return Refuse(field, "должно содержать целое число от 0 до 9999!");
    }
    if (field == F::kSMTPPort && !IsNumberIn(*text, 1, 65535)) {
      return Refuse(field, "должно содержать целое число от 1 до 65535!");
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<SettingsRefusal> CheckSettingsInput(const SettingsInput& input) {
  return CheckFields(input, SettingsField::kBackupPath, SettingsField::kMailPager);
}

std::optional<std::string> StoredRowCountProblem(int32_t row_count) {
  if (row_count >= 0 && row_count <= 9999) return std::nullopt;
  return "ВНИМАНИЕ! В файле конфигурации число строк в LOG файле равно " +
         std::to_string(row_count) + ", а допустимо от 0 до 9999. Поле " +
         Quoted(SettingsField::kLogFileRowCount) + " оставлено пустым: укажите число.";
}

std::optional<SettingsRefusal> CheckMailInput(const SettingsInput& input) {
  return CheckFields(input, SettingsField::kSMTPServer, SettingsField::kMailPager);
}

ProgramSettings MailSettings(const ProgramSettings& current, const SettingsInput& input) {
  ProgramSettings s = current;
  s.SMTPServer = input.SMTPServer;
  s.SMTPPort = StrToInt(input.SMTPPort);
  s.SMTPSecurity = input.SMTPSecurity;
  s.SMTPUser = input.SMTPUser;
  s.SMTPPassword = input.SMTPPassword;
  s.SMTPCAFile = input.SMTPCAFile;
  s.MailTo = input.MailTo;
  s.MailFrom = input.MailFrom;
  s.MailPager = input.MailPager;
  return s;
}

ProgramSettings AppliedSettings(const ProgramSettings& current, const SettingsInput& input) {
  ProgramSettings s = MailSettings(current, input);
  if (!input.reserve_on) {
    s.ReservedPath.clear();
  } else if (input.ReservedPath.empty()) {
    s.ReservedPath = platform::WithSeparator(".");
  } else {
    s.ReservedPath = Folder(input.ReservedPath);
  }
  s.BackupPath = Folder(input.BackupPath);
  s.DailyPath = Folder(input.DailyPath);
  s.WeeklyPath = Folder(input.WeeklyPath);
  s.MonthlyPath = Folder(input.MonthlyPath);
  s.YearlyPath = Folder(input.YearlyPath);
  s.PeriodicalyPath = Folder(input.PeriodicalyPath);
  s.DiskQuota = StrToUInt(input.DiskQuota);
  s.LogFileRowCount = StrToInt(input.LogFileRowCount);
  s.ReportType = input.ReportType;
  s.ShowFreeSpaceOnStartup = input.ShowFreeSpaceOnStartup;
  s.ShowArchErrorOnLog = input.ShowArchErrorOnLog;
  s.RAR_CompressMetod = input.RAR_CompressMetod;
  s.RAR_ShowMessage = input.RAR_ShowMessage;
  s.RAR_UseNTFSstream = input.RAR_UseNTFSstream;
  s.ActivateSort = input.ActivateSort;
  s.MailReportDetails = input.MailReportDetails;
  return s;
}

bool MovesCopyFolders(const ProgramSettings& before, const ProgramSettings& after) {
  return before.BackupPath != after.BackupPath || before.DailyPath != after.DailyPath ||
         before.WeeklyPath != after.WeeklyPath || before.MonthlyPath != after.MonthlyPath ||
         before.YearlyPath != after.YearlyPath || before.PeriodicalyPath != after.PeriodicalyPath;
}

}  // namespace rezerv
