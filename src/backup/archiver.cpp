#include "backup/archiver.h"

#include <algorithm>

#include "core/exception_entries.h"
#include "core/path_part.h"
#include "core/source_folders.h"
#include "core/task_view.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"

namespace rezerv {

namespace {

// File types that are already compressed: stored as they are.
constexpr std::string_view kStoredTypes = "-ms*.rar;*.arj;*.zip;*.jpg;*.jpeg;*.mp3;*.cab";

std::string ArchivePath(const std::string& target_folder, const std::string& date_stamp,
                        const std::string& task_name) {
  return target_folder + ArchiveFileName(date_stamp, task_name);
}

std::string ArchiverLogName(const std::string& task_name) { return task_name + ".rarlog"; }

// The pager line of a task whose archive was not made, all in KOI8-R: a character of the task
// name that KOI8-R lacks becomes "?".
void AddFailurePagerLine(ProgramState& state, const std::string& task_name,
                         std::string_view what = " НЕ ВЫПОЛНЕНА! Файл не создан!") {
  state.PagerMemo.push_back(
      platform::EncodeKoi8rLossy("ОШИБКА! Задача:" + task_name + std::string(what)));
}

// Exit codes that the archiver gives only for a damaged result: fatal error, checksum error,
// write error, out of memory, cannot create, stopped by the user.
bool IsDamagedResultCode(int code) {
  for (int damaged : {2, 3, 5, 8, 9, 255}) {
    if (code == damaged) return true;
  }
  return false;
}

// How the archiver ended, for the log, when that end leaves no usable archive; empty otherwise.
std::string DamagingEnd(const std::optional<platform::ProcessEnd>& end) {
  if (!end) return {};
  if (end->signaled) return "архиватор прерван сигналом " + std::to_string(end->code);
  if (IsDamagedResultCode(end->code)) {
    return "архиватор завершился с кодом ошибки " + std::to_string(end->code);
  }
  return {};
}

}  // namespace

std::string ArchiveFileName(const std::string& date_stamp, const std::string& task_name) {
  return date_stamp + "_" + task_name + ".rar";
}

std::string ExclusionListPath(const ProgramState& state, const std::string& task_name) {
  return state.context.ProgramDir + task_name + ".tmp";
}

std::vector<std::string> LoadExclusionMasks(std::string_view exceptions) {
  std::vector<std::string> masks;
  for (const std::string& entry : ReadExceptionEntries(exceptions)) masks.push_back("*." + entry);
  return masks;
}

void WriteExclusionList(ProgramState& state, const std::string& task_name,
                        std::string_view exceptions) {
  struct Keyed {
    std::string key;
    std::string mask;
  };
  std::vector<Keyed> keyed;
  for (std::string& mask : LoadExclusionMasks(exceptions)) {
    keyed.push_back({platform::AnsiLowerCase(mask), std::move(mask)});
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  std::vector<std::string> lines;
  for (Keyed& k : keyed) lines.push_back(std::move(k.mask));
  // The archiver reads its list in the system's own encoding.
  state.system.WriteFileAtomic(ExclusionListPath(state, task_name),
                               platform::EncodeLocalText(platform::JoinLinesCrlf(lines)), 0600);
}

void DeleteExclusionList(ProgramState& state, const std::string& task_name) {
  state.system.DeleteFile(ExclusionListPath(state, task_name));
}

namespace {

// A path given to the archiver as an argument of its own: one that would begin with "-" would be
// read as a switch ("-df" deletes the archived files), so it is written behind "./", which names
// the same file, the working directory being ProgramDir.
std::string NotASwitch(std::string path) {
  if (!path.starts_with('-')) return path;
  return std::string(".") + platform::kPathSeparator + path;
}

}  // namespace

std::vector<std::string> ArchiverArguments(const ProgramState& state, int row,
                                           const std::string& target_folder,
                                           const std::string& date_stamp) {
  const ProgramSettings& s = state.settings;
  const TaskView task(state.TaskGrid, row);
  const std::string& name = task.Name();
  const std::string& password = task.Password();
  std::vector<std::string> args = {"a", NotASwitch(ArchivePath(target_folder, date_stamp, name)),
                                   "-y"};
  if (!password.empty()) args.push_back("-p" + password);
  args.insert(args.end(), {"-r", "-dh", "-idp", "-ri15", std::string(kStoredTypes)});
  args.push_back("-x@" + NotASwitch(ExclusionListPath(state, name)));
  args.push_back("-m" + std::to_string(s.RAR_CompressMetod));
  if (!s.RAR_ShowMessage) args.push_back("-inul");
  if (s.RAR_UseNTFSstream) args.push_back("-os");
  args.push_back("-ilog" + ArchiverLogName(name));
  for (std::string& folder : ReadDirectoryFolders(task.Directory())) {
    args.push_back(NotASwitch(std::move(folder)));
  }
  return args;
}

bool ArchiveTask(ProgramState& state, int row, const std::string& target_folder,
                 const std::string& date_stamp, const platform::DateTime& t) {
  const TaskView task(state.TaskGrid, row);
  const std::string name = task.Name();
  if (IsSealedPassword(task.Password())) {
    state.WriteLog(
        1, "ОШИБКА! Пароль задачи " + name + " не удалось расшифровать. Задача не выполнена!");
    AddFailurePagerLine(state, name);
    return false;
  }

  // Given no source, the archiver would pack its working directory: the program folder, with
  // the configuration file. Such a task is not handed over; its missing archive is reported.
  std::optional<platform::ProcessEnd> end;
  if (!ReadDirectoryFolders(task.Directory()).empty()) {
    end = state.system
              .RunProcess(state.context.ProgramDir + std::string(platform::kArchiverName),
                          ArchiverArguments(state, row, target_folder, date_stamp), {})
              .end;
  }
  const bool errors = ScanArchiverLog(state, name);

  const std::string archive = ArchivePath(target_folder, date_stamp, name);
  if (!state.system.FileExists(archive)) {
    state.WriteLog(1,
                   "ОШИБКА! При выполнении задачи: " + name + " файл " + archive + " не создан!");
    AddFailurePagerLine(state, name);
    return false;
  }
  // A truncated or damaged archive is no copy: the task fails, and the file stays for a look.
  if (const std::string damage = DamagingEnd(end); !damage.empty()) {
    state.WriteLog(1, "ОШИБКА! При выполнении задачи: " + name + " " + damage + "! Файл " +
                          archive + " поврежден и оставлен для проверки!");
    AddFailurePagerLine(state, name, " НЕ ВЫПОЛНЕНА! Архив поврежден!");
    return false;
  }
  state.WriteLog(1, errors ? "Задача: " + name + " выполнена С ОШИБКАМИ, но файл создан!"
                           : "Задача: " + name + " завершена успешно!");
  state.WriteLog(1, "  Файл: " + archive);
  state.WriteLog(1, "  Размер: " + SizeText(state.system.FileSize(archive).value_or(0)));
  state.TaskGrid.SetCell(kTaskLastRun, row, platform::FormatDmy(t));
  return true;
}

void ReportRefusedTask(ProgramState& state, int row, const std::string& reason) {
  const std::string& name = state.TaskGrid.Cell(kTaskName, row);
  // A name that cannot be part of a path is shown quoted, its control characters escaped.
  const std::string shown = PathPartFault(name) ? ShownName(name) : name;
  state.WriteLog(1, "ОШИБКА! " + reason + "!");
  state.WriteLog(1, "ОШИБКА! При выполнении задачи: " + shown + " файл не создан!");
  AddFailurePagerLine(state, shown);
}

bool ScanArchiverLog(ProgramState& state, const std::string& task_name) {
  platform::System& system = state.system;
  const std::string log = ArchiverLogName(task_name);
  if (!system.FileExists(log)) return false;
  if (state.settings.ShowArchErrorOnLog) {
    const std::string text = platform::DecodeLocalText(system.ReadFile(log).value_or(""));
    for (const std::string& line : platform::SplitLines(text)) {
      const std::string_view message = platform::Trim(line);
      if (message.empty()) continue;
      state.WriteLog(1, "ОШИБКА! При выполнении задачи " + task_name + ". Сообщение: [" +
                            std::string(message) + "]");
    }
  } else {
    // Kept once a day; a second log of the same day is not kept.
    system.RenameFile(log, platform::FormatYmd(system.Now()) + "_" + log);
  }
  system.DeleteFile(log);
  return true;
}

std::string SizeText(uint64_t bytes) {
  static constexpr const char* kUnits[] = {" кбайт", " Мбайт", " Гбайт", " Тбайт"};
  double v = static_cast<double>(bytes);
  for (const char* unit : kUnits) {
    v /= 1024;
    if (v < 10000) return std::to_string(static_cast<uint64_t>(v)) + unit;
  }
  return std::to_string(bytes) + " байт";
}

}  // namespace rezerv
