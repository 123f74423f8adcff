#include "backup/archiver.h"

#include <algorithm>

#include "backup/damaged_archive.h"
#include "backup/unarchived_files.h"
#include "core/exception_entries.h"
#include "core/path_part.h"
#include "core/source_folders.h"
#include "core/task_view.h"
#include "platform/child_locale.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"

namespace rezerv {

namespace {

// The beginning of the line with which the archiver opens each run's part of its error log.
constexpr std::string_view kRunHeader = "--------";

std::string ArchivePath(const std::string& target_folder, const std::string& date_stamp,
                        const std::string& task_name) {
  return target_folder + ArchiveFileName(date_stamp, task_name);
}

std::string ArchiverLogName(const std::string& task_name) { return task_name + ".rarlog"; }

// The folder of the archiver's error log as the -ilog switch names it: none (the working
// directory, ProgramDir) where the archiver puts a bare name there, else ProgramDir.
std::string ArchiverLogFolder(const ProgramState& state) {
  return platform::kArchiverLogByFullPath ? state.context.ProgramDir : std::string();
}

// The pager line of a task whose archive was not made, all in KOI8-R: a character of the task
// name that KOI8-R lacks becomes "?".
void AddFailurePagerLine(ProgramState& state, const std::string& task_name,
                         std::string_view what = " НЕ ВЫПОЛНЕНА! Файл не создан!") {
  state.PagerMemo.push_back(
      platform::EncodeKoi8rLossy("ОШИБКА! Задача:" + task_name + std::string(what)));
}

// Runs the archiver with args; a password reaches it on its standard input where the command
// line would show it to other users (PasswordInput).
platform::ProcessRun RunArchiver(ProgramState& state, const std::vector<std::string>& args,
                                 const std::string& password,
                                 const std::vector<platform::EnvironmentVariable>& environment) {
  const std::string archiver = state.context.ProgramDir + std::string(platform::kArchiverName);
  const std::string input = PasswordInput(password);
  if (input.empty()) return state.system.RunProcess(archiver, args, environment);
  return state.system.RunProcessWithInput(archiver, args, environment, input);
}

// The archiver's exit codes after which the archive holds what it should, maybe without some
// files: 0 done, 1 a warning (a file that could not be read), 6 a file that could not be opened.
bool IsUsableEndCode(int code) { return code == 0 || code == 1 || code == 6; }

// How the archiver ended, for the log: "архиватор завершился с кодом 10", or "с кодом ошибки 2"
// for an end that damaged the archive.
std::string EndText(const platform::ProcessEnd& end, bool damaged = false) {
  if (end.signaled) return "архиватор прерван сигналом " + std::to_string(end.code);
  return std::string("архиватор завершился с кодом ") + (damaged ? "ошибки " : "") +
         std::to_string(end.code);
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
  // The archiver reads its list in the system's own encoding. A scratch file, read once by the
  // archiver and deleted after it: written in place, without a flush.
  state.system.WriteFile(ExclusionListPath(state, task_name),
                         platform::EncodeLocalText(platform::JoinLinesCrlf(lines)), 0600);
}

void DeleteExclusionList(ProgramState& state, const std::string& task_name) {
  state.system.DeleteFile(ExclusionListPath(state, task_name));
}

std::string PasswordArgument(const std::string& password) {
  return platform::kPasswordOnStandardInput ? "-p" : "-p" + password;
}

std::string PasswordSwitch(const std::string& password) {
  return password.empty() ? std::string("-p-") : PasswordArgument(password);
}

std::string PasswordInput(const std::string& password) {
  return platform::kPasswordOnStandardInput && !password.empty() ? password + "\n" : "";
}

std::string StopCause(const std::string& stop) {
  if (stop == platform::System::kStopByHand) return "нажата кнопка " + stop;
  return "программа получила сигнал " + stop;
}

void StopIfRequested(ProgramState& state) {
  if (const std::optional<std::string> stop = state.system.StopRequest()) {
    throw Error("Выполнение задач прервано: " + StopCause(*stop));
  }
}

std::string NotASwitch(std::string path) {
  if (!path.starts_with('-') && !path.starts_with('@')) return path;
  return std::string(".") + platform::kPathSeparator + path;
}

std::vector<std::string> ArchiverArguments(const ProgramState& state, int row,
                                           const std::string& target_folder,
                                           const std::string& date_stamp) {
  const ProgramSettings& s = state.settings;
  const TaskView task(state.TaskGrid, row);
  const std::string& name = task.Name();
  const std::string& password = task.Password();
  std::vector<std::string> args = {"a", NotASwitch(ArchivePath(target_folder, date_stamp, name)),
                                   "-y"};
  if (!password.empty()) args.push_back(PasswordArgument(password));
  args.insert(args.end(), {"-r", "-dh", "-idp", "-ri15", "-ms" + s.StoredTypes, "-ol"});
  if (platform::kArchiverStoresOwners) args.push_back("-ow");
  args.push_back("-cfg-");
  args.push_back("-x@" + NotASwitch(ExclusionListPath(state, name)));
  args.push_back("-m" + std::to_string(s.RAR_CompressMetod));
  // A recovery record lets the archiver repair a copy that is damaged later (rar r).
  if (s.RecoveryPercent > 0) args.push_back("-rr" + std::to_string(s.RecoveryPercent) + "%");
  if (!s.RAR_ShowMessage) args.push_back("-inul");
  if (s.RAR_UseNTFSstream) args.push_back("-os");
  args.push_back("-ilog" + ArchiverLogFolder(state) + ArchiverLogName(name));
  for (std::string& folder : ReadDirectoryFolders(task.Directory())) {
    args.push_back(NotASwitch(std::move(folder)));
  }
  return args;
}

namespace {

// The text of the task's archiver error log; empty when there is none or it cannot be read
// (ScanArchiverLog says so).
std::string ArchiverLogText(ProgramState& state, const std::string& task_name) {
  try {
    return platform::DecodeArchiverLog(
        state.system.ReadFile(ArchiverLogFolder(state) + ArchiverLogName(task_name)).value_or(""));
  } catch (const Error&) {
    return {};
  }
}

// Tests a new archive with the archiver, with the task's password, in the environment of the
// packing. Returns why the test failed ("проверка архива завершилась с кодом 3"), or an empty
// text when it passed. Without a password "-p-" keeps the archiver from asking for one.
std::string TestArchive(ProgramState& state, const TaskView& task, const std::string& archive,
                        const std::vector<platform::EnvironmentVariable>& environment) {
  std::vector<std::string> args = {"t", "-y"};
  args.push_back(PasswordSwitch(task.Password()));
  args.push_back("-cfg-");
  if (!state.settings.RAR_ShowMessage) args.push_back("-inul");
  args.push_back(NotASwitch(archive));
  const platform::ProcessRun run = RunArchiver(state, args, task.Password(), environment);
  if (!run.end) return "проверка архива не запущена: " + run.status.reason();
  if (run.end->signaled)
    return "проверка архива прервана сигналом " + std::to_string(run.end->code);
  if (run.end->code != 0) {
    return "проверка архива завершилась с кодом " + std::to_string(run.end->code);
  }
  return {};
}

}  // namespace

ArchiveOutcome ArchiveTask(ProgramState& state, int row, const std::string& target_folder,
                           const std::string& date_stamp, const platform::DateTime& t) {
  const TaskView task(state.TaskGrid, row);
  const std::string name = task.Name();
  if (IsSealedPassword(task.Password())) {
    state.WriteLog(
        1, "ОШИБКА! Пароль задачи " + name + " не удалось расшифровать. Задача не выполнена!");
    AddFailurePagerLine(state, name);
    return ArchiveOutcome::kFailed;
  }

  const std::string archive = ArchivePath(target_folder, date_stamp, name);
  const std::string archiver = state.context.ProgramDir + std::string(platform::kArchiverName);
  const std::vector<platform::EnvironmentVariable> environment =
      platform::Utf8LocaleForChild(state.system);
  // An archive of the same day may be there already; this run must write it to succeed.
  const std::optional<platform::FileVersion> before = state.system.FileVersionOf(archive);
  // Given no source, the archiver would pack its working directory: the program folder, with
  // the configuration file. Such a task is not handed over; its missing archive is reported.
  const std::vector<std::string> folders = ReadDirectoryFolders(task.Directory());
  // The Linux archiver passes over a missing source silently when it finds another one.
  std::vector<std::string> unarchived;  // the missing sources, then the files named in the log
  for (const std::string& folder : folders) {
    if (!state.system.DirectoryExists(folder) && !state.system.FileExists(folder)) {
      state.WriteLog(1, "ОШИБКА! При выполнении задачи " + name + ". Не найден каталог: " + folder);
      unarchived.push_back(folder);
    }
  }
  const bool missing_source = !unarchived.empty();
  std::optional<platform::ProcessEnd> end;
  if (!folders.empty()) {
    const platform::ProcessRun run =
        RunArchiver(state, ArchiverArguments(state, row, target_folder, date_stamp),
                    task.Password(), environment);
    end = run.end;
    if (const std::optional<std::string> stop = state.system.StopRequest(); stop && end) {
      state.WriteLog(1, "ОШИБКА! Задача: " + name + " прервана: " + StopCause(*stop) +
                            ", архиватор остановлен!");
    } else if (!end) {
      state.WriteLog(
          1, "ОШИБКА! Не удалось запустить архиватор " + archiver + ": " + run.status.reason());
    }
  }
  for (std::string& file : UnarchivedFiles(ArchiverLogText(state, name))) {
    unarchived.push_back(std::move(file));
  }
  const bool errors = ScanArchiverLog(state, name);

  const std::optional<platform::FileVersion> after = state.system.FileVersionOf(archive);
  if (!after) {
    state.WriteLog(1,
                   "ОШИБКА! При выполнении задачи: " + name + " файл " + archive + " не создан!");
    AddFailurePagerLine(state, name);
    return ArchiveOutcome::kFailed;
  }
  const bool written = !before || *before != *after;
  const bool usable_end = end && !end->signaled && IsUsableEndCode(end->code);
  // An archive left as it was (the archiver did nothing: locked, a bad command line, no files,
  // a wrong password) is an earlier run's copy, not today's.
  if (!written) {
    state.WriteLog(1, "ОШИБКА! При выполнении задачи: " + name + " " +
                          (end ? EndText(*end) : std::string("архиватор не запущен")) + ", файл " +
                          archive + " не записан!");
    AddFailurePagerLine(state, name);
    return ArchiveOutcome::kFailed;
  }
  // A truncated or damaged archive is no copy: the task fails, and the file is set aside under
  // a name no copy has, for a look.
  const auto set_aside = [&](const std::string& why, std::string_view pager) {
    const std::optional<std::string> aside =
        SetDamagedArchiveAside(state, archive, date_stamp, name);
    state.WriteLog(
        1, "ОШИБКА! При выполнении задачи: " + name + " " + why + "! " +
               (aside ? "Поврежденный архив переименован в " + *aside + " и копией не считается!"
                      : "Поврежденный архив " + archive + " копией не считается!"));
    AddFailurePagerLine(state, name, pager);
    return ArchiveOutcome::kFailed;
  };
  if (!usable_end) {
    // (A file changed under the archive's name while no archiver ran is no copy either.)
    return set_aside(end ? EndText(*end, true) : std::string("архиватор не запущен"),
                     " НЕ ВЫПОЛНЕНА! Архив поврежден!");
  }
  const bool verify = state.settings.VerifyArchives;
  const std::string failed = verify ? TestArchive(state, task, archive, environment) : "";
  if (!failed.empty()) return set_aside(failed, " НЕ ВЫПОЛНЕНА! Архив не прошел проверку!");
  const bool incomplete = errors || missing_source || end->code != 0;
  if (incomplete) {
    state.WriteLog(1, "Задача: " + name + " выполнена С ОШИБКАМИ, но файл создан!");
    if (end->code != 0)
      state.WriteLog(1, "  Код завершения архиватора: " + std::to_string(end->code));
    // Not a success: the pager says which files are missing from the copy.
    std::string what = " выполнена С ОШИБКАМИ!";
    if (!unarchived.empty()) {
      const std::string files = "Не заархивировано файлов: " + std::to_string(unarchived.size()) +
                                ", первый: " + unarchived.front();
      state.WriteLog(1, "  " + files);
      what += " " + files;
    } else if (end->code != 0) {
      what += " Код завершения архиватора: " + std::to_string(end->code);
    }
    AddFailurePagerLine(state, name, what);
  } else {
    state.WriteLog(1, "Задача: " + name + " завершена успешно!");
  }
  state.WriteLog(1, "  Файл: " + archive);
  state.WriteLog(1, "  Размер: " + SizeText(after->size));
  if (verify) state.WriteLog(0, "  Архив проверен: ошибок нет.");
  state.TaskGrid.SetCell(kTaskLastRun, row, platform::FormatDmy(t));
  RemoveDamagedArchives(state, name);
  return incomplete ? ArchiveOutcome::kIncomplete : ArchiveOutcome::kDone;
}

void ReportRefusedTask(ProgramState& state, int row, const std::string& reason) {
  const std::string& name = state.TaskGrid.Cell(kTaskName, row);
  // A name that cannot be part of a path is shown quoted, its control characters escaped.
  const std::string shown = PathPartFault(name) ? ShownName(name) : name;
  state.WriteLog(1, "ОШИБКА! " + reason + "!");
  state.WriteLog(1, "ОШИБКА! При выполнении задачи: " + shown + " файл не создан!");
  AddFailurePagerLine(state, shown);
}

namespace {

// Logs each message of the archiver's error log. False, after logging why, when the log cannot
// be read: it is then kept for a look, and the run goes on.
bool LogArchiverMessages(ProgramState& state, const std::string& task_name,
                         const std::string& log) {
  std::string text;
  try {
    text = platform::DecodeArchiverLog(state.system.ReadFile(log).value_or(""));
  } catch (const Error& error) {
    state.WriteLog(1, "ОШИБКА! При выполнении задачи " + task_name + ". " + error.what());
    return false;
  }
  for (const std::string& line : platform::SplitLines(text)) {
    const std::string_view message = platform::Trim(line);
    // Each run of the archiver begins its part of the log with a line of its own
    // ("--------  19 Dec 2026, archive /backup/..."), which is no error.
    if (message.empty() || message.starts_with(kRunHeader)) continue;
    state.WriteLog(1, "ОШИБКА! При выполнении задачи " + task_name + ". Сообщение: [" +
                          std::string(message) + "]");
  }
  return true;
}

}  // namespace

bool ScanArchiverLog(ProgramState& state, const std::string& task_name) {
  platform::System& system = state.system;
  const std::string folder = ArchiverLogFolder(state);
  const std::string log = folder + ArchiverLogName(task_name);
  if (!system.FileExists(log)) return false;
  if (state.settings.ShowArchErrorOnLog) {
    if (!LogArchiverMessages(state, task_name, log)) return true;
  } else {
    // Kept once a day; a second log of the same day is not kept.
    system.RenameFile(
        log, folder + platform::FormatYmd(system.Now()) + "_" + ArchiverLogName(task_name));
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
