#pragma once
// A complete System in memory for tests, benchmarks and fuzz targets: files and folders, drives
// with the free space a test gives them, a clock the test sets, an environment of its own, a
// program folder, child processes recorded with the result the test decides, and the system log
// and standard error kept as texts. Nothing reaches the disk or the process's environment.
//
// Files and folders keep the contracts of System: a folder is created one level at a time under
// an existing parent, a copy or rename refuses an existing target and needs the target's folder,
// a deletion fails on a missing file. Failures carry the reason texts of POSIX as the real system
// gives them (platform::SystemErrorText: "Файл существует (errno 17)").
// Paths are those of the system it is built for (support/mem_path.h): POSIX paths, or on Windows
// paths on drives ("C:\...", "\\server\share\...") with "\" or "/" between names, whose names
// ignore letter case and keep the case they were made with. A relative path counts from
// CurrentDirectory(), repeated separators count as one, "." and ".." are resolved, a trailing
// separator is ignored, except that a path with one names no file to FileExists, FileSize and
// FileVersionOf (as on POSIX and Windows).
//
// A call the test has not prepared (ExecutablePath without a program folder, RunProcess without a
// result) prints the call to standard error and aborts the process: no catch in the code under
// test can swallow it.
//
// Does not depend on GoogleTest, so that the fuzz targets can use it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/system.h"

namespace rezerv::testing {

class MemSystem : public platform::System {
 public:
  // An empty tree with the root folder, current directory "/", one drive "/" with 100 GiB free
  // (on Windows "C:\" for all three), an empty environment and the clock at Monday 4 March 2024,
  // 10:00:00.
  MemSystem();

  // --- Set-up and inspection (not journalled) -------------------------------------------------
  // Creates a file with its missing folders; replaces an existing file's bytes.
  void AddFile(const std::string& path, std::string_view bytes = {});
  // Creates a folder with its missing parents.
  void AddFolder(const std::string& path);
  bool HasFile(const std::string& path) const;
  bool HasFolder(const std::string& path) const;
  // A file's bytes; std::nullopt when there is no such file.
  std::optional<std::string> Contents(const std::string& path) const;
  // Every file and every folder, as resolved paths ("/a/b", "C:\a\b"), sorted.
  std::vector<std::string> Files() const;
  std::vector<std::string> Folders() const;
  // Whether two paths lie on one volume (SetDrive), where a move is a rename. On Windows a
  // volume mounted in a folder is one of its own, though DriveOf names the root's drive there.
  bool OnOneVolume(const std::string& a, const std::string& b) const {
    return VolumeOf(a) == VolumeOf(b);
  }

  void SetNow(const platform::DateTime& now) { now_ = now; }
  // Makes paths below mount (created as a folder) live on their own drive with this free space;
  // std::nullopt makes the space unknown. SetDrive("/", ...) sets the root drive's space. On
  // Windows mount is a drive ("D:\", "\\server\share\") or a folder where a volume is mounted,
  // whose paths DriveOf gives the drive of their root, as the Win32 system does.
  void SetDrive(const std::string& mount, std::optional<uint64_t> free_bytes);
  // The home folder the user database names; none until set.
  void SetUserHome(std::optional<std::string> home) { user_home_ = std::move(home); }
  void SetVariable(const std::string& name, const std::string& value) {
    environment_[name] = value;
  }
  // The folder (with trailing separator) of the executable that ExecutablePath() names,
  // "<dir>rezerv" ("<dir>rezerv.exe" on Windows).
  void SetProgramDir(const std::string& dir) { program_dir_ = dir; }

  // Child processes: each call is recorded; the handler, when set, decides the result (and may
  // change the files, as the child would); otherwise the fixed result does. A child that is
  // not started (std::nullopt) fails with "Нет такого файла или каталога (errno 2)".
  struct ProcessCall {
    std::string program;
    std::vector<std::string> args;
    std::vector<platform::EnvironmentVariable> environment;
    std::string standard_input;  // what RunProcessWithInput gave; empty for RunProcess
    friend bool operator==(const ProcessCall&, const ProcessCall&) = default;
  };
  using ProcessHandler = std::function<std::optional<platform::ProcessEnd>(const ProcessCall&)>;
  void SetProcessResult(std::optional<platform::ProcessEnd> end);
  void SetProcessHandler(ProcessHandler handler) { process_handler_ = std::move(handler); }
  // StartProcess decides the result at the start (the handler runs on the starting thread);
  // the handle's Wait reports it. While set, a started child runs until it is terminated
  // instead: its Wait blocks until Terminate and reports the signal SIGTERM (15).
  void SetProcessRunsUntilTerminated(bool runs) { runs_until_terminated_ = runs; }
  // The output file of every StartProcess call, in order (empty: none); the handler writes
  // what the child would print into it.
  const std::vector<std::string>& output_files() const { return output_files_; }
  const std::vector<ProcessCall>& processes() const { return processes_; }

