#include "program/leftovers.h"

#include <set>
#include <string>

#include "platform/paths.h"

namespace rezerv {

namespace {

// Removes the temporary files directly in folder (a path with its trailing separator).
void RemoveIn(ProgramState& state, const std::string& folder) {
  for (const platform::DirEntry& entry : state.system.ListDirectory(folder)) {
    if (entry.is_directory || !platform::IsTemporaryFileName(entry.name)) continue;
    const std::string path = folder + entry.name;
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
  std::set<std::string> folders = {state.context.ProgramDir};
  for (const std::string* root : {&s.BackupPath, &s.ReservedPath}) {
    if (root->empty()) continue;
    const std::string base = platform::UnderFolder(state.context.ProgramDir, *root);
    for (const std::string* sub :
         {&s.DailyPath, &s.PeriodicalyPath, &s.WeeklyPath, &s.MonthlyPath, &s.YearlyPath}) {
      const std::string copy_folder = base + *sub;
      folders.insert(copy_folder);
      for (const platform::DirEntry& entry : state.system.ListDirectory(copy_folder)) {
        if (entry.is_directory) folders.insert(copy_folder + platform::WithSeparator(entry.name));
      }
    }
  }
  for (const std::string& folder : folders) RemoveIn(state, folder);
}

}  // namespace rezerv
