#include "backup/damaged_archive.h"

#include <vector>

#include "backup/copy_finder.h"
#include "backup/recheck_index.h"
#include "platform/paths.h"

namespace rezerv {

namespace {

// Deletes the task's damaged archives but the one at keep (none when it is empty). The finder
// names a file under a relative root by another text than the run does, so the one kept is told
// by its name and its folder's identity.
void DeleteDamagedArchivesBut(ProgramState& state, const std::string& task_name,
                              const std::string& keep) {
  platform::System& system = state.system;
  const std::string keep_name = keep.substr(platform::FolderOf(keep).size());
  const std::optional<platform::FolderId> keep_folder =
      keep.empty() ? std::nullopt : system.FolderIdentity(platform::FolderOf(keep));
  const std::vector<FoundCopy> damaged =
      FindDamagedArchives(system, state.settings, state.context.ProgramDir, task_name);
  KeptDamagedCopies kept(system);
  for (const FoundCopy& file : damaged) {
    const std::string folder = platform::FolderOf(file.path);
    if (keep_folder && file.path.substr(folder.size()) == keep_name &&
        system.FolderIdentity(folder) == keep_folder) {
      continue;
    }
    // An older copy that a re-test found damaged stays for a repair.
    if (kept.Holds(RootOfCopy(state.settings, file, task_name), file.path.substr(folder.size()))) {
      continue;
    }
    if (const platform::Status deleted = system.DeleteFile(file.path)) {
      state.WriteLog(1, "Удален прежний поврежденный архив задачи " + task_name + ": " + file.path);
    } else {
      state.WriteLog(1, "ОШИБКА! Не удалось удалить поврежденный архив " + file.path + ": " +
                            deleted.reason());
    }
  }
}

}  // namespace

std::string DamagedArchiveName(std::string_view date_stamp, std::string_view task_name) {
  return std::string(date_stamp) + "_" + std::string(task_name) +
         std::string(kDamagedArchiveEnding);
}

std::optional<std::string> SetDamagedArchiveAside(ProgramState& state, const std::string& archive,
                                                  std::string_view date_stamp,
                                                  const std::string& task_name) {
  platform::System& system = state.system;
  const std::string aside = platform::FolderOf(archive) + DamagedArchiveName(date_stamp, task_name);
  // A damaged archive of the same day is older than this one: this one replaces it.
  if (system.FileExists(aside)) system.DeleteFile(aside);
  const platform::Status renamed = system.RenameFile(archive, aside);
  if (!renamed) {
    // Under a copy's name it would count as the task's newest copy.
    const platform::Status deleted = system.DeleteFile(archive);
    state.WriteLog(1, "ОШИБКА! Поврежденный архив " + archive + " не удалось переименовать в " +
                          aside + ": " + renamed.reason() +
                          (deleted ? ". Архив удален, копией он не считается!"
                                   : ". Удалить его тоже не удалось: " + deleted.reason() + "!"));
    return std::nullopt;
  }
  DeleteDamagedArchivesBut(state, task_name, aside);
  return aside;
}

void RemoveDamagedArchives(ProgramState& state, const std::string& task_name) {
  DeleteDamagedArchivesBut(state, task_name, {});
}

}  // namespace rezerv