  // Makes LockFile find path locked by another process, or free again.
  void SetLockedElsewhere(const std::string& path, bool locked);
  bool IsLocked(const std::string& path) const;
  // WaitForLock on a file locked elsewhere first calls this, as the other process would end
  // (unset: it frees the file), and then takes the lock when it is free.
  void SetLockWait(std::function<void(const std::string& path)> wait) {
    lock_wait_ = std::move(wait);
  }
  // How often WaitForLock found the file locked elsewhere and waited.
  int lock_waits() const { return lock_waits_; }
  // The time limit of every WaitForLockAtMost call, in order. Such a wait on a file locked
  // elsewhere calls the SetLockWait function (unset: it frees the file), and is busy when the file
  // is still locked then.
  const std::vector<std::chrono::seconds>& lock_wait_limits() const { return lock_wait_limits_; }

  // A stop request, as a signal would make it once CatchStopRequests was called (a handler of a
  // child process may call it, as the signal would come while the child runs). From then on
  // RunProcess starts no child.
  void RequestStop(const std::string& signal) { stop_request_ = signal; }
  bool stop_requests_caught() const { return stop_requests_caught_; }

  const std::vector<std::string>& system_log() const { return system_log_; }
  const std::string& standard_error() const { return standard_error_; }
  // Whether MakeNewFilesPrivate has been called.
  bool new_files_private() const { return new_files_private_; }

  // From now on, every file and folder call is written to the journal with its arguments as
  // given and its outcome, e.g. "CopyFileNoReplace /a -> /b = no".
  void KeepJournal() { keep_journal_ = true; }
  const std::vector<std::string>& journal() const { return journal_; }

  // --- System ---------------------------------------------------------------------------------
  bool FileExists(const std::string& path) override;
  bool DirectoryExists(const std::string& path) override;
  platform::Status CreateDirectory(const std::string& path) override;
  platform::Status CreatePrivateDirectory(const std::string& path) override;
  platform::Status RemoveDirectory(const std::string& path) override;
  platform::Status CopyFileNoReplace(const std::string& from, const std::string& to) override;
  platform::Status DeleteFile(const std::string& path) override;
  platform::Status RenameFile(const std::string& from, const std::string& to) override;
  // Within one volume (SetDrive) a rename, journalled as "MoveFileNoReplace <from> -> <to>";
  // between drives CopyFileNoReplace and DeleteFile, each journalled as such.
  platform::MoveOutcome MoveFileNoReplace(const std::string& from, const std::string& to) override;
  std::optional<uint64_t> FileSize(const std::string& path) override;
  // Every write makes a file later than every earlier write; a copy or rename keeps the time.
  std::optional<platform::FileVersion> FileVersionOf(const std::string& path) override;
  std::vector<platform::DirEntry> ListDirectory(const std::string& path) override;
  // A folder's identity: one number per folder path, the same at every call; no links here.
  std::optional<platform::FolderId> FolderIdentity(const std::string& path) override;
  // Below a folder: no links here, so the walk checks the folder's identity and that every
  // level is a folder; entries have the modes SetModeBeneath gave them (else 0600 for a file,
  // 0700 for a folder) and the owners SetOwnerBeneath gave them (else 0:0).
  std::optional<platform::EntryStatus> StatusBeneath(const platform::PathBeneath& place) override;
  std::vector<platform::DirEntry> ListBeneath(const platform::PathBeneath& place) override;
  platform::FolderMade CreateFolderBeneath(const platform::PathBeneath& place,
                                           unsigned mode) override;
  // Moves files only (a folder is refused, as RenameFile refuses one).
  platform::Status MoveBeneath(const platform::PathBeneath& from, const platform::PathBeneath& to,
                               bool replace) override;
  platform::Status SetOwnerBeneath(const platform::PathBeneath& place, uint32_t user,
                                   uint32_t group) override;
  platform::Status SetModeBeneath(const platform::PathBeneath& place, unsigned mode) override;
  platform::Status RemoveTreeBeneath(const platform::PathBeneath& place) override;
  platform::Status SetCurrentDirectoryBeneath(const platform::PathBeneath& place) override;
  // The user database holds the names SetUser and SetGroup gave it; MayGiveOwners is what
  // SetMayGiveOwners said (false until then).
  std::optional<uint32_t> UserIdOf(const std::string& name) override;
  std::optional<uint32_t> GroupIdOf(const std::string& name) override;
  bool MayGiveOwners() override { return may_give_owners_; }
  void SetUser(const std::string& name, uint32_t id) { users_[name] = id; }
  void SetGroup(const std::string& name, uint32_t id) { groups_[name] = id; }
  void SetMayGiveOwners(bool may) { may_give_owners_ = may; }
  std::optional<std::string> ReadFile(const std::string& path) override;
  void WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode) override;
  void WriteFile(const std::string& path, std::string_view bytes, unsigned mode) override;
  std::string CurrentDirectory() override { return current_; }
  platform::Status SetCurrentDirectory(const std::string& path) override;
  std::string ExecutablePath() override;
  std::optional<std::string> Environment(const std::string& name) override;
  std::optional<std::string> UserHomeDirectory() override { return user_home_; }
  std::optional<std::string> DriveOf(const std::string& path) override;
  std::optional<uint64_t> FreeSpace(const std::string& drive) override;
  std::vector<std::string> MountedDrives() override;
  platform::ProcessRun RunProcess(
      const std::string& program, const std::vector<std::string>& args,
      const std::vector<platform::EnvironmentVariable>& environment) override;
  platform::ProcessRun RunProcessWithInput(
      const std::string& program, const std::vector<std::string>& args,
      const std::vector<platform::EnvironmentVariable>& environment,
      const std::string& standard_input) override;
  std::unique_ptr<platform::ChildProcess> StartProcess(
      const std::string& program, const std::vector<std::string>& args,
      const std::vector<platform::EnvironmentVariable>& environment,
      const std::string& output_file) override;
  // As StartProcess; the call's standard_input is recorded as RunProcessWithInput records it.
  std::unique_ptr<platform::ChildProcess> StartProcessWithInput(
      const std::string& program, const std::vector<std::string>& args,
      const std::vector<platform::EnvironmentVariable>& environment, const std::string& output_file,
      const std::string& standard_input) override;
  platform::LockAttempt LockFile(const std::string& path) override;
  platform::LockAttempt WaitForLock(const std::string& path) override;
  platform::LockAttempt WaitForLockAtMost(const std::string& path,
                                          std::chrono::seconds limit) override;
  void CatchStopRequests() override { stop_requests_caught_ = true; }
  std::optional<std::string> StopRequest() override { return stop_request_; }
  void StopByHand() override {
    if (!stop_request_) stop_request_ = std::string(kStopByHand);
  }
  void ForgetStopByHand() override {
    if (stop_request_ == kStopByHand) stop_request_.reset();
  }
  platform::DateTime Now() override { return now_; }
  void SystemLogError(const std::string& text) override { system_log_.push_back(text); }
  void WriteStandardError(const std::string& text) override { standard_error_ += text; }
  void MakeNewFilesPrivate() override { new_files_private_ = true; }

