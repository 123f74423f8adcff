/*
 * Holds the fixed list of commands and the lookups over it. Exact lookup decides which command
 * runs, while the edit distance search serves suggestions for mistyped words.
 */
#include "cli/command_table.h"

#include <algorithm>
#include <array>

#include "cli/commands.h"

namespace rezerv {

namespace {

// Adding a row makes a word known to FindCommand and to everything that walks Commands(). The
// needs value decides what is loaded first: a command marked kNothing runs with a null state and
// must not touch it.
constexpr std::array kCommands = {
    Command{"--help", "", "эта справка", CommandNeeds::kNothing, RunHelpCommand},
    Command{"--version", "", "версия программы", CommandNeeds::kNothing, RunVersionCommand},
    Command{"copies", "[ЗАДАЧА]", "копии задачи (или всех задач): дата, каталог, корень, размер",
            CommandNeeds::kConfiguration, RunCopiesCommand},
    Command{"files", "ЗАДАЧА [--date ДД.ММ.ГГГГ] [МАСКА]",
            "содержимое копии; с частью имени или маской - все версии подходящих файлов во всех "
            "копиях",
            CommandNeeds::kConfiguration, RunFilesCommand},
    Command{"restore", "ЗАДАЧА [--date ДД.ММ.ГГГГ] [ИМЯ...] --to КАТАЛОГ [--replace]",
            "восстановить копию целиком или названные файлы и каталоги (пути, как в копии)",
            CommandNeeds::kConfiguration, RunRestoreCommand},
    Command{"test", "ЗАДАЧА|--all [--date ДД.ММ.ГГГГ]",
            "проверить копии архиватором, итог по каждой копии", CommandNeeds::kConfiguration,
            RunTestCommand},
    Command{"status", "[--json]",
            "состояние задач: последняя исправная копия, её диск и возраст, просрочка, место копий",
            CommandNeeds::kReadOnly, RunStatusCommand},
};

}  // namespace

std::span<const Command> Commands() { return kCommands; }

// The pointer leads into the constant array, so it stays valid for the whole run.
const Command* FindCommand(std::string_view word) {
  for (const Command& command : kCommands) {
    if (command.word == word) return &command;
  }
  return nullptr;
}

// Computes the edit distance to each candidate with two rows instead of a full table. On a tie the
// earlier candidate wins, since only a strictly smaller distance replaces the best.
std::string_view NearestWord(std::string_view word, std::span<const std::string_view> words,
                             size_t max_distance) {
  std::string_view nearest;
  // Starting one above the limit makes the strict comparison below accept distances up to
  // max_distance and nothing beyond.
  size_t best = max_distance + 1;
  std::vector<size_t> previous, current;
  for (std::string_view candidate : words) {
    // The edit distance, one row at a time.
    previous.resize(candidate.size() + 1);
    current.resize(candidate.size() + 1);
    // Row zero: turning an empty prefix of word into j letters takes j additions.
    for (size_t j = 0; j <= candidate.size(); ++j) previous[j] = j;
    for (size_t i = 1; i <= word.size(); ++i) {
      current[0] = i;
      for (size_t j = 1; j <= candidate.size(); ++j) {
        const size_t change = previous[j - 1] + (word[i - 1] == candidate[j - 1] ? 0 : 1);
        current[j] = std::min({previous[j] + 1, current[j - 1] + 1, change});
      }
      // The finished row moves to previous, so the distance is read from there after the loop. It
      // also holds for an empty word: the loop is skipped and row zero gives the candidate's
      // length.
      std::swap(previous, current);
    }
    if (previous[candidate.size()] < best) {
      best = previous[candidate.size()];
      nearest = candidate;
    }
  }
  return nearest;
}

}  // namespace rezerv
