#pragma once
// The operating system as the program sees it: files, folders, free space, child processes,
// the clock and the system log. Nothing outside platform/ calls the OS; everything goes through
// this interface, so tests can run on a system in memory or wrap the real one (SystemWrapper).
//
// Paths are UTF-8 texts. Operations that can fail return a Status carrying the system's reason and
// do not throw; the whole-file reads and writes throw rezerv::Error with a message naming the file.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "platform/status.h"

namespace rezerv::platform {

struct DirEntry {
  std::string name;           // without folder; "." and ".." are never listed
  bool is_directory = false;  // a folder, or a symbolic link to one
  bool is_symlink = false;    // a symbolic link (to anything, or dangling)
};

// What tells one folder from every other: two paths name the same folder exactly when their
// identities are equal (device and inode number on POSIX).
struct FolderId {
  uint64_t device = 0;
  uint64_t inode = 0;
  friend bool operator==(const FolderId&, const FolderId&) = default;
};

// One folder's entries and its identity, both taken from the folder as it was opened.
struct FolderListing {
  FolderId id;
  std::vector<DirEntry> entries;  // as ListDirectory gives them
};

// The outcome of System::MoveFileNoReplace. When placed failed, nothing was changed; when it
// succeeded, source_removed tells whether the old name is gone (a rename removes it at once; a
// copy across file systems can stand while the deletion of its source fails).
struct MoveOutcome {
  Status placed = Status::OK();
  Status source_removed = Status::OK();
};

// How a child process ended: with an exit code, or ended by a signal (killed, or over a limit).
struct ProcessEnd {
  static ProcessEnd Exited(int code) { return {false, code}; }
  static ProcessEnd Signaled(int signal) { return {true, signal}; }

  bool signaled = false;
  int code = 0;  // the exit code; the signal's number when signaled
  friend bool operator==(const ProcessEnd&, const ProcessEnd&) = default;
};

// The outcome of System::RunProcess: how the child ended, or why it could not be started.
struct ProcessRun {
  std::optional<ProcessEnd> end;  // std::nullopt when the child was not started
  Status status = Status::OK();   // the system's reason when it was not started
};

// A variable of a child's environment, in place of the inherited one of that name.
struct EnvironmentVariable {
  std::string name;
  std::string value;
  friend bool operator==(const EnvironmentVariable&, const EnvironmentVariable&) = default;
};

// The size and modification time of a file, which tell whether a file was written since.
struct FileVersion {
  uint64_t size = 0;
  int64_t modified_ns = 0;  // nanoseconds since the epoch
  friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// What a folder entry is, a symbolic link taken as itself and not followed.
enum class EntryKind { kFile, kFolder, kLink, kOther };

// The kind, permission bits, owner and size of one folder entry (lstat on POSIX).
struct EntryStatus {
  EntryKind kind = EntryKind::kOther;
  unsigned mode = 0;   // the permission bits with setuid, setgid and sticky (07777)
  uint32_t user = 0;   // the owner's user and group numbers (0 on Windows)
  uint32_t group = 0;  //
  uint64_t size = 0;
  friend bool operator==(const EntryStatus&, const EntryStatus&) = default;
};

// A place below a folder, reached without following a symbolic link. The folder is opened by
// its path (links in that path are followed, as the caller chose it), its last level not
// followed, and must be the folder of folder_id: one renamed away and replaced meanwhile is
// refused ("Stale file handle"). From there each name of relative is opened in turn without
// following a symbolic link: a link anywhere below the folder fails ("Too many levels of
// symbolic links", or "Not a directory") and is never walked through. relative holds names
// separated by '/', none empty, "." or ".."; an empty relative is the folder itself.
struct PathBeneath {
  std::string folder;
  FolderId folder_id;
  std::string relative;
  friend bool operator==(const PathBeneath&, const PathBeneath&) = default;
};

// The outcome of System::CreateFolderBeneath: the new folder's identity when status is ok.
struct FolderMade {
  Status status = Status::OK();
  FolderId id;
};

// A child process started by System::StartProcess, for a caller that must not block while it
// runs: one thread waits for it while another may end it.
class ChildProcess {
 public:
  // A child that still runs when its handle is destroyed is terminated and waited for, so no
  // child outlives its handle unseen.
  virtual ~ChildProcess() = default;
  // Waits for the child to end, without a time limit and without polling, and returns how it
  // ended; every later call returns the same at once. One thread at a time may wait.
  virtual ProcessEnd Wait() = 0;
  // Asks the child to end now (SIGTERM on POSIX, TerminateProcess on Windows). Safe from any
  // thread, also while another thread waits; does nothing once the child has ended.
  virtual void Terminate() = 0;
};

// An exclusive lock on a file, held until the object is destroyed; the system releases it when
// the process dies, however it dies.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// The outcome of System::LockFile.
struct LockAttempt {
  std::unique_ptr<FileLock> lock;  // set when the lock was taken
  bool busy = false;               // another process holds it
  Status status = Status::OK();    // why the file could not be opened or locked, otherwise
};

class System {
 public:
  virtual ~System() = default;

