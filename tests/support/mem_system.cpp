/*
 * Plays the operating system for tests: files, folders, drives, locks, owners and modes live in
 * the containers of one object, and processes are only recorded and given a prepared end. Path
 * calls start with At, which pairs the resolved path, used for names, with the key that all
 * lookups go by. A test prepares the tree and the results, runs the code under test, then inspects
 * the journal and the recorded calls. Calls beneath a folder first pass through Resolve, which
 * checks the folder's identity, and then work on the same containers.
 */
#include "support/mem_system.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/error.h"
#include "platform/status.h"
#include "support/mem_path.h"
#include "support/native_path.h"

namespace rezerv::testing {

namespace {

using platform::Status;

// The reason texts of the POSIX errors that the calls report, as the real system gives them.
const std::string kNoSuchFile = platform::SystemErrorText(ENOENT);
const std::string kExists = platform::SystemErrorText(EEXIST);
const char* const kIsFolder = "Is a directory";
const char* const kNotFolder = "Not a directory";
const char* const kNotEmpty = "Directory not empty";
const std::string kBusy = platform::SystemErrorText(EBUSY);
const char* const kWouldBlock = "Resource temporarily unavailable";
const std::string kNotPermitted = platform::SystemErrorText(EPERM);

// Ends the test process when the test itself left something unset. An abort cannot be caught by
// the code under test and taken for a failure of the simulated system, as an exception could.
[[noreturn]] void Unprepared(const std::string& call, const std::string& why) {
  std::fprintf(stderr, "MemSystem: %s called, but %s\n", call.c_str(), why.c_str());
  std::fflush(stderr);
  std::abort();
}

// For "/" both lengths are 1; "/a" has length 2 against a root of 1, so it is not a root.
bool IsRoot(const std::string& resolved) {
  return resolved.size() == mem_path::RootLength(resolved);
}

// The name of the last level of a resolved path.
std::string LastName(const std::string& resolved) {
  // "/a/b" gives "b". A root ends in its separator and gives an empty name.
  return resolved.substr(resolved.rfind(mem_path::kSeparator) + 1);
}

#ifdef _WIN32
constexpr const char* kRoot = "C:\\";
#else
constexpr const char* kRoot = "/";
#endif

}  // namespace

// The root exists from the start, both as a folder and as a drive with 100 GiB free (100 << 30 is
// 107374182400 bytes). Drive keys end in a separator, which a root already has, so none is added
// here.
MemSystem::MemSystem() : current_(kRoot) {
  folders_.emplace(mem_path::KeyOf(kRoot), kRoot);
  drives_[mem_path::KeyOf(kRoot)] = {kRoot, uint64_t{100} << 30};
}

// Works on the text alone and does not ask whether anything exists there. An empty or invalid path
// gives a Place with an empty path, which callers that create entries must reject. The key is
// computed before resolved is moved from.
MemSystem::Place MemSystem::At(const std::string& path) const {
  std::string resolved = mem_path::Resolve(path, current_);
  std::string key = mem_path::KeyOf(resolved);
  return {std::move(resolved), std::move(key)};
}

// A path written with a trailing separator cannot name a file, so "a.txt/" gives an empty Place
// and the lookup finds nothing, even when "a.txt" exists.
MemSystem::Place MemSystem::FileAt(const std::string& path) const {
  if (!path.empty() && mem_path::IsSeparator(path.back())) return {};
  return At(path);
}

MemSystem::Place MemSystem::ParentOf(const Place& place) {
  std::string parent = mem_path::ParentOf(place.path);
  std::string key = mem_path::KeyOf(parent);
  return {std::move(parent), std::move(key)};
}

// Journal lines carry the path as the caller wrote it, not the resolved one: "DeleteFile a.txt =
// yes". Tests that compare lines depend on this exact form.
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
  const Place place = At(path);
  if (place.path.empty()) Unprepared("AddFolder(" + path + ")", "the path is empty");
  if (files_.contains(place.key)) Unprepared("AddFolder(" + path + ")", "a file has that name");
  std::vector<Place> missing;
  // Climbs from the wanted folder to the nearest one that exists. For "/a/b/c" in an empty system
  // it collects c, b and a and stops at "/". A root is its own parent, so a missing root has to
  // end the climb or it would never stop.
  for (Place folder = place; !folders_.contains(folder.key); folder = ParentOf(folder)) {
    if (files_.contains(folder.key)) {
      Unprepared("AddFolder(" + path + ")", folder.path + " is a file");
    }
    if (IsRoot(folder.path)) Unprepared("AddFolder(" + path + ")", "no drive " + folder.path);
    missing.push_back(folder);
  }
  // Outermost first, since MadePath looks up the parent in folders_ and needs it to be there
  // already.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    folders_.emplace(it->key, MadePath(*it));
  }
}

