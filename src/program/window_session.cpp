#include "program/window_session.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <string_view>
#include <utility>

#include "config/config_file.h"
#include "config/config_merge.h"
#include "core/log_merge.h"
#include "platform/error.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"
#include "program/program.h"

namespace rezerv {

namespace {

// The lines of the current log block in the window's log: from its opening line on.
size_t OwnLinesFrom(const std::vector<std::string>& memo) {
  for (size_t i = memo.size(); i-- > 0;) {
    const std::string_view line = memo[i];
    // The length test comes first because substr throws when the line is shorter than 24
    // characters.
    if (line.size() > 24 && line.substr(24) == kBlockOpening) return i;
  }
  // With no opening line the whole memo counts as lines of the file.
  return memo.size();
}

std::string LockPath(const ProgramState& state) { return state.context.ProgramDir + kLockFileName; }

[[noreturn]] void LockError(const ProgramState& state, const platform::LockAttempt& attempt) {
  throw Error("ОШИБКА! Не удалось заблокировать каталог программы " + state.context.ProgramDir +
              ": " + attempt.status.reason());
}

// The configuration file as it is now; std::nullopt when it is missing. The window's state takes
// the file's encoding and its passwords read in the clear. Throws Error when the file cannot be
// read or is damaged: the window's changes then cannot be merged with it.
std::optional<ConfigurationContent> ReadDiskConfiguration(ProgramState& state) {
  if (!state.system.FileExists(state.context.ConfigFilePath())) return std::nullopt;
  ProgramState disk(state.system);
  disk.context = state.context;
  disk.context.PasswordsReadInClear.clear();
  disk.context.PasswordsReadSealed.clear();
  try {
    ReadConfiguration(disk);  // its start-up messages are the file's, not this block's
  } catch (const std::exception& error) {
    throw Error("Файл конфигурации " + state.context.ConfigFilePath() +
                " изменён другим запуском программы, но не читается (" + error.what() + ")");
  }
  state.context.ConfigEncoding = disk.context.ConfigEncoding;
  state.context.PasswordsReadInClear.merge(disk.context.PasswordsReadInClear);
  state.context.PasswordsReadSealed.merge(disk.context.PasswordsReadSealed);
  return ContentOf(disk);
}

}  // namespace

WindowSession::WindowSession(ProgramState& state)
    : state_(state), read_(std::make_unique<ConfigurationContent>()) {
  Remember();
  // The window's log holds the file's lines (perhaps trimmed), then this start's block.
  const std::vector<std::string>& memo = state_.log.MemoLog;
  // Must follow Remember, which sets log_held_ to the whole memo, this start's block included.
  // With two file lines and the opening at index 2, the first two lines are kept.
  log_held_.assign(memo.begin(), memo.begin() + static_cast<std::ptrdiff_t>(OwnLinesFrom(memo)));
}

WindowSession::Print WindowSession::PrintOf(const std::string& path,
                                            std::optional<std::string>* bytes) const {
  Print print;
  // The version is taken before the content: if the file changes in between, the stale version
  // makes a later check look again, whereas the reverse order could hide the change.
  print.version = state_.system.FileVersionOf(path);
  const std::optional<std::string> content = state_.system.ReadFile(path);
  print.exists = content.has_value();
  if (content) {
    print.size = content->size();
    print.hash = std::hash<std::string>{}(*content);
  }
  if (bytes) *bytes = content;
  return print;
}

// Defined here, where ConfigurationContent is a complete type, as deleting read_ requires.
WindowSession::~WindowSession() = default;

void WindowSession::Remember() {
  *read_ = ContentOf(state_);
  config_ = PrintOf(state_.context.ConfigFilePath());
  std::optional<std::string> log_bytes;
  log_ = PrintOf(state_.context.LogFilePath(), &log_bytes);
  log_read_ = LogLines(log_bytes);
  log_held_ = state_.log.MemoLog;
  seen_config_ = config_.version;
  seen_log_ = log_.version;
}

std::vector<std::string> WindowSession::LogLines(const std::optional<std::string>& bytes) {
  if (!bytes) return {};
  return platform::SplitLines(platform::DecodeTextFile(*bytes));
}

bool WindowSession::HoldsOwnChanges() const { return !SameContent(*read_, ContentOf(state_)); }

WindowSession::Sync WindowSession::BringUpToDate() {
  // Everything is read before anything is taken over: a file that cannot be read leaves the
  // window's state and what it remembers as they were.
  const Print config = PrintOf(state_.context.ConfigFilePath());
  std::optional<std::string> log_bytes;
  const Print log = PrintOf(state_.context.LogFilePath(), &log_bytes);
  const bool config_changed = !config.SameContent(config_);
  const bool log_changed = !log.SameContent(log_);
  if (!config_changed && !log_changed) {
    seen_config_ = config.version;
    seen_log_ = log.version;
    return Sync::kUnchanged;
  }
  const bool own = HoldsOwnChanges();
  std::optional<ConfigurationContent> disk;
  if (config_changed) disk = ReadDiskConfiguration(state_);
  if (disk) {
    AssignContent(state_, own ? MergeConfiguration(*read_, *disk, ContentOf(state_)) : *disk);
    *read_ = std::move(*disk);
  }
  if (log_changed) {
    std::vector<std::string> disk_lines = LogLines(log_bytes);
    MergedLog merged = MergeLogLines(log_read_, log_held_, state_.log.MemoLog, disk_lines);
    state_.log.MemoLog = std::move(merged.lines);
    log_held_.assign(state_.log.MemoLog.begin(),
                     state_.log.MemoLog.begin() + static_cast<std::ptrdiff_t>(merged.file_lines));
    log_read_ = std::move(disk_lines);
  }
  config_ = config;
  log_ = log;
  seen_config_ = config_.version;
  seen_log_ = log_.version;
  return own ? Sync::kMerged : Sync::kReloaded;
}

WindowSession::Sync WindowSession::CheckFiles() {
  const std::optional<platform::FileVersion> config =
      state_.system.FileVersionOf(state_.context.ConfigFilePath());
  const std::optional<platform::FileVersion> log =
      state_.system.FileVersionOf(state_.context.LogFilePath());
  if (config == seen_config_ && log == seen_log_) return Sync::kUnchanged;
  const bool content_changed = !PrintOf(state_.context.ConfigFilePath()).SameContent(config_) ||
                               !PrintOf(state_.context.LogFilePath()).SameContent(log_);
  if (!content_changed) {
    seen_config_ = config;
    seen_log_ = log;
    return Sync::kUnchanged;
  }
  if (HoldsOwnChanges()) {
    seen_config_ = config;
    seen_log_ = log;
    return Sync::kOwnChangesKept;
  }
  platform::LockAttempt attempt = state_.system.LockFile(LockPath(state_));
  if (!attempt.lock) return Sync::kUnchanged;  // a run works now: read at a later check
  try {
    return BringUpToDate();
  } catch (const Error&) {
    return Sync::kUnchanged;  // cannot be read now: tried again at the next check
  }
}

std::optional<WindowSession::Sync> WindowSession::RunByHand(
    const std::function<void(ProgramState&)>& run) {
  // The lock lives until the return, covering synchronisation, run and save; an exception from run
  // releases it too.
  platform::LockAttempt attempt = state_.system.LockFile(LockPath(state_));
  if (!attempt.lock) {
    if (attempt.busy) return std::nullopt;
    LockError(state_, attempt);
  }
  const Sync sync = BringUpToDate();
  run(state_);
  WriteConfigurationFile(state_, false);
  state_.log.Save(state_.context.LogFilePath());
  // The files just written become the new base, so the window no longer holds own changes.
  Remember();
  return sync;
}

std::unique_ptr<platform::FileLock> WindowSession::LockForSave() {
  platform::LockAttempt attempt = state_.system.LockFile(LockPath(state_));
  if (!attempt.lock && attempt.busy) {
    state_.system.WriteStandardError(
        "rezerv: сейчас выполняется резервное копирование; изменения окна будут сохранены после "
        "его окончания.\n");
    attempt = state_.system.WaitForLock(LockPath(state_));
  }
  if (!attempt.lock) LockError(state_, attempt);
  // Follows the wait, since the run waited for may have rewritten both files. The caller keeps the
  // returned lock until its save is done.
  BringUpToDate();
  return std::move(attempt.lock);
}

std::vector<std::string> WindowSession::KeepBeside() {
  RunContext& context = state_.context;
  // One suffix for both files, the first that names no existing file: an earlier copy stays.
  std::string suffix = ".window";
  for (int n = 2; state_.system.FileExists(context.ConfigFilePath() + suffix) ||
                  state_.system.FileExists(context.LogFilePath() + suffix);
       ++n) {
    suffix = ".window-" + std::to_string(n);
  }
  // The configuration file's own writer, pointed at the name beside it for the time of the write.
  const std::string config_name = context.ConfigFileName;
  context.ConfigFileName += suffix;
  try {
    SaveConfiguration(state_);
  } catch (...) {
    context.ConfigFileName = config_name;
    throw;
  }
  const std::string config_path = context.ConfigFilePath();
  context.ConfigFileName = config_name;
  const std::string log_path = context.LogFilePath() + suffix;
  state_.log.Save(log_path);
  return {config_path, log_path};
}

}  // namespace rezerv
