/*
 * Clears out the temporary files of interrupted runs, telling this program folder's files from
 * others by a mark inside their names. TakeProgramFolderMark supplies that mark, reading it from
 * disk or making a new one, and its result is passed to RemoveLeftovers. RemoveLeftovers collects
 * the folders to sweep and hands them one at a time to RemoveIn, which decides file by file and
 * logs each deletion, failed deletion or unmarked file left in place.
 */
#include "program/leftovers.h"

#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "platform/error.h"
#include "platform/paths.h"

namespace rezerv {

namespace {

// Removes this program folder's temporary files directly in folder (a path with its trailing
// separator). earlier_mark: a mark of the earlier form that counts as this folder's, else empty;
// unmarked_ours: whether a temporary file without a mark counts as this folder's.
void RemoveIn(ProgramState& state, const std::string& folder, std::string_view mark,
              std::string_view earlier_mark, bool unmarked_ours) {
  for (const platform::DirEntry& entry : state.system.ListDirectory(folder)) {
    if (entry.is_directory || entry.is_symlink) continue;
    // Three outcomes: no value means the name is not a temporary one, an empty string means a
    // temporary name without a mark, and anything else is the mark itself.
    const std::optional<std::string> owner = platform::TemporaryFileOwner(entry.name);
    if (!owner) continue;
    if (!owner->empty() && *owner != mark && (earlier_mark.empty() || *owner != earlier_mark)) {
      continue;
    }
    const std::string path = folder + entry.name;
    // Not a symbolic link (above), so this tells whether the entry itself is a regular file.
    if (!state.system.FileExists(path)) continue;
    // Tested after FileExists, so an unmarked pipe or other special file is passed over without a
    // warning.
    if (owner->empty() && !unmarked_ours) {
      state.WriteLog(1,
                     "ВНИМАНИЕ! Оставлен временный файл без отметки каталога программы (его "
                     "могла оставить прерванная работа другой копии программы): " +
                         path);
      continue;
    }
    if (state.system.DeleteFile(path)) {
      state.WriteLog(1, "ВНИМАНИЕ! Удален временный файл прерванной работы программы: " + path);
    } else {
      state.WriteLog(1, "ОШИБКА! Не удалось удалить временный файл " + path);
    }
  }
}

}  // namespace

std::string TakeProgramFolderMark(ProgramState& state) {
  const std::string path = state.context.ProgramDir + kMarkFileName;
  std::optional<std::string> kept;
  try {
    // A read that throws leaves kept empty, just as a missing file does, so the "damaged" warning
    // below is logged only when content was actually read.
    kept = state.system.ReadFile(path);
  } catch (const Error& error) {
    state.WriteLog(1, std::string("ВНИМАНИЕ! ") + error.what());
  }
  std::string mark = kept.value_or("");
  while (!mark.empty() && (mark.back() == '\n' || mark.back() == '\r')) mark.pop_back();
  const bool made = !platform::IsProgramFolderMark(mark);
  if (made) {
    std::random_device random;
    // Each draw gives 32 bits: the first fills the upper half, the second the lower. Widening to
    // uint64_t must come before the shift, since shifting a 32-bit value by 32 is undefined.
    mark = platform::ProgramFolderMarkOf((uint64_t{random()} << 32) ^ random());
  }
  // Given before the file is written: its own temporary name carries the mark.
  platform::UseProgramFolderMark(state.context.ProgramDir, mark);
  if (!made) return mark;
  if (kept) {
    state.WriteLog(1, "ВНИМАНИЕ! Отметка каталога программы в файле " + path +
                          " повреждена; сделана новая: " + mark);
  }
  try {
    state.system.WriteFileAtomic(path, mark + "\n", 0600);
  } catch (const Error& error) {
    state.WriteLog(1, std::string("ВНИМАНИЕ! Отметка каталога программы не сохранена (") +
                          error.what() +
                          "); временные файлы этого запуска, оставленные при сбое, не будут "
                          "удалены следующим запуском.");
  }
  return mark;
}

void RemoveLeftovers(ProgramState& state, std::string_view mark) {
  const ProgramSettings& s = state.settings;
  const std::string& program_dir = state.context.ProgramDir;
  // A set, so that settings which lead to the same path do not get it swept, and its warnings
  // logged, twice.
  std::set<std::string> folders;
  for (const std::string* root : {&s.BackupPath, &s.ReservedPath}) {
    if (root->empty()) continue;
    const std::string base = platform::UnderFolder(program_dir, *root);
    for (const std::string* sub :
         {&s.DailyPath, &s.PeriodicalyPath, &s.WeeklyPath, &s.MonthlyPath, &s.YearlyPath}) {
      const std::string copy_folder = base + *sub;
      folders.insert(copy_folder);
      for (const platform::DirEntry& entry : state.system.ListDirectory(copy_folder)) {
        if (entry.is_directory && !entry.is_symlink) {
          folders.insert(copy_folder + platform::WithSeparator(entry.name));
        }
      }
    }
  }
  RemoveIn(state, program_dir, mark, platform::PathProgramFolderMark(program_dir), true);
  // A copy folder can have the same path as program_dir. A second pass there, under the stricter
  // rules, would report an unmarked file that could not be deleted as one of unknown origin.
  folders.erase(program_dir);
  for (const std::string& folder : folders) RemoveIn(state, folder, mark, {}, false);
}

}  // namespace rezerv