// Joins the parent's recorded spelling with the last name as given. On Windows, with a folder made
// as "C:\Data", the place "C:\data\x.txt" becomes "C:\Data\x.txt". The parent must be in folders_,
// as at() throws otherwise.
std::string MemSystem::MadePath(const Place& place) const {
  return mem_path::InsidePrefix(folders_.at(ParentOf(place).key)) + LastName(place.path);
}

void MemSystem::AddFile(const std::string& path, std::string_view bytes) {
  const Place place = At(path);
  if (place.path.empty() || folders_.contains(place.key)) {
    Unprepared("AddFile(" + path + ")", "the path is empty or a folder");
  }
  // Set-up is more lenient than the simulated calls: missing parents are made here, while Store
  // and MakeFolder report them as errors.
  AddFolder(ParentOf(place).path);
  PutFile(place, bytes);
}

// The common end of every path that stores bytes: it creates the file or replaces its contents.
// Callers must have checked that the parent folder exists and that the key is not a folder's.
void MemSystem::PutFile(const Place& place, std::string_view bytes) {
  File& file = files_[place.key];
  if (file.path.empty()) file.path = MadePath(place);  // a file keeps the name it was made with
  file.bytes = std::string(bytes);
  // A counter stands in for the clock: each write takes the next number, so two writes never share
  // a modification time, however quickly they follow each other.
  file.modified = ++writes_;
}

bool MemSystem::HasFile(const std::string& path) const { return files_.contains(At(path).key); }

bool MemSystem::HasFolder(const std::string& path) const { return folders_.contains(At(path).key); }

std::optional<std::string> MemSystem::Contents(const std::string& path) const {
  auto it = files_.find(At(path).key);
  if (it == files_.end()) return std::nullopt;
  return it->second.bytes;
}

