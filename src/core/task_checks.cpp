/*
 * Decides whether text typed for a task can be stored, answering with the message to show or
 * std::nullopt when no rule is broken. A name is first tested on its own, then against the other
 * rows of the task table. The first broken rule ends the check, so a name gets one message. The
 * table is only read, and no state is kept between calls.
 */
#include "core/task_checks.h"

#include <algorithm>

#include "core/task_record.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"

namespace rezerv {

namespace {

bool CannotStandInFileName(char c) {
  // char may be signed: without the cast the UTF-8 bytes of Cyrillic letters, such as 0xD0, would
  // be negative and pass for control characters.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F ||
         std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
}

bool SameName(std::string_view a, std::string_view b) {
  if constexpr (platform::kCaseSensitiveNames) return a == b;
  return platform::AnsiLowerCase(a) == platform::AnsiLowerCase(b);
}

}  // namespace

std::optional<std::string> TaskNameFault(std::string_view name) {
  const std::string quoted = "'" + std::string(name) + "'";
  if (std::any_of(name.begin(), name.end(), CannotStandInFileName)) {
    return "Наименование задачи " + quoted +
           " не может содержать символы / \\ : * ? \" < > | и управляющие символы.";
  }
  // Tested before the trailing dot rule, which would otherwise catch both names; "..." passes here
  // and is refused there.
  if (name == "." || name == "..") {
    return "Наименование задачи не может быть \".\" или \"..\".";
  }
  if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"') &&
      name.back() == name.front()) {
    return "Наименование задачи " + quoted + " не может начинаться и заканчиваться кавычкой.";
  }
  if (!name.empty() && (name.back() == ' ' || name.back() == '.')) {
    return "Наименование задачи " + quoted + " не может заканчиваться пробелом или точкой.";
  }
  if (platform::FileNameLength(name) > kMaxTaskNameLength) {
#ifdef _WIN32
    const std::string limit = std::to_string(kMaxTaskNameLength) + " символов";
#else
    // UTF-8: a Latin letter or digit takes one byte, a Cyrillic letter two.
    const std::string limit = std::to_string(kMaxTaskNameLength) + " символов латиницей или " +
                              std::to_string(kMaxTaskNameLength / 2) + " кириллицей";
#endif
    return "Наименование задачи слишком длинное (" + std::to_string(platform::CharCount(name)) +
           " символов): имена файлов задачи превысили бы предел файловой системы. Допустимо не "
           "более " +
           limit + ".";
  }
  return std::nullopt;
}

std::optional<std::string> TaskNameProblem(std::string_view name, const StringTable& tasks,
                                           int own_row) {
  if (std::optional<std::string> fault = TaskNameFault(name)) return fault;
  const std::string quoted = "'" + std::string(name) + "'";
  for (int row = 0; row < tasks.RowCount(); ++row) {
    // Stored names may carry blanks, so the cell is trimmed to match a name that already is. The
    // empty row of an empty table cannot equal a name that is not empty.
    if (row != own_row && SameName(platform::Trim(tasks.Cell(kTaskName, row)), name)) {
      return "Задача с наименованием " + quoted + " уже есть.";
    }
  }
  return std::nullopt;
}

std::optional<std::string> KeepCountProblem(std::string_view text, int minimum,
                                            std::string_view label) {
  const std::string_view digits = platform::Trim(text);
  // Six digits are enough for 100000 and keep std::stoi from overflowing: "99999999999" fails on
  // its length, while "000031" passes as 31.
  const bool whole =
      !digits.empty() && digits.size() <= 6 &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (whole) {
    const int n = std::stoi(std::string(digits));
    if (n >= minimum && n <= kMaxKeepCount) return std::nullopt;
  }
  return "Поле '" + std::string(label) + "' должно содержать целое число от " +
         std::to_string(minimum) + " до " + std::to_string(kMaxKeepCount) + ".";
}

}  // namespace rezerv