 private:
  // A path in its resolved form (support/mem_path.h) and its key, under which the maps hold it;
  // both empty for an empty path.
  struct Place {
    std::string path;
    std::string key;
  };
  struct File {
    std::string path;  // as it was made
    std::string bytes;
    int64_t modified = 0;  // the count of writes at the last one
  };
  struct Drive {
    std::string mount;  // with its separator
    std::optional<uint64_t> free_bytes;
  };
  Place At(const std::string& path) const;
  // As At, but empty (no file) for a path with a trailing separator, which names a folder only,
  // as stat() takes it.
  Place FileAt(const std::string& path) const;
  static Place ParentOf(const Place& place);
  // The volume (the longest mount point of SetDrive) that holds a path; none for an empty path.
  const Drive* VolumeOf(const std::string& path) const;
  // The path of a new file or folder: its folder's path as it was made, and its own name.
  std::string MadePath(const Place& place) const;
  // Puts a whole file in place, made with its name when new, as a later write than every earlier
  // one.
  void PutFile(const Place& place, std::string_view bytes);
  // The whole-file write of WriteFileAtomic and WriteFile, journalled as call.
  void Store(std::string_view call, const std::string& path, std::string_view bytes);
  platform::Status MakeFolder(const std::string& path);
  bool IsEmptyFolder(const Place& folder) const;
  // Writes "<call> <path> = yes" (or "= no"; "<call> <from> -> <to> = ..." for two paths) to
  // the journal when it is kept.
  void Note(std::string_view call, const std::string& path, bool ok);
  void Note(std::string_view call, const std::string& from, const std::string& to, bool ok);

  // The path that place names, or the reason it names none.
  platform::Status Resolve(const platform::PathBeneath& place, std::string* path);

  std::map<std::string, uint32_t> users_, groups_;
  bool may_give_owners_ = false;
  std::unordered_map<std::string, unsigned> modes_;                        // by key
  std::unordered_map<std::string, std::pair<uint32_t, uint32_t>> owners_;  // by key
  bool new_files_private_ = false;
  std::unordered_map<std::string, std::string> folders_;  // key -> path
  std::unordered_map<std::string, File> files_;           // key -> file
  int64_t writes_ = 0;
  std::unordered_map<std::string, uint64_t> folder_ids_;  // by key
  std::map<std::string, Drive> drives_;                   // by the key of the mount point
  std::map<std::string, std::string> environment_;
  std::string current_;
  std::string program_dir_;
  std::optional<std::string> user_home_;
  platform::DateTime now_{2024, 3, 4, 10, 0, 0};
  std::optional<std::optional<platform::ProcessEnd>> process_result_;
  ProcessHandler process_handler_;
  std::vector<ProcessCall> processes_;
  bool runs_until_terminated_ = false;
  std::vector<std::string> output_files_;
  std::unordered_set<std::string> locked_;  // keys
  std::function<void(const std::string&)> lock_wait_;
  std::vector<std::chrono::seconds> lock_wait_limits_;
  std::optional<std::string> stop_request_;
  bool stop_requests_caught_ = false;
  int lock_waits_ = 0;
  std::vector<std::string> system_log_;
  std::string standard_error_;
  bool keep_journal_ = false;
  std::vector<std::string> journal_;
};

}  // namespace rezerv::testing