std::vector<std::string> MemSystem::Files() const {
  std::vector<std::string> paths;
  for (const auto& [key, file] : files_) paths.push_back(file.path);
  // Sorted by the recorded spelling, so that the result does not depend on the order of the map,
  // which goes by key.
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<std::string> MemSystem::Folders() const {
  std::vector<std::string> paths;
  for (const auto& [key, path] : folders_) paths.push_back(path);
  std::sort(paths.begin(), paths.end());
  return paths;
}

void MemSystem::SetDrive(const std::string& mount, std::optional<uint64_t> free_bytes) {
  const Place place = At(mount);
  if (place.path.empty()) Unprepared("SetDrive", "the path is empty");
  if (IsRoot(place.path)) {
    folders_.emplace(place.key, place.path);  // a drive of its own (Windows)
  } else {
    AddFolder(mount);
  }
  // The mount is kept with its trailing separator, so that a prefix test in VolumeOf respects
  // whole names: "/mnt/" holds "/mnt/a/" but not "/mntx/".
  const std::string inside = mem_path::InsidePrefix(place.path);
  // For a drive already known, try_emplace leaves the entry and its mount spelling alone and only
  // the free space changes. An empty free_bytes makes FreeSpace answer with nothing.
  drives_.try_emplace(mem_path::KeyOf(inside), Drive{inside, {}}).first->second.free_bytes =
      free_bytes;
}

void MemSystem::SetProcessResult(std::optional<platform::ProcessEnd> end) { process_result_ = end; }

// --- Files and folders ----------------------------------------------------------------------

bool MemSystem::FileExists(const std::string& path) {
  bool ok = files_.contains(FileAt(path).key);
  Note("FileExists", path, ok);
  return ok;
}

bool MemSystem::DirectoryExists(const std::string& path) {
  bool ok = folders_.contains(At(path).key);
  Note("DirectoryExists", path, ok);
  return ok;
}

// Makes one level only and, like mkdir, wants the parent to exist. It writes no journal line; the
// public calls add their own under their own names. A root that does not exist is its own parent
// and so ends in kNoSuchFile.
Status MemSystem::MakeFolder(const std::string& path) {
  const Place place = At(path);
  if (place.path.empty()) return Status::Error(kNoSuchFile);
  if (folders_.contains(place.key) || files_.contains(place.key)) return Status::Error(kExists);
  const Place parent = ParentOf(place);
  if (files_.contains(parent.key)) return Status::Error(kNotFolder);
  if (!folders_.contains(parent.key)) return Status::Error(kNoSuchFile);
  folders_.emplace(place.key, MadePath(place));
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

bool MemSystem::IsEmptyFolder(const Place& folder) const {
  // The separator at the end of the prefix keeps siblings out: for "/a" the prefix is "/a/", which
  // matches "/a/x" but neither "/ab" nor the folder itself.
  const std::string prefix = mem_path::KeyOf(mem_path::InsidePrefix(folder.path));
  return std::none_of(folders_.begin(), folders_.end(),
                      [&](const auto& f) { return f.first.starts_with(prefix); }) &&
         std::none_of(files_.begin(), files_.end(),
                      [&](const auto& file) { return file.first.starts_with(prefix); });
}

Status MemSystem::RemoveDirectory(const std::string& path) {
  const Place place = At(path);
  Status status = Status::OK();
  if (files_.contains(place.key)) {
    status = Status::Error(kNotFolder);
  } else if (!folders_.contains(place.key)) {
    status = Status::Error(kNoSuchFile);
  } else if (IsRoot(place.path)) {
    // Tested before emptiness, so a root is reported as busy whether or not it holds anything.
    status = Status::Error(kBusy);
  } else if (!IsEmptyFolder(place)) {
    status = Status::Error(kNotEmpty);
  } else {
    folders_.erase(place.key);
  }
  Note("RemoveDirectory", path, status.ok());
  return status;
}

// Errors are decided in a fixed order: the source first, then the target's folder, then a target
// that is already taken. A folder in the target's place counts as taken too, and nothing is
// changed on failure.
Status MemSystem::CopyFileNoReplace(const std::string& from, const std::string& to) {
  const Place source = At(from), target = At(to);
  auto it = files_.find(source.key);
  Status status = Status::OK();
  if (it == files_.end()) {
    status = Status::Error(folders_.contains(source.key) ? kIsFolder : kNoSuchFile);
  } else if (target.path.empty() || !folders_.contains(ParentOf(target).key)) {
    status = Status::Error(kNoSuchFile);
  } else if (files_.contains(target.key) || folders_.contains(target.key)) {
    status = Status::Error(kExists);
  } else {
    // A copy keeps the source's modification time.
    files_.emplace(target.key, File{MadePath(target), it->second.bytes, it->second.modified});
  }
  Note("CopyFileNoReplace", from, to, status.ok());
  return status;
}

Status MemSystem::DeleteFile(const std::string& path) {
  const Place place = At(path);
  Status status = Status::OK();
  // The erase is also the test for existence: a count of 0 means that no file has this key, and
  // only then is the reason looked up.
  if (files_.erase(place.key) == 0) {
    status = Status::Error(folders_.contains(place.key) ? kIsFolder : kNoSuchFile);
  }
  Note("DeleteFile", path, status.ok());
  return status;
}

Status MemSystem::RenameFile(const std::string& from, const std::string& to) {
  const Place source = At(from), target = At(to);
  auto it = files_.find(source.key);
  Status status = Status::OK();
  if (it == files_.end()) {
    // A folder cannot be renamed: the rename that never replaces works on files only.
    status = Status::Error(folders_.contains(source.key) ? kNotPermitted : kNoSuchFile);
  } else if (target.path.empty() || !folders_.contains(ParentOf(target).key)) {
    status = Status::Error(kNoSuchFile);
  } else if ((source.key != target.key || source.path == target.path) &&
             (files_.contains(target.key) || folders_.contains(target.key))) {
    // Reached also when from and to resolve to the very same path. Two spellings of one key pass
    // instead: on Windows "C:\a.txt" to "C:\A.txt" has equal keys but different paths, so the
    // rename goes ahead.
    status = Status::Error(kExists);
  } else {
    // The file keeps its time; where names ignore letter case a rename may change it alone.
    File file = std::move(it->second);
    // The old entry must go before the new one is added: when only the letter case changes both
    // have the same key, and emplace would leave the old entry in place and drop the file.
    files_.erase(it);
    file.path = MadePath(target);
    files_.emplace(target.key, std::move(file));
  }
  Note("RenameFile", from, to, status.ok());
  return status;
}

const MemSystem::Drive* MemSystem::VolumeOf(const std::string& path) const {
  const std::string resolved = At(path).path;
  if (resolved.empty()) return nullptr;
  // The separator is added to the path as well, so that a mount point lies on its own volume:
  // "/mnt" becomes "/mnt/" and matches the drive key "/mnt/".
  const std::string inside = mem_path::KeyOf(mem_path::InsidePrefix(resolved));
  // The longest mount point that holds the path.
  const Drive* best = nullptr;
  for (const auto& [key, drive] : drives_) {
    // With drives "/" and "/mnt/", the path "/mnt/a" matches both and the second wins, with length
    // 5 against 1.
    if (inside.starts_with(key) && (best == nullptr || drive.mount.size() > best->mount.size())) {
      best = &drive;
    }
  }
  return best;
}

platform::MoveOutcome MemSystem::MoveFileNoReplace(const std::string& from, const std::string& to) {
  // Between two known volumes a move is a copy followed by a delete, and the journal shows those
  // two calls. The source is deleted only after the copy succeeded. When either volume is unknown,
  // the rename below runs and reports the error.
  if (!OnOneVolume(from, to) && VolumeOf(from) != nullptr && VolumeOf(to) != nullptr) {
    Status copied = CopyFileNoReplace(from, to);
    if (!copied) return {copied};
    return {Status::OK(), DeleteFile(from)};
  }
  const bool keep = keep_journal_;
  // The journal is paused so that the rename inside leaves no line of its own and the move appears
  // as one call. The previous setting is restored, since the test may have switched the journal
  // off.
  keep_journal_ = false;
  Status renamed = RenameFile(from, to);
  keep_journal_ = keep;
  Note("MoveFileNoReplace", from, to, renamed.ok());
  return {renamed};
}

std::optional<uint64_t> MemSystem::FileSize(const std::string& path) {
  auto it = files_.find(FileAt(path).key);
  Note("FileSize", path, it != files_.end());
  if (it == files_.end()) return std::nullopt;
  return it->second.bytes.size();
}

std::optional<platform::FileVersion> MemSystem::FileVersionOf(const std::string& path) {
  auto it = files_.find(FileAt(path).key);
  Note("FileVersionOf", path, it != files_.end());
  if (it == files_.end()) return std::nullopt;
  // The write counter is part of the version, so rewriting a file with other bytes of the same
  // length still gives a different version.
  return platform::FileVersion{it->second.bytes.size(), it->second.modified};
}

std::vector<platform::DirEntry> MemSystem::ListDirectory(const std::string& path) {
  std::vector<platform::DirEntry> entries;
  const Place place = At(path);
  bool ok = folders_.contains(place.key);
  Note("ListDirectory", path, ok);
  if (!ok) return entries;
  const std::string prefix = mem_path::KeyOf(mem_path::InsidePrefix(place.path));
  auto is_child = [&prefix](const std::string& key) {
    // Direct children only. For the prefix "/a/" the key "/a/b" qualifies, while "/a/b/c" has a
    // further separator. The size test keeps a root out of its own listing, because its key equals
    // the prefix.
    return key.size() > prefix.size() && key.starts_with(prefix) &&
           key.find(mem_path::kSeparator, prefix.size()) == std::string::npos;
  };
  // Every path is looked at: listings are rare and the trees of tests small. Names are listed
  // as they were made.
  for (const auto& [key, folder] : folders_) {
    if (is_child(key)) entries.push_back({LastName(folder), true});
  }
  for (const auto& [key, file] : files_) {
    if (is_child(key)) entries.push_back({LastName(file.path), false});
  }
  return entries;
}

std::optional<platform::FolderId> MemSystem::FolderIdentity(const std::string& path) {
  const Place place = At(path);
  bool ok = folders_.contains(place.key);
  Note("FolderIdentity", path, ok);
  if (!ok) return std::nullopt;
  // Numbers are given out on first request: the first folder asked about gets 1, the next 2.
  // Asking again finds the stored number, so the identity of a key stays the same between calls.
  auto it = folder_ids_.try_emplace(place.key, folder_ids_.size() + 1).first;
  return platform::FolderId{1, it->second};
}

// A missing file is an ordinary answer (nullopt), whereas reading a folder throws. Both appear in
// the journal as "no".
std::optional<std::string> MemSystem::ReadFile(const std::string& path) {
  const Place place = At(path);
  auto it = files_.find(place.key);
  bool folder = folders_.contains(place.key);
  Note("ReadFile", path, it != files_.end());
  if (folder) throw Error("Не удалось прочитать файл " + path + ": " + kIsFolder);
  if (it == files_.end()) return std::nullopt;
  return it->second.bytes;
}

// The unnamed last argument is ignored, so a write leaves modes_ as it was.
void MemSystem::WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned) {
  Store("WriteFileAtomic", path, bytes);
}

// In memory nothing is half-written: the plain write stores the file as the atomic one does.
void MemSystem::WriteFile(const std::string& path, std::string_view bytes, unsigned) {
  Store("WriteFile", path, bytes);
}

// Creates or replaces a file for both write calls; call is the name that goes into the journal.
// The parent folder must exist, since no folders are made on the way.
void MemSystem::Store(std::string_view call, const std::string& path, std::string_view bytes) {
  const Place place = At(path);
  const char* reason = nullptr;
  if (place.path.empty() || !folders_.contains(ParentOf(place).key)) {
    reason = kNoSuchFile.c_str();
  } else if (folders_.contains(place.key)) {
    reason = kIsFolder;
  }
  // Noted before the throw, so that a failed write leaves a journal line too.
  Note(call, path, reason == nullptr);
  if (reason != nullptr) throw Error("Не удалось записать файл " + path + ": " + reason);
  PutFile(place, bytes);
}

// --- Working directory, program, environment ------------------------------------------------

Status MemSystem::SetCurrentDirectory(const std::string& path) {
  const Place place = At(path);
  if (files_.contains(place.key)) return Status::Error(kNotFolder);
  if (!folders_.contains(place.key)) return Status::Error(kNoSuchFile);
  // current_ must end in a separator, as mem_path::Resolve expects of it; InsidePrefix adds one
  // except to a root, which has it.
  current_ = mem_path::InsidePrefix(place.path);
  return Status::OK();
}

// Plain concatenation: program_dir_ has to end in a separator already for the result to be a path
// inside it.
std::string MemSystem::ExecutablePath() {
  if (program_dir_.empty()) Unprepared("ExecutablePath()", "no program folder was set");
  return program_dir_ + kProgramFileName;
}

std::optional<std::string> MemSystem::Environment(const std::string& name) {
  auto it = environment_.find(name);
  if (it == environment_.end()) return std::nullopt;
  return it->second;
}

// --- Disks ----------------------------------------------------------------------------------

std::optional<std::string> MemSystem::DriveOf(const std::string& path) {
#ifdef _WIN32
  // The root, whether or not it is a drive and whether or not a volume is mounted in a folder
  // below it, as the Win32 system takes a path's first characters.
  const std::string resolved = At(path).path;
  if (resolved.empty()) return std::nullopt;
  return resolved.substr(0, mem_path::RootLength(resolved));
#else
  // The mount point: "/" holds every path.
  const Drive* volume = VolumeOf(path);
  if (volume == nullptr) return std::nullopt;
  return volume->mount;
#endif
}

std::optional<uint64_t> MemSystem::FreeSpace(const std::string& drive) {
  const std::string resolved = At(drive).path;
  if (resolved.empty()) return std::nullopt;
  // An exact lookup, unlike VolumeOf: the argument must be a mount point, with or without its
  // trailing separator. For a folder somewhere below one the answer is nullopt.
  auto it = drives_.find(mem_path::KeyOf(mem_path::InsidePrefix(resolved)));
  if (it == drives_.end()) return std::nullopt;
  return it->second.free_bytes;
}

std::vector<std::string> MemSystem::MountedDrives() {
  std::vector<std::string> drives;
  for (const auto& [key, drive] : drives_) {
    // Windows lists its lettered drives only: not the shares or the volumes mounted in folders.
    if (mem_path::kSeparator == '\\' && (!IsRoot(drive.mount) || drive.mount[0] == '\\')) {
      continue;
    }
    drives.push_back(drive.mount);  // "/" and "A:\" sort first
  }
  return drives;
}

// --- Processes ------------------------------------------------------------------------------

platform::ProcessRun MemSystem::RunProcess(
    const std::string& program, const std::vector<std::string>& args,
    const std::vector<platform::EnvironmentVariable>& environment) {
  return RunProcessWithInput(program, args, environment, {});
}

platform::ProcessRun MemSystem::RunProcessWithInput(
    const std::string& program, const std::vector<std::string>& args,
    const std::vector<platform::EnvironmentVariable>& environment,
    const std::string& standard_input) {
  // A pending stop request refuses the start before anything is recorded, so processes_ holds only
  // the runs that got past this point.
  if (stop_request_) {
    return {std::nullopt, Status::Error("запуск отменен: получен сигнал " + *stop_request_)};
  }
  ProcessCall call{program, args, environment, standard_input};
  // Recorded before the handler runs, so a handler that inspects the list finds its own call
  // there. The handler gets the local copy, which stays valid even if it starts another process
  // and the list grows.
  processes_.push_back(call);
  std::optional<platform::ProcessEnd> end;
  if (process_handler_) {
    // The handler takes precedence over a fixed result. If it returns nothing, the program counts
    // as one that could not be started, and the run below carries kNoSuchFile.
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
    // For a child whose end is known the predicate holds at once and nothing blocks. Otherwise the
    // wait lasts until another thread calls Terminate; the predicate also covers a Terminate that
    // came before the wait.
    ended_.wait(lock, [this] { return !running_; });
    return end_;
  }
  void Terminate() override {
    std::lock_guard lock(mutex_);
    // A child that has ended keeps its end: a late or second Terminate must not turn a normal exit
    // into a signal.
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
  // Recorded before the start is tried, so a refused or failed start leaves an entry here as well.
  output_files_.push_back(output_file);
  const platform::ProcessRun run = RunProcess(program, args, environment);
  if (!run.end) return nullptr;
  // The run is already over at this point; the child only hands out its end. With
  // runs_until_terminated_ set, Wait blocks and Terminate replaces that end by a signal.
  return std::make_unique<MemChildProcess>(*run.end, runs_until_terminated_);
}

std::unique_ptr<platform::ChildProcess> MemSystem::StartProcessWithInput(
    const std::string& program, const std::vector<std::string>& args,
    const std::vector<platform::EnvironmentVariable>& environment, const std::string& output_file,
    const std::string& standard_input) {
  output_files_.push_back(output_file);
  const platform::ProcessRun run = RunProcessWithInput(program, args, environment, standard_input);
  if (!run.end) return nullptr;
  return std::make_unique<MemChildProcess>(*run.end, runs_until_terminated_);
}

// --- Locks ----------------------------------------------------------------------------------

namespace {

// Holds a lock by its key's presence in the system's set and releases it on destruction. It refers
// to that set instead of owning it, so the MemSystem must outlive every lock it has handed out.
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

// Plays another process that takes or releases the lock. Only the key is marked; the file need not
// exist.
void MemSystem::SetLockedElsewhere(const std::string& path, bool locked) {
  if (locked) {
    locked_.insert(At(path).key);
  } else {
    locked_.erase(At(path).key);
  }
}

bool MemSystem::IsLocked(const std::string& path) const { return locked_.contains(At(path).key); }

// Tries once and never waits. A missing file is created empty first, which needs an existing
// parent folder, and it remains after the lock is released. A second attempt on a locked key is
// busy even within the same test, since the set does not tell holders apart.
platform::LockAttempt MemSystem::LockFile(const std::string& path) {
  platform::LockAttempt attempt;
  const Place place = At(path);
  if (!files_.contains(place.key)) {
    if (place.path.empty() || !folders_.contains(ParentOf(place).key)) {
      attempt.status = Status::Error(kNoSuchFile);
      return attempt;
    }
    PutFile(place, {});
  }
  if (locked_.contains(place.key)) {
    attempt.busy = true;
    attempt.status = Status::Error(kWouldBlock);
    return attempt;
  }
  locked_.insert(place.key);
  attempt.lock = std::make_unique<MemFileLock>(locked_, place.key);
  return attempt;
}

platform::LockAttempt MemSystem::WaitForLock(const std::string& path) {
  // Only a wait that meets a held lock is counted. The test's lock_wait_ then plays what happens
  // meanwhile; without one the holder is taken to have let go. There is no loop: if the lock is
  // still held afterwards, LockFile returns busy.
  if (locked_.contains(At(path).key)) {
    ++lock_waits_;
    if (lock_wait_) {
      lock_wait_(path);
    } else {
      SetLockedElsewhere(path, false);
    }
  }
  return LockFile(path);
}

platform::LockAttempt MemSystem::WaitForLockAtMost(const std::string& path,
                                                   std::chrono::seconds limit) {
  // The limit is recorded on each call, even when the lock is free, and no time passes: a test
  // plays an expired wait with a lock_wait_ that leaves the lock held.
  lock_wait_limits_.push_back(limit);
  if (locked_.contains(At(path).key)) {
    if (lock_wait_) {
      lock_wait_(path);
    } else {
      SetLockedElsewhere(path, false);
    }
  }
  return LockFile(path);
}

// Turns a folder and a relative path into one full path, written to path only on success. An empty
// relative path means the folder itself. The identity check goes through FolderIdentity and so
// leaves a journal line for each call.
Status MemSystem::Resolve(const platform::PathBeneath& place, std::string* path) {
  const std::optional<platform::FolderId> id = FolderIdentity(place.folder);
  // A folder that is gone and one whose identity differs from the caller's give the same error.
  if (!id || *id != place.folder_id) return Status::Error("Stale file handle");
  std::string at = At(place.folder).path;
  size_t start = 0;
  while (!place.relative.empty()) {
    const size_t end = place.relative.find('/', start);
    const std::string name = place.relative.substr(start, end - start);
    // Empty names catch a leading, doubled or trailing "/", and ".." is refused so that the path
    // cannot leave the folder.
    if (name.empty() || name == "." || name == "..") return Status::Error("Invalid argument");
    at = mem_path::InsidePrefix(at) + name;
    if (end == std::string::npos) break;
    // Levels before the last must be folders, but the last is not checked, because callers may
    // want to create it. For "a/b" beneath "/d", "/d/a" must exist and the result is "/d/a/b"
    // either way.
    if (!folders_.contains(At(at).key)) return Status::Error(kNoSuchFile);
    start = end + 1;
  }
  *path = at;
  return Status::OK();
}

std::optional<platform::EntryStatus> MemSystem::StatusBeneath(const platform::PathBeneath& place) {
  std::string path;
  if (!Resolve(place, &path)) return std::nullopt;
  const Place at = At(path);
  platform::EntryStatus status;
  if (auto file = files_.find(at.key); file != files_.end()) {
    status.kind = platform::EntryKind::kFile;
    // A default for files whose mode was never set; an entry in modes_ replaces it below. Folders
    // get 0700 in the same way.
    status.mode = 0600;
    status.size = file->second.bytes.size();
  } else if (folders_.contains(at.key)) {
    status.kind = platform::EntryKind::kFolder;
    status.mode = 0700;
  } else {
    return std::nullopt;
  }
  if (auto mode = modes_.find(at.key); mode != modes_.end()) status.mode = mode->second;
  if (auto owner = owners_.find(at.key); owner != owners_.end()) {
    status.user = owner->second.first;
    status.group = owner->second.second;
  }
  return status;
}

std::vector<platform::DirEntry> MemSystem::ListBeneath(const platform::PathBeneath& place) {
  std::string path;
  if (!Resolve(place, &path)) return {};
  return ListDirectory(path);
}

platform::FolderMade MemSystem::CreateFolderBeneath(const platform::PathBeneath& place,
                                                    unsigned mode) {
  std::string path;
  if (Status resolved = Resolve(place, &path); !resolved) return {resolved, {}};
  // An empty relative path names the folder that Resolve has just found, so it exists already.
  if (place.relative.empty()) return {Status::Error(kExists), {}};
  if (Status made = MakeFolder(path); !made) return {made, {}};
  // Keeps the nine permission bits only: 01755 is stored as 0755. SetModeBeneath has the wider
  // mask 07777 and would keep 01755 whole.
  modes_[At(path).key] = mode & 0777u;
  return {Status::OK(), *FolderIdentity(path)};
}

Status MemSystem::MoveBeneath(const platform::PathBeneath& from, const platform::PathBeneath& to,
                              bool replace) {
  std::string source, target;
  if (Status resolved = Resolve(from, &source); !resolved) return resolved;
  if (Status resolved = Resolve(to, &target); !resolved) return resolved;
  const Place target_place = At(target);
  if (replace && folders_.contains(target_place.key)) return Status::Error(kIsFolder);
  // RenameFile never replaces, so the old target is removed first. This happens only when the
  // source is a file, so that a missing source does not cost the target.
  if (replace && files_.contains(target_place.key) && files_.contains(At(source).key)) {
    files_.erase(target_place.key);
  }
  const std::string source_key = At(source).key;
  Status moved = RenameFile(source, target);
  if (moved) {
    // Modes and owners are kept apart from the files and RenameFile does not touch them, so they
    // are carried to the new key here. An entry that was never set gives an empty node and is
    // skipped.
    if (auto mode = modes_.extract(source_key)) modes_[target_place.key] = mode.mapped();
    if (auto owner = owners_.extract(source_key)) owners_[target_place.key] = owner.mapped();
  }
  return moved;
}

Status MemSystem::SetOwnerBeneath(const platform::PathBeneath& place, uint32_t user,
                                  uint32_t group) {
  std::string path;
  if (Status resolved = Resolve(place, &path); !resolved) return resolved;
  const Place at = At(path);
  // Without this check an owner could be stored for a name that does not exist and would show up
  // on whatever is created there later.
  if (!files_.contains(at.key) && !folders_.contains(at.key)) return Status::Error(kNoSuchFile);
  owners_[at.key] = {user, group};
  return Status::OK();
}

Status MemSystem::SetModeBeneath(const platform::PathBeneath& place, unsigned mode) {
  std::string path;
  if (Status resolved = Resolve(place, &path); !resolved) return resolved;
  const Place at = At(path);
  if (!files_.contains(at.key) && !folders_.contains(at.key)) return Status::Error(kNoSuchFile);
  modes_[at.key] = mode & 07777u;
  return Status::OK();
}

Status MemSystem::RemoveTreeBeneath(const platform::PathBeneath& place) {
  // The folder the call is anchored to cannot be removed itself, only what lies beneath it.
  if (place.relative.empty()) return Status::Error("Invalid argument");
  std::string path;
  if (Status resolved = Resolve(place, &path); !resolved) return resolved;
  const Place at = At(path);
  const std::string inside = mem_path::KeyOf(mem_path::InsidePrefix(at.path));
  // Matches the entry itself and everything inside it: for "/d/a" both "/d/a" and "/d/a/x" go,
  // while "/d/ab" stays.
  auto gone = [&](const auto& entry) {
    return entry.first == at.key || entry.first.starts_with(inside);
  };
  // Modes and owners go along with the entries, so that a new file or folder of the same name
  // starts with the defaults.
  std::erase_if(modes_, gone);
  std::erase_if(owners_, gone);
  // A file has nothing inside it, so removing its one entry is enough. What follows is for
  // folders.
  if (files_.erase(at.key) > 0) return Status::OK();
  if (!folders_.contains(at.key)) return Status::Error(kNoSuchFile);
  std::erase_if(files_, gone);
  std::erase_if(folders_, gone);
  return Status::OK();
}

Status MemSystem::SetCurrentDirectoryBeneath(const platform::PathBeneath& place) {
  std::string path;
  if (Status resolved = Resolve(place, &path); !resolved) return resolved;
  return SetCurrentDirectory(path);
}

std::optional<uint32_t> MemSystem::UserIdOf(const std::string& name) {
  auto it = users_.find(name);
  if (it == users_.end()) return std::nullopt;
  return it->second;
}

std::optional<uint32_t> MemSystem::GroupIdOf(const std::string& name) {
  auto it = groups_.find(name);
  if (it == groups_.end()) return std::nullopt;
  return it->second;
}

}  // namespace rezerv::testing