  // --- Files and folders -----------------------------------------------------------------
  virtual bool FileExists(const std::string& path) = 0;  // a regular file (or link to one)
  virtual bool DirectoryExists(
      const std::string& path) = 0;  // a folder; trailing separator allowed
  // Creates one folder level; fails when the parent is missing or the name exists.
  virtual Status CreateDirectory(const std::string& path) = 0;
  // Creates one folder level that only this user may enter (mode 0700 on POSIX).
  virtual Status CreatePrivateDirectory(const std::string& path) = 0;
  // Removes one empty folder.
  virtual Status RemoveDirectory(const std::string& path) = 0;
  // Copies a file; refuses (fails) when the target exists. The copy is written under a
  // temporary name in the target's folder, given the source's modification time, flushed, and
  // renamed into place without replacing, so no half-written file ever stands under the target
  // name. Works on file systems without hard links (FAT, exFAT, network shares).
  virtual Status CopyFileNoReplace(const std::string& from, const std::string& to) = 0;
  virtual Status DeleteFile(const std::string& path) = 0;
  // Renames a file; refuses when the target exists, also on file systems without hard links or
  // an atomic no-replace rename (there the absence of the target is checked first, which the
  // program folder's lock makes safe among runs of the program). Fails when any step fails.
  virtual Status RenameFile(const std::string& from, const std::string& to) = 0;
  // Moves a file to another name, never over an existing file, keeping its modification time.
  // Within one file system it is a rename without replace, as RenameFile (no byte is copied, so
  // it takes the same time for any size); where the system refuses the rename because the two
  // names lie on different file systems, it is CopyFileNoReplace followed by the deletion of the
  // source. Each step's failure is reported in the outcome.
  virtual MoveOutcome MoveFileNoReplace(const std::string& from, const std::string& to) = 0;
  virtual std::optional<uint64_t> FileSize(const std::string& path) = 0;
  // The size and modification time of a regular file (a link followed); std::nullopt when there
  // is none.
  virtual std::optional<FileVersion> FileVersionOf(const std::string& path) = 0;
  // Entries of one folder, in no particular order; empty when it cannot be read. The types come
  // from the folder entries themselves where the file system records them; only entries of
  // unrecorded type and symbolic links (for their target's type) are examined one by one.
  virtual std::vector<DirEntry> ListDirectory(const std::string& path) = 0;
  // The identity of the folder a path names (a symbolic link is followed); std::nullopt when
  // the path is not a folder that can be examined.
  virtual std::optional<FolderId> FolderIdentity(const std::string& path) = 0;
  // The entries of a folder with its identity, both from one opening of the folder (POSIX: the
  // fstat of the open folder, no second lookup by path); std::nullopt when it cannot be opened.
  // This composition of FolderIdentity and ListDirectory is right for any system; a system
  // overrides it where it can do both at once.
  virtual std::optional<FolderListing> ReadFolder(const std::string& path) {
    std::optional<FolderId> id = FolderIdentity(path);
    if (!id) return std::nullopt;
    return FolderListing{*id, ListDirectory(path)};
  }

