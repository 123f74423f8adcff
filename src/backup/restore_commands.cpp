/*
 * Builds the argument vector for testing an archive and turns what an archiver run left on disk
 * into a verdict in words. ReadArchiverOutcome loads both files, passes the decoded console text
 * to CountExtractedFiles and SaysNotAnArchive and the raw log bytes to ErrorLogLines, then deletes
 * the files, so it can read a run only once and only after that run has ended. OutcomeLines works
 * from the filled ArchiverOutcome alone and touches no file.
 */
#include "backup/restore_commands.h"

#include <string_view>

#include "backup/archiver.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"

namespace rezerv {

namespace {

// "Extracting", two blanks, a name, blanks, "OK". The header line "Extracting from <archive>"
// has one blank; folders are reported as "Creating".
bool IsExtractedLine(std::string_view line) {
  line = platform::TrimRight(line);
  // The prefix is 12 characters, ten letters and two blanks, which is where substr(12) below
  // begins.
  if (!line.starts_with("Extracting  ")) return false;
  const std::string_view rest = platform::Trim(line.substr(12));
  // More than three characters means a name stands before " OK": "a OK" counts, while "Extracting
  // OK" leaves just "OK" and does not.
  return rest.size() > 3 && rest.ends_with(" OK");
}

// "hh:mm:ss" and blanks at the start of a line of the error log: the archiver's clock time.
std::string_view WithoutClockTime(std::string_view line) {
  // More than 8 characters are required so that the indexes up to line[8] below exist.
  if (line.size() <= 8 || line[2] != ':' || line[5] != ':') return line;
  // Only digits are checked, not ranges. "1a:00:00  y" fails here at index 1 and comes back whole.
  for (size_t at : {0, 1, 3, 4, 6, 7}) {
    if (line[at] < '0' || line[at] > '9') return line;
  }
  if (line[8] != ' ') return line;
  return platform::Trim(line.substr(8));
}

}  // namespace

std::vector<std::string> TestArguments(const std::string& archive, const std::string& password,
                                       const std::string& error_log) {
  return {"t",
          "-y",
          PasswordSwitch(password),
          "-idp",
          "-ilog" + NotASwitch(error_log),
          NotASwitch(archive)};
}

int CountExtractedFiles(const std::string& output) {
  int files = 0;
  for (const std::string& line : platform::SplitLines(output)) {
    if (IsExtractedLine(line)) ++files;
  }
  return files;
}

bool SaysNotAnArchive(const std::string& output) {
  for (const std::string& line : platform::SplitLines(output)) {
    if (platform::TrimRight(line).ends_with(" is not RAR archive")) return true;
  }
  return false;
}

std::vector<std::string> ErrorLogLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (const std::string& line : platform::SplitLines(platform::DecodeArchiverLog(bytes))) {
    const std::string_view text = platform::Trim(line);
    // Tested on the trimmed text, so an indented header line is dropped too.
    if (text.empty() || text.starts_with("--------")) continue;
    const std::string_view message = WithoutClockTime(text);
    if (!message.empty()) lines.emplace_back(message);
  }
  return lines;
}

ArchiverOutcome ReadArchiverOutcome(platform::System& system,
                                    std::optional<platform::ProcessEnd> end, bool terminated,
                                    const std::string& output_file, const std::string& error_log) {
  ArchiverOutcome outcome;
  outcome.end = end;
  outcome.terminated = terminated;
  auto read = [&system](const std::string& path) {
    try {
      // A file that is absent or cannot be read counts as empty, so the outcome still carries how
      // the process ended.
      return system.ReadFile(path).value_or("");
    } catch (const std::exception&) {
      return std::string();
    }
  };
  const std::string output = platform::DecodeLocalText(read(output_file));
  outcome.files = CountExtractedFiles(output);
  outcome.not_an_archive = SaysNotAnArchive(output);
  // The log goes in undecoded, because ErrorLogLines picks the encoding from its first bytes.
  outcome.errors = ErrorLogLines(read(error_log));
  system.DeleteFile(output_file);
  system.DeleteFile(error_log);
  return outcome;
}

std::vector<std::string> OutcomeLines(const ArchiverOutcome& outcome, ArchiverAction action,
                                      const std::string& copy, const std::string& destination) {
  const bool extract = action == ArchiverAction::kExtract;
  std::vector<std::string> lines;
  // Returning here also guards the outcome.end-> accesses further down.
  if (!outcome.end) {
    lines.push_back(std::string("ОШИБКА! ") +
                    (extract ? "Восстановление копии " : "Проверка копии ") + copy +
                    ": архиватор не удалось запустить!");
    return lines;
  }
  // Checked before success and failure, so that a run the user stopped is reported as aborted and
  // not as an error, whatever its code.
  if (outcome.terminated) {
    lines.push_back(extract ? "ВНИМАНИЕ! Восстановление копии " + copy + " прервано!"
                            : "ВНИМАНИЕ! Проверка копии " + copy + " прервана!");
  } else if (outcome.Succeeded()) {
    lines.push_back(extract ? "Восстановление копии " + copy + " завершено успешно!"
                            : "Проверка копии " + copy + ": ошибок нет!");
  } else {
    lines.push_back(extract ? "ОШИБКА! Восстановление копии " + copy + " завершено с ошибками!"
                            : "ОШИБКА! Проверка копии " + copy + " нашла ошибки!");
  }
  if (extract) {
    lines.push_back("  Каталог: " + destination);
    lines.push_back("  Восстановлено файлов: " + std::to_string(outcome.files));
  }
  // The same code field holds a signal number or an exit code, depending on signaled.
  lines.push_back(outcome.end->signaled
                      ? "  Архиватор прерван сигналом " + std::to_string(outcome.end->code)
                      : "  Код завершения архиватора: " + std::to_string(outcome.end->code));
  if (outcome.not_an_archive) {
    lines.push_back("  Файл копии не является архивом RAR");
  } else if (outcome.WrongPassword()) {
    lines.push_back("  Неверный пароль архива");
  }
  for (const std::string& error : outcome.errors) {
    lines.push_back("  Сообщение архиватора: [" + error + "]");
  }
  return lines;
}

}  // namespace rezerv
