/*
 * Repairs a damaged archive in steps that share one RepairPlan. PrepareRepair fills it with the
 * paths, the identities of the folders and the scratch names; StartRepairArchiver runs the repair
 * inside the work folder; StartRepairedTest looks for the result there and records it in the plan.
 * FinishRepair reads how both runs ended, puts a tested copy in place and clears up, and
 * RepairOutcomeLines words the result. The damaged archive is deleted after the repaired one has
 * taken its final name, so a failure at an earlier step leaves it in place.
 */
#include "backup/archive_repair.h"

#include <string_view>

#include "backup/archiver.h"
#include "backup/damaged_archive.h"
#include "backup/recheck_index.h"
#include "platform/error.h"
#include "platform/paths.h"

namespace rezerv {

namespace {

constexpr std::string_view kWorkPrefix = ".rezerv-repair-";
// The names the archiver gives the file it writes: from a recovery record, and rebuilt without.
constexpr std::string_view kRepairedPrefixes[] = {"fixed.", "rebuilt."};

// The archiver's lines of one run: how it ended and its messages, as OutcomeLines gives them
// after its verdict.
void AddArchiverLines(const ArchiverOutcome& outcome, std::string_view what,
                      std::vector<std::string>& lines) {
  // A run without an end has no messages to show, so one line says that the archiver did not
  // start.
  if (!outcome.end) {
    lines.push_back("  " + std::string(what) + ": архиватор не удалось запустить");
    return;
  }
  // The first line told is the verdict, which RepairOutcomeLines words itself, so it is skipped
  // below. This relies on OutcomeLines returning at least that line.
  std::vector<std::string> told = OutcomeLines(outcome, ArchiverAction::kTest, {}, {});
  lines.push_back("  " + std::string(what) + ":");
  lines.insert(lines.end(), told.begin() + 1, told.end());
}

}  // namespace

std::optional<RepairPlan> PrepareRepair(platform::System& system, const std::string& damaged,
                                        const std::string& scratch_dir, std::string* error) {
  const std::string folder = platform::FolderOf(damaged);
  const std::string name = damaged.substr(folder.size());
  // A name that is nothing but the ending is refused too, since cutting the ending off would leave
  // a target called just ".rar".
  if (!name.ends_with(kDamagedArchiveEnding) || name.size() == kDamagedArchiveEnding.size()) {
    *error = "Файл " + damaged + " не является поврежденной копией";
    return std::nullopt;
  }
  RepairPlan plan;
  plan.damaged = damaged;
  // For example, "20240304_docs.damaged.rar" gives "20240304_docs.rar" in the same folder.
  plan.target = folder + name.substr(0, name.size() - kDamagedArchiveEnding.size()) + ".rar";
  // Checked before any work is done. The name could still be taken while the archiver runs, so
  // FinishRepair also moves the file without replacing.
  if (system.FileExists(plan.target) || system.DirectoryExists(plan.target)) {
    *error = "Копия " + plan.target + " уже есть: поврежденный архив оставлен как был";
    return std::nullopt;
  }
  // The identity ties the later making and removal of the work folder to this very folder, not
  // merely to its path.
  const std::optional<platform::FolderId> folder_id = system.FolderIdentity(folder);
  if (!folder_id) {
    *error = "Каталог " + folder + " не открывается";
    return std::nullopt;
  }
  plan.folder = folder;
  plan.folder_id = *folder_id;
  plan.repair_scratch = NewScratchFiles(system, scratch_dir, "repair");
  plan.test_scratch = NewScratchFiles(system, scratch_dir, "repair-test");
  plan.work_name = std::string(kWorkPrefix) + plan.repair_scratch.unique;
  // Making the folder is the last step that can fail, so an error return leaves no work folder for
  // the caller to remove.
  const platform::FolderMade made =
      system.CreateFolderBeneath({folder, plan.folder_id, plan.work_name}, 0700);
  if (!made.status) {
    *error = "Не удалось создать временный каталог в " + folder + ": " + made.status.reason();
    return std::nullopt;
  }
  plan.work_id = made.id;
  plan.work_folder = folder + plan.work_name + platform::kPathSeparator;
  // The repair reads no encrypted data: it never needs the password.
  plan.arguments = {"r",
                    "-y",
                    "-p-",
                    "-idp",
                    "-ilog" + NotASwitch(plan.repair_scratch.error_log),
                    NotASwitch(damaged)};
  return plan;
}

std::unique_ptr<platform::ChildProcess> StartRepairArchiver(
    platform::System& system, const RepairPlan& plan, const std::string& program,
    const std::vector<platform::EnvironmentVariable>& environment) {
  // The child starts in the current directory of this process, and the archiver writes its result
  // there. That directory belongs to the whole process, so it is changed just around the start.
  const std::string before = system.CurrentDirectory();
  if (!system.SetCurrentDirectoryBeneath({plan.folder + plan.work_name, plan.work_id, {}})) {
    return nullptr;
  }
  // An old log under this name must not be taken for messages of this run.
  system.DeleteFile(plan.repair_scratch.error_log);
  // No password is asked for: the standard input is empty.
  std::unique_ptr<platform::ChildProcess> child = system.StartProcessWithInput(
      program, plan.arguments, environment, plan.repair_scratch.output, {});
  // Reached also when the child did not start, so the process does not stay in the work folder.
  system.SetCurrentDirectory(before);
  return child;
}

std::unique_ptr<platform::ChildProcess> StartRepairedTest(
    platform::System& system, RepairPlan& plan, const std::string& program,
    const std::vector<platform::EnvironmentVariable>& environment, const std::string& password) {
  const std::string name = plan.damaged.substr(platform::FolderOf(plan.damaged).size());
  // Empty means that no file was found; FinishRepair uses this to tell a missing file from a test
  // that could not start.
  plan.repaired.clear();
  // The order matters if both files exist: the one repaired from a recovery record is taken before
  // the rebuilt one.
  for (std::string_view prefix : kRepairedPrefixes) {
    const std::string candidate = plan.work_folder + std::string(prefix) + name;
    if (system.FileExists(candidate)) {
      plan.repaired = candidate;
      break;
    }
  }
  if (plan.repaired.empty()) return nullptr;
  std::vector<std::string> args =
      TestArguments(plan.repaired, password, plan.test_scratch.error_log);
  std::string input = PasswordInput(password);
  std::unique_ptr<platform::ChildProcess> child =
      system.StartProcessWithInput(program, args, environment, plan.test_scratch.output, input);
  // The arguments and the input may both hold the password, so both are overwritten once the child
  // has been started.
  for (std::string& arg : args) arg.assign(arg.size(), '\0');  // the password on Windows
  input.assign(input.size(), '\0');
  return child;
}

RepairOutcome FinishRepair(platform::System& system, const RepairPlan& plan,
                           std::optional<platform::ProcessEnd> repair_end,
                           std::optional<platform::ProcessEnd> test_end, bool terminated,
                           const std::string& root, const std::string& today) {
  RepairOutcome outcome;
  // An abort is charged to the last run. If a test has an end, the repair had already finished by
  // itself and is not reported as aborted.
  outcome.repair = ReadArchiverOutcome(system, repair_end, terminated && !test_end,
                                       plan.repair_scratch.output, plan.repair_scratch.error_log);
  if (test_end) {
    outcome.test = ReadArchiverOutcome(system, test_end, terminated, plan.test_scratch.output,
                                       plan.test_scratch.error_log);
  } else {
    // With no test to read, its scratch files are removed here.
    system.DeleteFile(plan.test_scratch.output);
    system.DeleteFile(plan.test_scratch.error_log);
    outcome.no_repaired_file = outcome.repair.Succeeded() && !terminated && plan.repaired.empty();
  }
  // An abort by the user keeps the copy from being placed even if the test had just passed.
  if (outcome.test && outcome.test->Succeeded() && !terminated) {
    const platform::MoveOutcome moved = system.MoveFileNoReplace(plan.repaired, plan.target);
    if (!moved.placed) {
      outcome.error =
          "Восстановленный архив не удалось назвать " + plan.target + ": " + moved.placed.reason();
    } else {
      outcome.placed = true;
      // The repaired copy already has its name, so a failed deletion becomes a note and the repair
      // still counts as successful.
      if (const platform::Status deleted = system.DeleteFile(plan.damaged); !deleted) {
        outcome.notes.push_back("  Поврежденный архив не удалось удалить: " + deleted.reason());
      }
      const std::string folder = platform::FolderOf(plan.target);
      const std::string copy_name = plan.target.substr(folder.size());
      const std::string damaged_name = plan.damaged.substr(folder.size());
      // The record is keyed by file names without the folder. Dropping the damaged name and adding
      // the copy go into one write, and a failure here does not undo the placed copy.
      try {
        RecheckIndex index = ReadRecheckIndex(system, root);
        index.damaged.erase(damaged_name);
        index.tested[copy_name] = today;
        WriteRecheckIndex(system, root, index);
      } catch (const Error& error) {
        outcome.notes.push_back(std::string("  Запись о проверке копии не сохранена: ") +
                                error.what());
      }
    }
  }
  // Runs whatever the result was. A repaired file that was not moved out is removed with the
  // folder.
  system.RemoveTreeBeneath({plan.folder, plan.folder_id, plan.work_name});
  return outcome;
}

std::vector<std::string> RepairOutcomeLines(const RepairOutcome& outcome, const RepairPlan& plan,
                                            bool terminated) {
  std::vector<std::string> lines;
  if (outcome.placed) {
    lines.push_back("Архив " + plan.damaged + " восстановлен и проверен: ошибок нет!");
    lines.push_back("  Копия: " + plan.target);
  } else if (terminated) {
    lines.push_back("ВНИМАНИЕ! Восстановление архива " + plan.damaged + " прервано!");
  } else {
    lines.push_back("ОШИБКА! Архив " + plan.damaged + " восстановить не удалось!");
  }
  // The damaged archive is deleted just in the branch that sets placed, so without it this line
  // holds.
  if (!outcome.placed) lines.push_back("  Поврежденный архив оставлен как был");
  if (!outcome.error.empty()) lines.push_back("  " + outcome.error);
  lines.insert(lines.end(), outcome.notes.begin(), outcome.notes.end());
  AddArchiverLines(outcome.repair, "Восстановление", lines);
  if (outcome.no_repaired_file) lines.push_back("  Архиватор не записал восстановленный архив");
  if (outcome.test) AddArchiverLines(*outcome.test, "Проверка восстановленного архива", lines);
  return lines;
}

}  // namespace rezerv