  // Whole file contents; std::nullopt when the file does not exist. Throws Error when it exists
  // but cannot be read.
  virtual std::optional<std::string> ReadFile(const std::string& path) = 0;
  // Replaces a file atomically: writes a temporary file in the same folder with the given
  // permission bits, flushes it and renames it over the old one. Throws Error on failure, and
  // the old file stays as it was. When path is a symbolic link (or a chain of them), the link
  // stays and its target is replaced in the same way, the temporary file beside the target.
  virtual void WriteFileAtomic(const std::string& path, std::string_view bytes,
                               unsigned mode = 0600) = 0;
  // Writes a file in place: creates it with the given permission bits (as the umask narrows
  // them) or empties an existing one (which keeps its own), writes the bytes and closes it;
  // nothing is flushed and nothing renamed, so the file may stand half-written after a failure
  // or a crash. For a scratch file that a child reads at once and that is deleted after it; a
  // file that must survive is written with WriteFileAtomic. A symbolic link is followed. Throws
  // Error naming the file on failure.
  virtual void WriteFile(const std::string& path, std::string_view bytes, unsigned mode) = 0;

  // From now on, what this process creates is for its user alone (the umask 077 on POSIX):
  // folders 0700 and files 0600, those of the child processes it starts included.
  virtual void MakeNewFilesPrivate() = 0;

  // --- Below a folder, following no link (see PathBeneath) ------------------------------
  // The entry at place itself (a link is not followed); std::nullopt when there is none or a
  // level above it cannot be walked.
  virtual std::optional<EntryStatus> StatusBeneath(const PathBeneath& place) = 0;
  // The entries of the folder at place (the folder must not be a link); empty when it cannot be
  // opened. DirEntry::is_directory is false for a link here: nothing is followed.
  virtual std::vector<DirEntry> ListBeneath(const PathBeneath& place) = 0;
  // Creates the last level of place (mode as the umask narrows it) and returns its identity,
  // taken from the new folder opened without following a link and checked to belong to this
  // process's user, so that a folder another user slipped in under that name is refused.
  // Fails when the name exists, whatever it is.
  virtual FolderMade CreateFolderBeneath(const PathBeneath& place, unsigned mode) = 0;
  // Moves the entry at from (a file, a folder or a link, itself) to to, both on one file
  // system. Without replace it never replaces anything (an atomic no-replace rename; where the
  // file system has none, a check for the name and a plain rename). With replace, a file or a
  // link standing at to is replaced by one atomic rename (a link itself, never its target); a
  // folder there is never replaced ("Is a directory").
  virtual Status MoveBeneath(const PathBeneath& from, const PathBeneath& to, bool replace) = 0;
  // Gives the entry at place (a link itself) to the owner user and group.
  virtual Status SetOwnerBeneath(const PathBeneath& place, uint32_t user, uint32_t group) = 0;
  // Sets the permission bits (07777) of the entry at place; a link has none of its own and is
  // left as it is (its target never touched).
  virtual Status SetModeBeneath(const PathBeneath& place, unsigned mode) = 0;
  // Removes the entry at place and, for a folder, everything in it; links are removed, never
  // followed. An empty relative is refused.
  virtual Status RemoveTreeBeneath(const PathBeneath& place) = 0;
  // Makes the folder at place the working directory (the very folder checked, whatever is
  // renamed afterwards), so that a child started then works in it.
  virtual Status SetCurrentDirectoryBeneath(const PathBeneath& place) = 0;
  // The user and group numbers of names from the user database; std::nullopt when it has none
  // (always on Windows).
  virtual std::optional<uint32_t> UserIdOf(const std::string& name) = 0;
  virtual std::optional<uint32_t> GroupIdOf(const std::string& name) = 0;
  // Whether this process may give files to other users (effective user 0 on POSIX; never on
  // Windows, where the owners of restored files are the system's affair).
  virtual bool MayGiveOwners() = 0;

  // --- Working directory, program, environment -------------------------------------------
  virtual std::string CurrentDirectory() = 0;  // with trailing separator
  virtual Status SetCurrentDirectory(const std::string& path) = 0;
  // Full path of the running executable.
  virtual std::string ExecutablePath() = 0;
  // An environment variable; std::nullopt when it is not set.
  virtual std::optional<std::string> Environment(const std::string& name) = 0;
  // The home folder of the user the process runs as, from the user database (a service started
  // without HOME has one there); std::nullopt when there is none.
  virtual std::optional<std::string> UserHomeDirectory() = 0;

