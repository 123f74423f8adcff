#include "support/mem_system.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/error.h"

namespace rezerv::testing {

namespace {

using platform::Status;

// The reason texts of the POSIX errors that the calls report.
const char* const kNoSuchFile = "No such file or directory";
const char* const kExists = "File exists";
const char* const kIsFolder = "Is a directory";
const char* const kNotFolder = "Not a directory";
const char* const kNotEmpty = "Directory not empty";
const char* const kBusy = "Device or resource busy";
const char* const kWouldBlock = "Resource temporarily unavailable";
const char* const kNotPermitted = "Operation not permitted";

[[noreturn]] void Unprepared(const std::string& call, const std::string& why) {
  std::fprintf(stderr, "MemSystem: %s called, but %s\n", call.c_str(), why.c_str());
  std::fflush(stderr);
  std::abort();
}

// The folder that holds a resolved path ("/" for "/a").
std::string ParentOf(const std::string& resolved) {
  size_t slash = resolved.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : resolved.substr(0, slash);
}

// "/a/b" -> "/a/b/", "/" -> "/": the prefix of everything inside a folder.
std::string InsidePrefix(const std::string& resolved) {
  return resolved == "/" ? resolved : resolved + "/";
}

}  // namespace

MemSystem::MemSystem() {
  folders_.insert("/");
  drives_["/"] = uint64_t{100} << 30;
}

std::string MemSystem::Resolve(const std::string& path) const {
  if (path.empty()) return std::string();
  // Most paths are absolute and plain but for trailing separators: cut those, build nothing.
  if (path.front() == '/') {
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    bool plain = true;
    for (size_t start = 1; plain && start < end;) {
      size_t slash = std::min(path.find('/', start), end);
      std::string_view part(path.data() + start, slash - start);
      plain = !part.empty() && part != "." && part != "..";
      start = slash + 1;
    }
    if (plain) return path.substr(0, end);
  }
  const std::string full = path.front() == '/' ? path : current_ + path;
  std::string out;
  out.reserve(full.size());
  size_t start = 0;
  while (start <= full.size()) {
    size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    std::string_view part(full.data() + start, end - start);
    if (part == "..") {
      size_t slash = out.rfind('/');
      out.resize(slash == std::string::npos ? 0 : slash);
    } else if (!part.empty() && part != ".") {
      out += '/';
      out += part;
    }
    start = end + 1;
  }
  return out.empty() ? "/" : out;
}

std::string MemSystem::ResolveFile(const std::string& path) const {
  return !path.empty() && path.back() == '/' ? std::string() : Resolve(path);
}

void MemSystem::Note(std::string_view call, const std::string& path, bool ok) {
  if (!keep_journal_) return;
  journal_.push_back(std::string(call) + " " + path + (ok ? " = yes" : " = no"));
}

void MemSystem::Note(std::string_view call, const std::string& from, const std::string& to,
                     bool ok) {
  if (!keep_journal_) return;
  journal_.push_back(std::string(call) + " " + from + " -> " + to + (ok ? " = yes" : " = no"));
}

// --- Set-up and inspection ------------------------------------------------------------------

void MemSystem::AddFolder(const std::string& path) {
  std::string resolved = Resolve(path);
  if (resolved.empty()) Unprepared("AddFolder", "the path is empty");
  if (files_.contains(resolved)) Unprepared("AddFolder(" + path + ")", "a file has that name");
  for (std::string folder = resolved; !folders_.contains(folder); folder = ParentOf(folder)) {
    if (files_.contains(folder)) Unprepared("AddFolder(" + path + ")", folder + " is a file");
    folders_.insert(folder);
  }
}

void MemSystem::AddFile(const std::string& path, std::string_view bytes) {
  std::string resolved = Resolve(path);
  if (resolved.empty() || folders_.contains(resolved)) {
    Unprepared("AddFile(" + path + ")", "the path is empty or a folder");
  }
  AddFolder(ParentOf(resolved));
  files_[resolved] = std::string(bytes);
  modified_[resolved] = ++writes_;
}

bool MemSystem::HasFile(const std::string& path) const { return files_.contains(Resolve(path)); }

bool MemSystem::HasFolder(const std::string& path) const {
  return folders_.contains(Resolve(path));
}

std::optional<std::string> MemSystem::Contents(const std::string& path) const {
  auto it = files_.find(Resolve(path));
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> MemSystem::Files() const {
  std::vector<std::string> paths;
  for (const auto& [path, bytes] : files_) paths.push_back(path);
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<std::string> MemSystem::Folders() const {
  std::vector<std::string> paths(folders_.begin(), folders_.end());
  std::sort(paths.begin(), paths.end());
  return paths;
}

void MemSystem::SetDrive(const std::string& mount, std::optional<uint64_t> free_bytes) {
  AddFolder(mount);
  drives_[InsidePrefix(Resolve(mount))] = free_bytes;
}

void MemSystem::SetProcessResult(std::optional<platform::ProcessEnd> end) { process_result_ = end; }

// --- Files and folders ----------------------------------------------------------------------

bool MemSystem::FileExists(const std::string& path) {
  bool ok = files_.contains(ResolveFile(path));
  Note("FileExists", path, ok);
  return ok;
}

bool MemSystem::DirectoryExists(const std::string& path) {
  bool ok = folders_.contains(Resolve(path));
  Note("DirectoryExists", path, ok);
  return ok;
}

Status MemSystem::MakeFolder(const std::string& path) {
  std::string resolved = Resolve(path);
  if (resolved.empty()) return Status::Error(kNoSuchFile);
  if (folders_.contains(resolved) || files_.contains(resolved)) return Status::Error(kExists);
  std::string parent = ParentOf(resolved);
  if (files_.contains(parent)) return Status::Error(kNotFolder);
  if (!folders_.contains(parent)) return Status::Error(kNoSuchFile);
  folders_.insert(resolved);
  return Status::OK();
}

Status MemSystem::CreateDirectory(const std::string& path) {
  Status status = MakeFolder(path);
  Note("CreateDirectory", path, status.ok());
  return status;
}

Status MemSystem::CreatePrivateDirectory(const std::string& path) {
  Status status = MakeFolder(path);
  Note("CreatePrivateDirectory", path, status.ok());
  return status;
}

bool MemSystem::IsEmptyFolder(const std::string& resolved) const {
  const std::string prefix = InsidePrefix(resolved);
  return std::none_of(folders_.begin(), folders_.end(),
                      [&](const std::string& f) { return f.starts_with(prefix); }) &&
         std::none_of(files_.begin(), files_.end(),
                      [&](const auto& file) { return file.first.starts_with(prefix); });
}

Status MemSystem::RemoveDirectory(const std::string& path) {
  std::string resolved = Resolve(path);
  Status status = Status::OK();
  if (files_.contains(resolved)) {
    status = Status::Error(kNotFolder);
  } else if (!folders_.contains(resolved)) {
    status = Status::Error(kNoSuchFile);
  } else if (resolved == "/") {
    status = Status::Error(kBusy);
  } else if (!IsEmptyFolder(resolved)) {
    status = Status::Error(kNotEmpty);
  } else {
    folders_.erase(resolved);
  }
  Note("RemoveDirectory", path, status.ok());
  return status;
}

Status MemSystem::CopyFileNoReplace(const std::string& from, const std::string& to) {
  std::string source = Resolve(from), target = Resolve(to);
  auto it = files_.find(source);
  Status status = Status::OK();
  if (it == files_.end()) {
    status = Status::Error(folders_.contains(source) ? kIsFolder : kNoSuchFile);
  } else if (target.empty() || !folders_.contains(ParentOf(target))) {
    status = Status::Error(kNoSuchFile);
  } else if (files_.contains(target) || folders_.contains(target)) {
    status = Status::Error(kExists);
  } else {
    files_.emplace(target, it->second);
    modified_[target] = modified_[source];  // a copy keeps the source's modification time
  }
  Note("CopyFileNoReplace", from, to, status.ok());
  return status;
}

Status MemSystem::DeleteFile(const std::string& path) {
  std::string resolved = Resolve(path);
  Status status = Status::OK();
  if (files_.erase(resolved) == 0) {
    status = Status::Error(folders_.contains(resolved) ? kIsFolder : kNoSuchFile);
  }
  Note("DeleteFile", path, status.ok());
  return status;
}

Status MemSystem::RenameFile(const std::string& from, const std::string& to) {
  std::string source = Resolve(from), target = Resolve(to);
  auto it = files_.find(source);
  Status status = Status::OK();
  if (it == files_.end()) {
    // A folder cannot be renamed: the rename that never replaces works on files only.
    status = Status::Error(folders_.contains(source) ? kNotPermitted : kNoSuchFile);
  } else if (target.empty() || !folders_.contains(ParentOf(target))) {
    status = Status::Error(kNoSuchFile);
  } else if (files_.contains(target) || folders_.contains(target)) {
    status = Status::Error(kExists);
  } else if (source != target) {
    files_.emplace(target, std::move(it->second));
    files_.erase(it);
    modified_[target] = modified_[source];
  }
  Note("RenameFile", from, to, status.ok());
  return status;
}

platform::MoveOutcome MemSystem::MoveFileNoReplace(const std::string& from, const std::string& to) {
  const std::optional<std::string> from_drive = DriveOf(from), to_drive = DriveOf(to);
  if (from_drive && to_drive && *from_drive != *to_drive) {
    Status copied = CopyFileNoReplace(from, to);
    if (!copied) return {copied};
    return {Status::OK(), DeleteFile(from)};
  }
  const bool keep = keep_journal_;
  keep_journal_ = false;
  Status renamed = RenameFile(from, to);
  keep_journal_ = keep;
  Note("MoveFileNoReplace", from, to, renamed.ok());
  return {renamed};
}

std::optional<uint64_t> MemSystem::FileSize(const std::string& path) {
  auto it = files_.find(ResolveFile(path));
  Note("FileSize", path, it != files_.end());
  if (it == files_.end()) return std::nullopt;
  return it->second.size();
}

std::optional<platform::FileVersion> MemSystem::FileVersionOf(const std::string& path) {
  const std::string resolved = ResolveFile(path);
  auto it = files_.find(resolved);
  Note("FileVersionOf", path, it != files_.end());
  if (it == files_.end()) return std::nullopt;
  return platform::FileVersion{it->second.size(), modified_[resolved]};
}

std::vector<platform::DirEntry> MemSystem::ListDirectory(const std::string& path) {
  std::vector<platform::DirEntry> entries;
  std::string resolved = Resolve(path);
  bool ok = folders_.contains(resolved);
  Note("ListDirectory", path, ok);
  if (!ok) return entries;
  const std::string prefix = InsidePrefix(resolved);
  auto child = [&prefix](const std::string& key) -> std::optional<std::string> {
    std::string_view rest = std::string_view(key).substr(prefix.size());
    if (rest.empty() || rest.find('/') != std::string_view::npos) return std::nullopt;
    return std::string(rest);
  };
  // Every path is looked at: listings are rare and the trees of tests small.
  for (const std::string& folder : folders_) {
    if (!folder.starts_with(prefix)) continue;
    if (auto name = child(folder)) entries.push_back({*name, true});
  }
  for (const auto& [file, bytes] : files_) {
    if (!file.starts_with(prefix)) continue;
    if (auto name = child(file)) entries.push_back({*name, false});
  }
  return entries;
}

std::optional<platform::FolderId> MemSystem::FolderIdentity(const std::string& path) {
  std::string resolved = Resolve(path);
  bool ok = folders_.contains(resolved);
  Note("FolderIdentity", path, ok);
  if (!ok) return std::nullopt;
  auto it = folder_ids_.try_emplace(resolved, folder_ids_.size() + 1).first;
  return platform::FolderId{1, it->second};
}

std::optional<std::string> MemSystem::ReadFile(const std::string& path) {
  std::string resolved = Resolve(path);
  auto it = files_.find(resolved);
  bool folder = folders_.contains(resolved);
  Note("ReadFile", path, it != files_.end());
  if (folder) throw Error("Не удалось прочитать файл " + path + ": " + kIsFolder);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

void MemSystem::WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned) {
  Store("WriteFileAtomic", path, bytes);
}

// In memory nothing is half-written: the plain write stores the file as the atomic one does.
void MemSystem::WriteFile(const std::string& path, std::string_view bytes, unsigned) {
  Store("WriteFile", path, bytes);
}

void MemSystem::Store(std::string_view call, const std::string& path, std::string_view bytes) {
  std::string resolved = Resolve(path);
  const char* reason = nullptr;
  if (resolved.empty() || !folders_.contains(ParentOf(resolved))) {
    reason = kNoSuchFile;
  } else if (folders_.contains(resolved)) {
    reason = kIsFolder;
  }
  Note(call, path, reason == nullptr);
  if (reason != nullptr) throw Error("Не удалось записать файл " + path + ": " + reason);
  files_[resolved] = std::string(bytes);
  modified_[resolved] = ++writes_;
}

// --- Working directory, program, environment ------------------------------------------------

Status MemSystem::SetCurrentDirectory(const std::string& path) {
  std::string resolved = Resolve(path);
  if (files_.contains(resolved)) return Status::Error(kNotFolder);
  if (!folders_.contains(resolved)) return Status::Error(kNoSuchFile);
  current_ = InsidePrefix(resolved);
  return Status::OK();
}

std::string MemSystem::ExecutablePath() {
  if (program_dir_.empty()) Unprepared("ExecutablePath()", "no program folder was set");
  return program_dir_ + "rezerv";
}

std::optional<std::string> MemSystem::Environment(const std::string& name) {
  auto it = environment_.find(name);
  if (it == environment_.end()) return std::nullopt;
  return it->second;
}

// --- Disks ----------------------------------------------------------------------------------

std::optional<std::string> MemSystem::DriveOf(const std::string& path) {
  std::string resolved = Resolve(path);
  if (resolved.empty()) return std::nullopt;
  const std::string inside = InsidePrefix(resolved);
  // The longest mount point that holds the path; "/" holds every path.
  const std::string* best = nullptr;
  for (const auto& [mount, free_bytes] : drives_) {
    if (inside.starts_with(mount) && (best == nullptr || mount.size() > best->size())) {
      best = &mount;
    }
  }
  return *best;
}

std::optional<uint64_t> MemSystem::FreeSpace(const std::string& drive) {
  auto it = drives_.find(InsidePrefix(Resolve(drive)));
  if (it == drives_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> MemSystem::MountedDrives() {
  std::vector<std::string> drives;
  for (const auto& [mount, free_bytes] : drives_) drives.push_back(mount);  // "/" sorts first
  return drives;
}

// --- Processes ------------------------------------------------------------------------------

platform::ProcessRun MemSystem::RunProcess(
    const std::string& program, const std::vector<std::string>& args,
    const std::vector<platform::EnvironmentVariable>& environment) {
  ProcessCall call{program, args, environment};
  processes_.push_back(call);
  std::optional<platform::ProcessEnd> end;
  if (process_handler_) {
    end = process_handler_(call);
  } else {
    if (!process_result_) Unprepared("RunProcess(" + program + ")", "no result was set");
    end = *process_result_;
  }
  if (!end) return {std::nullopt, Status::Error(kNoSuchFile)};
  return {end};
}

namespace {

// A child whose end is known at its start, or that runs until it is terminated.
class MemChildProcess final : public platform::ChildProcess {
 public:
  MemChildProcess(platform::ProcessEnd end, bool runs_until_terminated)
      : end_(end), running_(runs_until_terminated) {}

  platform::ProcessEnd Wait() override {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return !running_; });
    return end_;
  }
  void Terminate() override {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    running_ = false;
    end_ = platform::ProcessEnd::Signaled(15);
    ended_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  platform::ProcessEnd end_;
  bool running_;
};

}  // namespace

std::unique_ptr<platform::ChildProcess> MemSystem::StartProcess(
    const std::string& program, const std::vector<std::string>& args,
    const std::vector<platform::EnvironmentVariable>& environment, const std::string& output_file) {
  output_files_.push_back(output_file);
  const platform::ProcessRun run = RunProcess(program, args, environment);
  if (!run.end) return nullptr;
  return std::make_unique<MemChildProcess>(*run.end, runs_until_terminated_);
}

// --- Locks ----------------------------------------------------------------------------------

namespace {

class MemFileLock final : public platform::FileLock {
 public:
  MemFileLock(std::unordered_set<std::string>& locked, std::string path)
      : locked_(locked), path_(std::move(path)) {}
  ~MemFileLock() override { locked_.erase(path_); }

 private:
  std::unordered_set<std::string>& locked_;
  std::string path_;
};

}  // namespace

void MemSystem::SetLockedElsewhere(const std::string& path, bool locked) {
  if (locked) {
    locked_.insert(Resolve(path));
  } else {
    locked_.erase(Resolve(path));
  }
}

bool MemSystem::IsLocked(const std::string& path) const { return locked_.contains(Resolve(path)); }

platform::LockAttempt MemSystem::LockFile(const std::string& path) {
  platform::LockAttempt attempt;
  const std::string resolved = Resolve(path);
  if (!files_.contains(resolved)) {
    if (!folders_.contains(ParentOf(resolved))) {
      attempt.status = Status::Error(kNoSuchFile);
      return attempt;
    }
    files_[resolved];
  }
  if (locked_.contains(resolved)) {
    attempt.busy = true;
    attempt.status = Status::Error(kWouldBlock);
    return attempt;
  }
  locked_.insert(resolved);
  attempt.lock = std::make_unique<MemFileLock>(locked_, resolved);
  return attempt;
}

platform::LockAttempt MemSystem::WaitForLock(const std::string& path) {
  if (locked_.contains(Resolve(path))) {
    ++lock_waits_;
    if (lock_wait_) {
      lock_wait_(path);
    } else {
      SetLockedElsewhere(path, false);
    }
  }
  return LockFile(path);
}

}  // namespace rezerv::testing
