/*
 * Validates the texts of the settings fields and turns them into ProgramSettings. The table
 * kFields drives it: a row ties a key to its label and its check function, and CheckFrom() walks
 * the rows in order and reports the first refusal. The mail fields are the tail of the table, so
 * the mail check and MailSettings() simply start further down. AppliedSettings() and
 * MailSettings() convert without checking, so the matching check has to come first.
 */
#include "config/settings_input.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "config/config_file.h"
#include "config/ini_document.h"
#include "platform/paths.h"

namespace rezerv {

namespace {

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, "\xc2\x80" to "\xc2\x9f" in UTF-8).
bool HasControlCharacter(std::string_view text) {
  // A byte from 0x80 to 0x9f counts only after 0xc2, because such bytes are also ordinary second
  // halves of other letters: U+0085 (c2 85) is refused, the Cyrillic А (d0 90) passes.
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
  // An empty text counts as blank too; tabs do not, but the callers refuse those as control
  // characters or as characters foreign to a mask.
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// Plain decimal digits whose value lies in [low, high].
bool IsNumberIn(std::string_view text, uint64_t low, uint64_t high) {
  if (text.empty()) return false;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Leaving at the first excess also prevents overflow: value never exceeds high before it is
    // multiplied, and the largest high in use is 4294967295, so an endless row of nines stops at
    // the tenth digit.
    if (value > high) return false;
  }
  return value >= low;
}

// A sub-path that leaves the root: absolute, or with a ".." level.
bool LeavesRoot(std::string_view path) {
  if (platform::IsAbsolutePath(path)) return true;
  while (true) {
    const size_t end = platform::FindPathSeparator(path);
    // Whole levels are compared, so "a/../b" is refused while "..a" passes. On the last level end
    // is npos and substr() takes all that is left.
    if (path.substr(0, end) == "..") return true;
    if (end == std::string_view::npos) return false;
    path.remove_prefix(end + 1);
  }
}

std::string Folder(std::string_view path) { return platform::FolderWithSeparator(path); }

// What is wrong with a field, to follow "Поле "<label>" ", or std::nullopt.
using Verdict = std::optional<std::string>;
// Declared ahead because the check's signature names the row and the row holds a check.
struct FieldRow;
using Check = Verdict (*)(const SettingsInput& input, const FieldRow& row);

// A field that an apply checks: its key, its label, its check; a number's range; and what
// follows the label in the caption.
struct FieldRow {
  // Also the name under which the text is found in the input and handed to SetSettingText().
  std::string_view key;
  std::string_view label;
  Check check;
  // Only Number() reads the range. Rows with another check carry zeros merely to reach
  // caption_tail.
  uint64_t low = 0;
  uint64_t high = 0;
  std::string_view caption_tail = ":";
};

// The checks are declared before the table, which takes their addresses, and defined after it,
// because SubPath() walks the table itself.
Verdict AnyText(const SettingsInput& input, const FieldRow& row);
Verdict Reserve(const SettingsInput& input, const FieldRow& row);
Verdict Root(const SettingsInput& input, const FieldRow& row);
Verdict SubPath(const SettingsInput& input, const FieldRow& row);
Verdict Number(const SettingsInput& input, const FieldRow& row);
Verdict Security(const SettingsInput& input, const FieldRow& row);
Verdict Masks(const SettingsInput& input, const FieldRow& row);
Verdict WebAddress(const SettingsInput& input, const FieldRow& row);

// The checked fields in the order they are checked; the mail fields from SMTPServer on.
constexpr FieldRow kFields[] = {
    {"BackupPath", "Путь для архивирования", Root},
    {"ReservedPath", "Резервный путь", Reserve},
    {"DailyPath", "Ежедневно", SubPath},
    {"WeeklyPath", "Еженедельно", SubPath},
    {"MonthlyPath", "Ежемесячно", SubPath},
    {"YearlyPath", "Ежегодно", SubPath},
    {"PeriodicalyPath", "Периодично", SubPath},
    {"DiskQuota", "Лимит свободного пространства на диске (Мб)", Number, 0, UINT32_MAX},
    {"LogFileRowCount", "Число строк в LOG файле", Number, 0, 9999},
    {"StoredTypes", "Хранить без сжатия", Masks, 0, 0, " (маски файлов через \";\"):"},
    {"RecheckMinutes", "Повторная проверка старых копий, минут за запуск (0 - нет)", Number, 0,
     1440},
    {"RecoveryPercent", "Информация для восстановления в архиве, % (0 - нет)", Number, 0, 10},
    {"ReportURL", "Адрес отчета", WebAddress},
    {"SMTPServer", "Имя сервера", AnyText},
    {"SMTPPort", "Порт", Number, 1, 65535},
    {"SMTPSecurity", "Шифрование", Security},
    {"SMTPUser", "Пользователь", AnyText},
    {"SMTPPassword", "Пароль", AnyText},
    {"SMTPCAFile", "Файл сертификатов", AnyText},
    {"MailFrom", "e-Mail с которого отправлять", AnyText},
    {"MailTo", "e-Mail`ы на которые отправлять сообщения", AnyText},
    {"MailPager", "e-Mail для отправки на пейджер", AnyText, 0, 0, " (в Cyrillic KOI8-R):"},
};
// The row with this key divides the table. Any row below it belongs to the mail check and to
// MailSettings(); a mail row placed above it would be left out of both.
constexpr std::string_view kFirstMailKey = "SMTPServer";

// Gives null for an unknown key, for callers that may ask about any name; RowOf() treats the same
// case as a programming error and throws.
const FieldRow* FindRow(std::string_view key) {
  for (const FieldRow& row : kFields) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

const FieldRow& RowOf(std::string_view key) {
  if (const FieldRow* row = FindRow(key)) return *row;
  throw std::invalid_argument("no settings field " + std::string(key));
}

std::string Quoted(std::string_view key) { return "\"" + std::string(SettingLabel(key)) + "\""; }

Verdict AnyText(const SettingsInput& input, const FieldRow& row) {
  // An empty text passes, and so does a field absent from the input, since Field() reads it as
  // empty.
  if (HasControlCharacter(input.Field(row.key))) return "содержит управляющий символ!";
  return std::nullopt;
}

Verdict Reserve(const SettingsInput& input, const FieldRow& row) {
  // With the reserve switched off its text is not looked at, because AppliedSettings() then
  // discards it.
  return input.reserve_on ? AnyText(input, row) : std::nullopt;
}

Verdict Root(const SettingsInput& input, const FieldRow& row) {
  if (Verdict text = AnyText(input, row)) return text;
  if (IsBlank(input.Field(row.key))) return "не заполнено: укажите каталог!";
  return std::nullopt;
}

Verdict SubPath(const SettingsInput& input, const FieldRow& row) {
  if (Verdict root = Root(input, row)) return root;
  const std::string_view text = input.Field(row.key);
  // The order matters for the message: a blank text, a path leading outside and a path naming the
  // root itself are told apart before the comparison with other fields.
  if (LeavesRoot(text)) {
    return "должно называть подкаталог внутри каталога архивирования (не полный путь и без "
           "\"..\")!";
  }
  if (platform::NormalSubPath(text).empty()) {
    return "не может называть сам каталог архивирования (\".\"): укажите подкаталог!";
  }
  // Only rows above this one are compared, so when the daily and weekly folders are equal the
  // weekly one is refused. The loop ends by address, which requires row to be an element of
  // kFields and not a copy.
  for (const FieldRow* other = kFields; other != &row; ++other) {
    if (other->check == SubPath && platform::SameSubPath(input.Field(other->key), text)) {
      return "называет тот же каталог, что и поле " + Quoted(other->key) + "!";
    }
  }
  return std::nullopt;
}

Verdict Number(const SettingsInput& input, const FieldRow& row) {
  if (Verdict text = AnyText(input, row)) return text;
  // An empty text is no number either, so a numeric field cannot be left out.
  if (IsNumberIn(input.Field(row.key), row.low, row.high)) return std::nullopt;
  return "должно содержать целое число от " + std::to_string(row.low) + " до " +
         std::to_string(row.high) + "!";
}

Verdict Security(const SettingsInput& input, const FieldRow& row) {
  const std::string_view security = input.Field(row.key);
  if (!IsNumberIn(security, 0, 2)) return "должно быть \"нет\", \"STARTTLS\" или \"TLS\"!";
  // A rule across two fields: choosing encryption or clearing the user satisfies it, but the
  // refusal is reported for the encryption field.
  if (security == "0" && !input.Field("SMTPUser").empty()) {
    return "не может быть \"нет\", когда указан пользователь: без шифрования пароль на SMTP "
           "сервер не передается. Выберите STARTTLS или TLS, или оставьте поле " +
           Quoted("SMTPUser") + " пустым!";
  }
  return std::nullopt;
}

Verdict Masks(const SettingsInput& input, const FieldRow& row) {
  // Asked first to get the clearer message; the list check would report mere spaces as forbidden
  // characters. Control characters need no check of their own, as that list admits only named
  // ones.
  if (IsBlank(input.Field(row.key))) {
    return "не заполнено: укажите маски файлов, которые хранятся без сжатия!";
  }
  return MaskListProblem(input.Field(row.key));
}

// Empty (no request), or an address the run can request: http:// or https:// and a host, no
// blank in it.
Verdict WebAddress(const SettingsInput& input, const FieldRow& row) {
  if (Verdict text = AnyText(input, row)) return text;
  const std::string_view address = input.Field(row.key);
  if (address.empty()) return std::nullopt;
  const size_t host = address.starts_with("http://") ? 7 : address.starts_with("https://") ? 8 : 0;
  if (host == 0 || address.size() == host || address.find(' ') != std::string_view::npos) {
    return "должно быть пустым или адресом http:// или https:// без пробелов!";
  }
  return std::nullopt;
}

// The first refusal among the rows from first to the end of the table.
std::optional<SettingsRefusal> CheckFrom(const SettingsInput& input, std::string_view first) {
  for (const FieldRow* row = &RowOf(first); row != std::end(kFields); ++row) {
    // The checks return only the end of the sentence; the field's name is put before it here. The
    // key goes along so that the caller can tell which field was refused.
    if (Verdict what = row->check(input, *row)) {
      return SettingsRefusal{std::string(row->key),
                             "ОШИБКА! Поле " + Quoted(row->key) + " " + *what};
    }
  }
  return std::nullopt;
}

}  // namespace

std::string_view SettingsInput::Field(std::string_view key) const {
  const auto it = fields.find(key);
  // The view points into the input's own map, so it holds only while that entry is neither changed
  // nor removed.
  return it == fields.end() ? std::string_view() : std::string_view(it->second);
}

std::string_view SettingLabel(std::string_view key) { return RowOf(key).label; }

std::string SettingCaption(std::string_view key) {
  const FieldRow& row = RowOf(key);
  return std::string(row.label) + std::string(row.caption_tail);
}

bool IsCopyFolderSetting(std::string_view key) {
  const FieldRow* row = FindRow(key);
  // The check function itself marks the kind of field, so a new row with Root or SubPath becomes a
  // copy folder at once. The reserve path has a check of its own and is not one.
  return row != nullptr && (row->check == Root || row->check == SubPath);
}

std::optional<SettingsRefusal> CheckSettingsInput(const SettingsInput& input) {
  return CheckFrom(input, kFields[0].key);
}

std::optional<std::string> MaskListProblem(std::string_view masks) {
  constexpr std::string_view kMaskCharacters = "*?._~+#$";
  // The size is in bytes, but every character accepted below takes one byte, so for a valid list
  // it equals the number of characters.
  if (masks.size() > IniDocument::kMaxValueChars) {
    return "длиннее " + std::to_string(IniDocument::kMaxValueChars) + " символов!";
  }
  // These two would fail the next test as well; asking for them first gives the user the actual
  // reason.
  if (masks.find_first_of("-@") != std::string_view::npos) {
    return "не может содержать \"-\" и \"@\": архиватор прочтет их как ключ или файл списка!";
  }
  // A space is not among the allowed characters, so "*.zip; *.rar" is refused.
  const bool bad_character = std::any_of(masks.begin(), masks.end(), [&](char c) {
    const bool letter_or_digit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return !letter_or_digit && c != ';' && kMaskCharacters.find(c) == std::string_view::npos;
  });
  const std::string allowed =
      "маски из латинских букв, цифр и символов " + std::string(kMaskCharacters) + " через \";\"";
  if (bad_character) return "должно содержать только " + allowed + "!";
  // Catches an empty list, a separator at either end and two in a row, as in "*.zip;;*.rar".
  if (masks.empty() || masks.front() == ';' || masks.back() == ';' ||
      masks.find(";;") != std::string_view::npos) {
    return "содержит пустую маску: укажите " + allowed + "!";
  }
  return std::nullopt;
}

// Keeps the user's masks in their order, repeats included, and appends the built-in ones that are
// missing. If the built-in list were "*.a;*.b", the text "*.b;;*.c" would become "*.b;*.c;*.a":
// empty masks vanish and the comparison is exact, case included.
std::string WithModernStoredTypes(std::string_view masks) {
  std::vector<std::string_view> list;
  const auto add = [&list](std::string_view from, bool unless_listed) {
    while (!from.empty()) {
      const size_t end = std::min(from.find(';'), from.size());
      const std::string_view mask = from.substr(0, end);
      if (!mask.empty() && !(unless_listed && std::ranges::find(list, mask) != list.end())) {
        list.push_back(mask);
      }
      // Limited to the remaining size, because after the last mask there is no separator to skip
      // and removing one more character would be undefined behaviour.
      from.remove_prefix(std::min(end + 1, from.size()));
    }
  };
  add(masks, false);
  add(kModernStoredTypes, true);
  std::string joined;
  for (const std::string_view mask : list) {
    if (!joined.empty()) joined += ';';
    joined += mask;
  }
  return joined;
}

std::optional<std::string> StoredRowCountProblem(int32_t row_count) {
  // The same limits as in the LogFileRowCount row of the table; the two have to change together.
  // Number() refuses an empty text, so the field left blank must be filled in before the settings
  // can be applied.
  if (row_count >= 0 && row_count <= 9999) return std::nullopt;
  return "ВНИМАНИЕ! В файле конфигурации число строк в LOG файле равно " +
         std::to_string(row_count) + ", а допустимо от 0 до 9999. Поле " +
         Quoted("LogFileRowCount") + " оставлено пустым: укажите число.";
}

std::optional<SettingsRefusal> CheckMailInput(const SettingsInput& input) {
  return CheckFrom(input, kFirstMailKey);
}

ProgramSettings MailSettings(const ProgramSettings& current, const SettingsInput& input) {
  ProgramSettings s = current;
  for (const FieldRow* row = &RowOf(kFirstMailKey); row != std::end(kFields); ++row) {
    // Presence is tested first because Field() gives an empty text for an absent key, which would
    // wipe the current value.
    if (input.fields.contains(row->key)) SetSettingText(s, row->key, input.Field(row->key));
  }
  return s;
}

ProgramSettings AppliedSettings(const ProgramSettings& current, const SettingsInput& input) {
  ProgramSettings s = current;
  // Settings without a field in the input keep their current value. What the loop writes for
  // ReservedPath is replaced below in each branch.
  for (const auto& [key, text] : input.fields) {
    SetSettingText(s, key, IsCopyFolderSetting(key) ? Folder(text) : text);
  }
  if (!input.reserve_on) {
    s.ReservedPath.clear();
  } else if (input.Field("ReservedPath").empty()) {
    // Off is stored as an empty path, so a reserve that is on with an empty field needs another
    // text: the current folder.
    s.ReservedPath = platform::WithSeparator(".");
  } else {
    s.ReservedPath = Folder(input.Field("ReservedPath"));
  }
  return s;
}

bool MovesCopyFolders(const ProgramSettings& before, const ProgramSettings& after) {
  return std::any_of(std::begin(kFields), std::end(kFields), [&](const FieldRow& r) {
    // The stored texts are compared, so both sides should have the folder form that
    // AppliedSettings() gives; a changed reserve path does not count.
    return IsCopyFolderSetting(r.key) && SettingText(before, r.key) != SettingText(after, r.key);
  });
}

}  // namespace rezerv