  // --- Disks -------------------------------------------------------------------------------
  // The "drive" of a path: the mount point (with trailing separator) of the file system that
  // holds the path's nearest existing ancestor; std::nullopt when none can be found.
  virtual std::optional<std::string> DriveOf(const std::string& path) = 0;
  // Total free bytes of the file system of that drive (not the share left to this user);
  // std::nullopt when the system cannot tell.
  virtual std::optional<uint64_t> FreeSpace(const std::string& drive) = 0;
  // The drives a folder may be chosen on, each with its trailing separator: on POSIX the mount
  // points of the mounted file systems without the pseudo file systems (proc, sysfs, tmpfs, ...),
  // each listed once, "/" first and the others sorted; on Windows the drive letters.
  virtual std::vector<std::string> MountedDrives() = 0;

  // --- Processes -----------------------------------------------------------------------------
  // Starts program with the argument vector (args excludes the program itself), never through
  // a shell; the child inherits the environment (with the given variables set over it), the
  // working directory and the standard handles. Waits for it without a time limit and without
  // polling. Returns how it ended, or the system's reason why it could not be started. The child
  // starts with the default action for every signal this process ignores. It inherits every
  // lock this system holds at the start (LockFile), and no other file of the program's own: a
  // lock then lasts until this process and every child that inherited it have ended (so a
  // killed program's archiver still keeps out the next run).
  // Children started by RunProcess (and RunProcessWithInput) each lead a process group of their
  // own on POSIX, so that a stop request (CatchStopRequests) ends the child and whatever it
  // started; once a stop request has come, no such child is started any more (the reason names
  // the signal).
  virtual ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<EnvironmentVariable>& environment) = 0;
  // As RunProcess, but the child's standard input is a pipe that holds standard_input and then
  // ends, never the inherited one: a secret given there is not in the command line, which every
  // local user can read on POSIX. The bytes are written before the child starts, so they must
  // fit into the pipe at once (at most kMostStandardInput bytes; a longer text fails the start).
  virtual ProcessRun RunProcessWithInput(const std::string& program,
                                         const std::vector<std::string>& args,
                                         const std::vector<EnvironmentVariable>& environment,
                                         const std::string& standard_input) = 0;
  static constexpr size_t kMostStandardInput = 4096;

  // Starts program as RunProcess does (the environment and the locks likewise) but returns at once:
  // the handle waits for the child or ends it. With an empty output_file the child inherits the
  // standard handles; otherwise its standard output and standard error both go to that file,
  // created or emptied (mode 0600). nullptr when the child could not be started (or the file could
  // not be opened).
  virtual std::unique_ptr<ChildProcess> StartProcess(
      const std::string& program, const std::vector<std::string>& args,
      const std::vector<EnvironmentVariable>& environment, const std::string& output_file) = 0;
  // As StartProcess, but the child's standard input is a pipe that holds standard_input and then
  // ends, as RunProcessWithInput gives it (at most kMostStandardInput bytes; a longer text fails
  // the start): a password for the archiver's bare "-p" goes there, out of the command line.
  virtual std::unique_ptr<ChildProcess> StartProcessWithInput(
      const std::string& program, const std::vector<std::string>& args,
      const std::vector<EnvironmentVariable>& environment, const std::string& output_file,
      const std::string& standard_input) = 0;

  // Takes an exclusive lock on the file (created with mode 0600 when missing) without waiting
  // (flock on POSIX; on Windows the file held open without sharing). While the lock is held, every
  // child that RunProcess or StartProcess starts inherits it (on POSIX the descriptor is
  // close-on-exec and handed to those children alone; on Windows the handle is made inheritable for
  // them alone), so releasing it here ends the lock only when no such child lives any more.
  virtual LockAttempt LockFile(const std::string& path) = 0;
  // Takes the lock as LockFile does, but waits for as long as another process holds it.
  virtual LockAttempt WaitForLock(const std::string& path) = 0;
  // Takes the lock as LockFile does, waiting while another process holds it, but not longer than
  // limit and not past a stop request (StopRequest): then the attempt is busy, without a lock.
  virtual LockAttempt WaitForLockAtMost(const std::string& path, std::chrono::seconds limit) = 0;

