/*
 * Finds the reason why a configured name cannot be one part of a path and words it for the log.
 * ScheduleRecordFault applies PathPartFault to the file name and to the task folder cut out of it,
 * then checks the two folder codes; the first fault found is the one returned.
 */
#include "core/path_part.h"

#include <cstdio>

#include "platform/text_rules.h"

namespace rezerv {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool IsCopyFolderCode(std::string_view code) {
  return code.size() == 1 && code[0] >= '1' && code[0] <= '5';
}

}  // namespace

std::optional<std::string> PathPartFault(std::string_view name) {
  if (name == "." || name == "..") return "равно \"" + std::string(name) + "\"";
  for (char c : name) {
    if (c == '/' || c == '\\') return "содержит \"" + std::string(1, c) + "\"";
    // NUL is tested before IsControl, which would also match it and give the less exact wording.
    if (c == '\0') return std::string("содержит нулевой байт");
    if (IsControl(static_cast<unsigned char>(c))) return std::string("содержит управляющий символ");
  }
  return std::nullopt;
}

std::string ShownName(std::string_view name) {
  std::string shown = "\"";
  for (char c : name) {
    if (IsControl(static_cast<unsigned char>(c))) {
      // An escape such as "\x1B" takes four characters and the terminating NUL.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown + "\"";
}

std::string ScheduleTaskFolder(std::string_view file_name) {
  const size_t chars = platform::CharCount(file_name);
  // The guard also keeps the unsigned subtraction below from wrapping. "20240304_Docs.rar" has 17
  // characters, so 4 are taken from the 10th on.
  if (chars <= 13) return {};
  return std::string(platform::CharSlice(file_name, 10, chars - 13));
}

std::optional<std::string> ScheduleRecordFault(const ScheduleRecord& record) {
  if (std::optional<std::string> fault = PathPartFault(record.FileName)) {
    return "имя файла " + ShownName(record.FileName) + " " + *fault;
  }
  const std::string task_folder = ScheduleTaskFolder(record.FileName);
  if (std::optional<std::string> fault = PathPartFault(task_folder)) {
    return "каталог задачи " + ShownName(task_folder) + " в имени файла " +
           ShownName(record.FileName) + " " + *fault;
  }
  if (!IsCopyFolderCode(record.DirFrom)) {
    return "DirFrom=" + ShownName(record.DirFrom) + " не является кодом каталога копий";
  }
  // Only DirTo may be "0"; as DirFrom it is refused.
  if (record.DirTo != "0" && !IsCopyFolderCode(record.DirTo)) {
    return "DirTo=" + ShownName(record.DirTo) + " не является кодом каталога копий";
  }
  return std::nullopt;
}

}  // namespace rezerv
