#include "program/leftovers.h"

#include <optional>
#include <set>
#include <string>

#include "platform/paths.h"

namespace rezerv {

namespace {

// Removes this program folder's temporary files directly in folder (a path with its trailing
// separator). unmarked_ours: whether a temporary file without a mark counts as this folder's.
void RemoveIn(ProgramState& state, const std::string& folder, const std::string& mark,
              bool unmarked_ours) {
  for (const platform::DirEntry& entry : state.system.ListDirectory(folder)) {
    if (entry.is_directory || entry.is_symlink) continue;
    const std::optional<std::string> owner = platform::TemporaryFileOwner(entry.name);
    if (!owner || (!owner->empty() && *owner != mark)) continue;
    const std::string path = folder + entry.name;
    // Not a symbolic link (above), so this tells whether the entry itself is a regular file.
    if (!state.system.FileExists(path)) continue;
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

void RemoveLeftovers(ProgramState& state) {
  const ProgramSettings& s = state.settings;
  const std::string& program_dir = state.context.ProgramDir;
  const std::string mark = platform::ProgramFolderMark(program_dir);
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
  RemoveIn(state, program_dir, mark, true);
  folders.erase(program_dir);
  for (const std::string& folder : folders) RemoveIn(state, folder, mark, false);
}

}  // namespace rezerv