  // --- Stop requests -----------------------------------------------------------------------
  // From now on a stop request (SIGTERM or SIGINT on POSIX; Ctrl+C, Ctrl+Break or the closing of
  // the console on Windows) does not end the process at once. The first one ends the child that
  // RunProcess waits for, with its whole process group (SIGTERM, then SIGKILL when it has not
  // ended kStopGrace later; TerminateProcess on Windows), keeps every later RunProcess from
  // starting one, and is kept for StopRequest, so that the program can close its files and end.
  // A second stop request ends the process at once, as the signal would have.
  virtual void CatchStopRequests() = 0;
  // The first stop request since CatchStopRequests, by its signal's name ("SIGTERM", "SIGINT";
  // the console event's on Windows); std::nullopt while none came.
  virtual std::optional<std::string> StopRequest() = 0;
  static constexpr std::chrono::seconds kStopGrace{5};
  // A stop request of the program's own (the window's "Прервать"), made on any thread: acts as
  // the first stop signal does (the child RunProcess waits for is ended with its process group,
  // SIGTERM, then SIGKILL kStopGrace later; no later RunProcess starts one) and is told by
  // StopRequest as kStopByHand. Nothing changes when a stop request came before.
  virtual void StopByHand() = 0;
  // Forgets a stop request made by StopByHand, so that a later run starts children again; one
  // made by a signal or a console event stays.
  virtual void ForgetStopByHand() = 0;
  static constexpr std::string_view kStopByHand = "«Прервать»";

  // --- Clock and system log --------------------------------------------------------------
  virtual DateTime Now() = 0;  // local time
  // Writes one error line to the system log (syslog; the event log on Windows).
  virtual void SystemLogError(const std::string& text) = 0;
  // Writes text as it is to the process's standard error.
  virtual void WriteStandardError(const std::string& text) = 0;
};

// The system this process runs on.
std::unique_ptr<System> CreateSystem();

// Forwards every call to a target; tests derive from it and override what they must. ReadFolder
// is left to its composition of FolderIdentity and ListDirectory, so that a test that overrides
// those two sees the scan through them.
class SystemWrapper : public System {
 public:
  explicit SystemWrapper(System& target) : target_(target) {}

  bool FileExists(const std::string& p) override { return target_.FileExists(p); }
  bool DirectoryExists(const std::string& p) override { return target_.DirectoryExists(p); }
  Status CreateDirectory(const std::string& p) override { return target_.CreateDirectory(p); }
  Status CreatePrivateDirectory(const std::string& p) override {
    return target_.CreatePrivateDirectory(p);
  }
  Status RemoveDirectory(const std::string& p) override { return target_.RemoveDirectory(p); }
  Status CopyFileNoReplace(const std::string& f, const std::string& t) override {
    return target_.CopyFileNoReplace(f, t);
  }
  Status DeleteFile(const std::string& p) override { return target_.DeleteFile(p); }
  Status RenameFile(const std::string& f, const std::string& t) override {
    return target_.RenameFile(f, t);
  }
  MoveOutcome MoveFileNoReplace(const std::string& f, const std::string& t) override {
    return target_.MoveFileNoReplace(f, t);
  }
  std::optional<uint64_t> FileSize(const std::string& p) override { return target_.FileSize(p); }
  std::optional<FileVersion> FileVersionOf(const std::string& p) override {
    return target_.FileVersionOf(p);
  }
  std::vector<DirEntry> ListDirectory(const std::string& p) override {
    return target_.ListDirectory(p);
  }
  std::optional<FolderId> FolderIdentity(const std::string& p) override {
    return target_.FolderIdentity(p);
  }
  std::optional<std::string> ReadFile(const std::string& p) override { return target_.ReadFile(p); }
  std::optional<EntryStatus> StatusBeneath(const PathBeneath& p) override {
    return target_.StatusBeneath(p);
  }
  std::vector<DirEntry> ListBeneath(const PathBeneath& p) override {
    return target_.ListBeneath(p);
  }
  FolderMade CreateFolderBeneath(const PathBeneath& p, unsigned mode) override {
    return target_.CreateFolderBeneath(p, mode);
  }
  Status MoveBeneath(const PathBeneath& f, const PathBeneath& t, bool replace) override {
    return target_.MoveBeneath(f, t, replace);
  }
  Status SetOwnerBeneath(const PathBeneath& p, uint32_t user, uint32_t group) override {
    return target_.SetOwnerBeneath(p, user, group);
  }
  Status SetModeBeneath(const PathBeneath& p, unsigned mode) override {
    return target_.SetModeBeneath(p, mode);
  }
  Status RemoveTreeBeneath(const PathBeneath& p) override { return target_.RemoveTreeBeneath(p); }
  Status SetCurrentDirectoryBeneath(const PathBeneath& p) override {
    return target_.SetCurrentDirectoryBeneath(p);
  }
  std::optional<uint32_t> UserIdOf(const std::string& n) override { return target_.UserIdOf(n); }
  std::optional<uint32_t> GroupIdOf(const std::string& n) override { return target_.GroupIdOf(n); }
  bool MayGiveOwners() override { return target_.MayGiveOwners(); }

  void WriteFileAtomic(const std::string& p, std::string_view b, unsigned mode) override {
    target_.WriteFileAtomic(p, b, mode);
  }
  void WriteFile(const std::string& p, std::string_view b, unsigned mode) override {
    target_.WriteFile(p, b, mode);
  }
  void MakeNewFilesPrivate() override { target_.MakeNewFilesPrivate(); }
  std::string CurrentDirectory() override { return target_.CurrentDirectory(); }
  Status SetCurrentDirectory(const std::string& p) override {
    return target_.SetCurrentDirectory(p);
  }
  std::string ExecutablePath() override { return target_.ExecutablePath(); }
  std::optional<std::string> UserHomeDirectory() override { return target_.UserHomeDirectory(); }
  std::optional<std::string> Environment(const std::string& n) override {
    return target_.Environment(n);
  }
  std::optional<std::string> DriveOf(const std::string& p) override { return target_.DriveOf(p); }
  std::optional<uint64_t> FreeSpace(const std::string& d) override { return target_.FreeSpace(d); }
  std::vector<std::string> MountedDrives() override { return target_.MountedDrives(); }
  ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args,
                        const std::vector<EnvironmentVariable>& environment) override {
    return target_.RunProcess(program, args, environment);
  }
  ProcessRun RunProcessWithInput(const std::string& program, const std::vector<std::string>& args,
                                 const std::vector<EnvironmentVariable>& environment,
                                 const std::string& standard_input) override {
    return target_.RunProcessWithInput(program, args, environment, standard_input);
  }
  std::unique_ptr<ChildProcess> StartProcess(const std::string& program,
                                             const std::vector<std::string>& args,
                                             const std::vector<EnvironmentVariable>& environment,
                                             const std::string& output_file) override {
    return target_.StartProcess(program, args, environment, output_file);
  }
  std::unique_ptr<ChildProcess> StartProcessWithInput(
      const std::string& program, const std::vector<std::string>& args,
      const std::vector<EnvironmentVariable>& environment, const std::string& output_file,
      const std::string& standard_input) override {
    return target_.StartProcessWithInput(program, args, environment, output_file, standard_input);
  }
  DateTime Now() override { return target_.Now(); }
  LockAttempt LockFile(const std::string& p) override { return target_.LockFile(p); }
  LockAttempt WaitForLock(const std::string& p) override { return target_.WaitForLock(p); }
  LockAttempt WaitForLockAtMost(const std::string& p, std::chrono::seconds limit) override {
    return target_.WaitForLockAtMost(p, limit);
  }
  void CatchStopRequests() override { target_.CatchStopRequests(); }
  std::optional<std::string> StopRequest() override { return target_.StopRequest(); }
  void StopByHand() override { target_.StopByHand(); }
  void ForgetStopByHand() override { target_.ForgetStopByHand(); }
  void SystemLogError(const std::string& t) override { target_.SystemLogError(t); }
  void WriteStandardError(const std::string& t) override { target_.WriteStandardError(t); }

 protected:
  System& target() { return target_; }

 private:
  System& target_;
};

}  // namespace rezerv::platform
