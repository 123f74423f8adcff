// The POSIX system. Every call of the operating system that the program makes is in this file,
// but for the walks below a folder that follow no link (posix_beneath.cpp).

#include <dirent.h>
#include <fcntl.h>
#include <mntent.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <utility>

#include "platform/error.h"
#include "platform/paths.h"
#include "platform/posix_beneath.h"
#include "platform/system.h"

extern char** environ;

namespace rezerv::platform {

namespace {

std::string WithoutTrailingSeparators(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string ErrnoText() { return SystemErrorText(errno); }

// Failure with the text of an errno value.
Status ReasonOf(int error) { return Status::Error(SystemErrorText(error)); }

// Success when ok, otherwise failure with the text of the current errno.
Status ErrnoStatus(bool ok) { return ok ? Status::OK() : ReasonOf(errno); }

// What the stop signals' handlers share with the thread that waits for a child: lock-free
// atomics, the only state a signal handler may touch. One set per process, as the handlers are.
std::atomic<int> g_stop_signal{0};     // the first stop signal; 0 while none came
constexpr int kStopByHandSignal = -1;  // g_stop_signal of a stop asked for by the program itself
std::atomic<pid_t> g_child_group{0};   // the group of the child RunProcess waits for; 0: none
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

// Ends the group of the running child: SIGTERM now, SIGKILL after the grace (the SIGALRM
// handler), for an archiver that waits on a read which its SIGTERM handler cannot cut short.
// Async-signal-safe.
void EndChildGroup() {
  const pid_t group = g_child_group.load();
  if (group <= 0) return;
  ::kill(-group, SIGTERM);
  ::alarm(static_cast<unsigned>(System::kStopGrace.count()));
}

void OnGraceOver(int) {
  const int saved = errno;
  const pid_t group = g_child_group.load();
  if (group > 0) ::kill(-group, SIGKILL);
  errno = saved;
}

// The first stop signal is kept and ends the child; a second one ends the child and the process
// at once, by the signal's own default action.
void OnStopSignal(int signal) {
  const int saved = errno;
  int none = 0;
  if (g_stop_signal.compare_exchange_strong(none, signal)) {
    EndChildGroup();
  } else {
    const pid_t group = g_child_group.load();
    if (group > 0) ::kill(-group, SIGKILL);
    ::signal(signal, SIG_DFL);
    ::raise(signal);  // delivered as the handler returns
  }
  errno = saved;
}

void CatchSignal(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  ::sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

// One folder level with the given permission bits.
Status MakeDirectory(const std::string& path, mode_t mode) {
  if (path.empty()) return ReasonOf(ENOENT);
  return ErrnoStatus(::mkdir(WithoutTrailingSeparators(path).c_str(), mode) == 0);
}

// Closes a descriptor at scope exit.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Full path of the running executable; empty when it cannot be read.
std::string ProcessExecutablePath() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(n));
}

// A unique temporary name beside target, marked with this program folder (the executable's).
// The generator is seeded again in a forked child, which would otherwise draw the parent's names,
// the very ones a killed child of the same parent may have left behind.
std::string UniqueNameBeside(const std::string& target) {
  static std::mt19937_64 random;
  static pid_t seeded_for = 0;
  static const std::string mark = ProgramFolderMark(FolderOf(ProcessExecutablePath()));
  if (seeded_for != ::getpid()) {
    random.seed(std::random_device{}());
    seeded_for = ::getpid();
  }
  return TemporaryNameBeside(target, mark, random());
}

// Opens a new temporary file beside target; -1 on failure. Sets name.
int CreateTemporaryBeside(const std::string& target, unsigned mode, std::string& name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = UniqueNameBeside(target);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void SyncFolderOf(const std::string& path) {
  std::string folder = FolderOf(path);
  if (folder.empty()) folder = ".";
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// File systems without storage of their own: nothing to back up to or from.
bool IsPseudoFileSystem(std::string_view type, std::string_view mount_point) {
  static constexpr std::string_view kPseudoTypes[] = {
      "autofs",     "binfmt_misc", "bpf",      "cgroup",   "cgroup2", "configfs",
      "debugfs",    "devpts",      "devtmpfs", "efivarfs", "fusectl", "hugetlbfs",
      "mqueue",     "nsfs",        "proc",     "pstore",   "ramfs",   "rpc_pipefs",
      "securityfs", "sysfs",       "tmpfs",    "tracefs"};
  for (std::string_view pseudo : kPseudoTypes) {
    if (type == pseudo) return true;
  }
  for (std::string_view system_tree : {"/proc", "/sys", "/dev", "/run"}) {
    if (mount_point == system_tree ||
        (mount_point.starts_with(system_tree) && mount_point[system_tree.size()] == '/')) {
      return true;
    }
  }
  return false;
}

// The descriptors of the locks a system holds, which its child processes inherit.
using HeldLocks = std::shared_ptr<std::set<int>>;

// A lock held through an open descriptor (close-on-exec, handed to each child explicitly);
// closing it releases the lock once no child holds the inherited copy any more.
class PosixFileLock final : public FileLock {
 public:
  PosixFileLock(int fd, HeldLocks held) : fd_(fd), held_(std::move(held)) { held_->insert(fd_); }
  ~PosixFileLock() override {
    held_->erase(fd_);
    ::close(fd_);
  }
  PosixFileLock(const PosixFileLock&) = delete;
  PosixFileLock& operator=(const PosixFileLock&) = delete;

 private:
  int fd_;
  HeldLocks held_;
};

// A child started with posix_spawn. The waiting thread first waits without reaping (waitid with
// WNOWAIT), then reaps under the mutex; Terminate signals under the same mutex only while the
// child is unreaped, so its process id can never belong to another process by then.
class PosixChildProcess final : public ChildProcess {
 public:
  explicit PosixChildProcess(pid_t pid) : pid_(pid) {}
  ~PosixChildProcess() override {
    Terminate();
    Wait();
  }
  PosixChildProcess(const PosixChildProcess&) = delete;
  PosixChildProcess& operator=(const PosixChildProcess&) = delete;

  ProcessEnd Wait() override {
    {
      std::lock_guard lock(mutex_);
      if (end_) return *end_;
    }
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
    std::lock_guard lock(mutex_);
    if (!end_) {
      int status = 0;
      pid_t reaped;
      while ((reaped = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
      }
      if (reaped != pid_) {
        end_ = ProcessEnd::Signaled(0);  // reaped elsewhere: how it ended is unknown
      } else if (WIFSIGNALED(status)) {
        end_ = ProcessEnd::Signaled(WTERMSIG(status));
      } else {
        end_ = ProcessEnd::Exited(WEXITSTATUS(status));
      }
    }
    return *end_;
  }

  void Terminate() override {
    std::lock_guard lock(mutex_);
    if (!end_) ::kill(pid_, SIGTERM);
  }

 private:
  const pid_t pid_;
  std::mutex mutex_;
  std::optional<ProcessEnd> end_;
};

// The file that path names when its last component is a symbolic link, followed through a chain
// of links (a relative target is taken from the folder of its link); path itself otherwise. The
// target need not exist. Throws Error for a chain that does not end.
std::string FollowFinalLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return current;
    const std::string target(buffer, static_cast<size_t>(n));
    current = target.starts_with('/') ? target : FolderOf(current) + target;
  }
  errno = ELOOP;
  throw Error("Не удалось записать файл " + path + ": " + ErrnoText());
}

// Renames from to to, never replacing an existing file; 0 or the errno of the failure.
// renameat2 with RENAME_NOREPLACE does it in one step where the file system has it. Where it does
// not (FAT, exFAT and many network shares, which also refuse hard links), the target is checked to
// be absent and a plain rename follows: the lock of the program folder keeps every other run of
// the program out of that gap.
int RenameNoReplaceError(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

Status RenameNoReplace(const std::string& from, const std::string& to) {
  const int error = RenameNoReplaceError(from, to);
  return error == 0 ? Status::OK() : ReasonOf(error);
}

// Gives path the modification time of original again where the file system changed it (some FAT
// drivers stamp a rename); the file is good even where that cannot be set.
void KeepModificationTime(const std::string& path, const struct stat& original) {
  struct stat placed;
  if (::stat(path.c_str(), &placed) == 0 && placed.st_mtim.tv_sec != original.st_mtim.tv_sec) {
    const struct timespec times[2] = {original.st_atim, original.st_mtim};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
}

// The entries of an open folder, their types from the entries where the file system records
// them; closes the folder.
std::vector<DirEntry> ReadEntries(DIR* dir) {
  std::vector<DirEntry> entries;
  const int fd = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    DirEntry listed{std::string(name)};
    unsigned char type = entry->d_type;
    struct stat st;
    if (type == DT_UNKNOWN && ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    }
    if (type == DT_DIR) {
      listed.is_directory = true;
    } else if (type == DT_LNK) {
      listed.is_symlink = true;
      listed.is_directory = ::fstatat(fd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    entries.push_back(std::move(listed));
  }
  ::closedir(dir);
  return entries;
}

class PosixSystem final : public System {
 public:
  bool FileExists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  bool DirectoryExists(const std::string& path) override {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  Status CreateDirectory(const std::string& path) override { return MakeDirectory(path, 0777); }

  Status CreatePrivateDirectory(const std::string& path) override {
    return MakeDirectory(path, 0700);
  }

  Status RemoveDirectory(const std::string& path) override {
    return ErrnoStatus(::rmdir(WithoutTrailingSeparators(path).c_str()) == 0);
  }

  Status CopyFileNoReplace(const std::string& from, const std::string& to) override {
    Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0) return ErrnoStatus(false);
    if (!S_ISREG(st.st_mode)) return ReasonOf(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (::access(to.c_str(), F_OK) == 0) return ReasonOf(EEXIST);
    std::string temporary;
    Fd out(CreateTemporaryBeside(to, st.st_mode & 0777, temporary));
    if (out.get() < 0) return ErrnoStatus(false);
    int error = 0;
    char buffer[1 << 16];
    for (;;) {
      ssize_t n = ::read(in.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = errno;
      if (n <= 0) break;
      if (!WriteAll(out.get(), std::string_view(buffer, static_cast<size_t>(n)))) {
        error = errno;
        break;
      }
    }
    if (error == 0 && ::fsync(out.get()) != 0) error = errno;
    if (::close(out.release()) != 0 && error == 0) error = errno;
    // The copy keeps the time the archive was made, as a copy on Windows does. Set by name once
    // the file is closed (some file systems stamp the last write on close), and again once it
    // has its final name (some FAT drivers stamp a rename too); the copy is good even where that
    // last stamp cannot be set.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (error == 0 && ::utimensat(AT_FDCWD, temporary.c_str(), times, 0) != 0) error = errno;
    // The copy appears under its final name whole or not at all, and never over another file.
    if (error == 0) {
      if (Status renamed = RenameNoReplace(temporary, to); !renamed) {
        ::unlink(temporary.c_str());
        return renamed;
      }
      KeepModificationTime(to, st);
      SyncFolderOf(to);
      return Status::OK();
    }
    ::unlink(temporary.c_str());
    return ReasonOf(error);
  }

  // One call where the deletion works. Linux's unlink refuses a folder with EISDIR; where a
  // system says EPERM instead (as POSIX allows), a look at the entry tells the two apart.
  Status DeleteFile(const std::string& path) override {
    if (::unlink(path.c_str()) == 0) return Status::OK();
    const int error = errno;
    struct stat st;
    if (error == EPERM && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      return ReasonOf(EISDIR);
    }
    return ReasonOf(error);
  }

  Status RenameFile(const std::string& from, const std::string& to) override {
    return RenameNoReplace(from, to);
  }

  MoveOutcome MoveFileNoReplace(const std::string& from, const std::string& to) override {
    struct stat st;
    if (::stat(from.c_str(), &st) != 0) return {ErrnoStatus(false)};
    if (!S_ISREG(st.st_mode)) return {ReasonOf(S_ISDIR(st.st_mode) ? EISDIR : EINVAL)};
    const int error = RenameNoReplaceError(from, to);
    if (error == 0) {
      KeepModificationTime(to, st);
      SyncFolderOf(to);
      return {};
    }
    if (error != EXDEV) return {ReasonOf(error)};
    // Another file system: the copy stands whole under its name before the source goes.
    if (Status copied = CopyFileNoReplace(from, to); !copied) return {copied};
    return {Status::OK(), ErrnoStatus(::unlink(from.c_str()) == 0)};
  }

  std::optional<uint64_t> FileSize(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
  }

  std::optional<FileVersion> FileVersionOf(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileVersion{
        static_cast<uint64_t>(st.st_size),
        static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
  }

  std::vector<DirEntry> ListDirectory(const std::string& path) override {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return {};
    return ReadEntries(dir);
  }

  std::optional<FolderListing> ReadFolder(const std::string& path) override {
    if (path.empty()) return std::nullopt;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return std::nullopt;
    struct stat st;
    if (::fstat(::dirfd(dir), &st) != 0) {
      ::closedir(dir);
      return std::nullopt;
    }
    return FolderListing{{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)},
                         ReadEntries(dir)};
  }

  std::optional<FolderId> FolderIdentity(const std::string& path) override {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return FolderId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  }

  std::optional<EntryStatus> StatusBeneath(const PathBeneath& place) override {
    return posix::StatusBeneath(place);
  }
  std::vector<DirEntry> ListBeneath(const PathBeneath& place) override {
    return posix::ListBeneath(place);
  }
  FolderMade CreateFolderBeneath(const PathBeneath& place, unsigned mode) override {
    return posix::CreateFolderBeneath(place, mode);
  }
  Status MoveBeneath(const PathBeneath& from, const PathBeneath& to, bool replace) override {
    return posix::MoveBeneath(from, to, replace);
  }
  Status SetOwnerBeneath(const PathBeneath& place, uint32_t user, uint32_t group) override {
    return posix::SetOwnerBeneath(place, user, group);
  }
  Status SetModeBeneath(const PathBeneath& place, unsigned mode) override {
    return posix::SetModeBeneath(place, mode);
  }
  Status RemoveTreeBeneath(const PathBeneath& place) override {
    return posix::RemoveTreeBeneath(place);
  }
  Status SetCurrentDirectoryBeneath(const PathBeneath& place) override {
    return posix::SetCurrentDirectoryBeneath(place);
  }
  std::optional<uint32_t> UserIdOf(const std::string& name) override {
    return posix::UserIdOf(name);
  }
  std::optional<uint32_t> GroupIdOf(const std::string& name) override {
    return posix::GroupIdOf(name);
  }
  bool MayGiveOwners() override { return posix::MayGiveOwners(); }

  std::optional<std::string> ReadFile(const std::string& path) override {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
      if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
      throw Error("Не удалось прочитать файл " + path + ": " + ErrnoText());
    }
    std::string bytes;
    struct stat st;
    if (::fstat(fd.get(), &st) == 0 && st.st_size > 0)
      bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
      ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw Error("Не удалось прочитать файл " + path + ": " + ErrnoText());
      if (n == 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
  }

  void WriteFileAtomic(const std::string& link_or_path, std::string_view bytes,
                       unsigned mode) override {
    // A symbolic link stays a link: its target is replaced, from beside the target.
    const std::string path = FollowFinalLinks(link_or_path);
    std::string temporary;
    Fd fd(CreateTemporaryBeside(path, mode, temporary));
    if (fd.get() < 0) throw Error("Не удалось записать файл " + path + ": " + ErrnoText());
    // The mode asked for, not narrowed by the umask.
    bool ok = ::fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    int saved = errno;
    ok = ::close(fd.release()) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0) {
      SyncFolderOf(path);
      return;
    }
    if (ok) saved = errno;
    ::unlink(temporary.c_str());
    throw Error("Не удалось записать файл " + path + ": " + SystemErrorText(saved));
  }

  void WriteFile(const std::string& path, std::string_view bytes, unsigned mode) override {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (fd.get() < 0) throw Error("Не удалось записать файл " + path + ": " + ErrnoText());
    bool ok = WriteAll(fd.get(), bytes);
    int saved = errno;
    if (::close(fd.release()) != 0 && ok) {
      ok = false;
      saved = errno;
    }
    if (!ok) throw Error("Не удалось записать файл " + path + ": " + SystemErrorText(saved));
  }

  std::string CurrentDirectory() override {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return std::string();
    return WithSeparator(WithoutTrailingSeparators(buffer));
  }

  Status SetCurrentDirectory(const std::string& path) override {
    return ErrnoStatus(::chdir(path.c_str()) == 0);
  }

  std::string ExecutablePath() override { return ProcessExecutablePath(); }

  std::optional<std::string> Environment(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

  std::optional<std::string> UserHomeDirectory() override {
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
      return std::nullopt;
    }
    return std::string(found->pw_dir);
  }

  std::optional<std::string> DriveOf(const std::string& path) override {
    if (path.empty()) return std::nullopt;
    char resolved[PATH_MAX];
    std::string existing = path;
    // The nearest existing ancestor.
    while (::realpath(existing.c_str(), resolved) == nullptr) {
      std::string parent = FolderOf(WithoutTrailingSeparators(existing));
      if (parent.empty()) parent = CurrentDirectory();
      if (parent == existing) return std::nullopt;
      existing = parent;
    }
    std::string current = resolved;
    struct stat st;
    if (::stat(current.c_str(), &st) != 0) return std::nullopt;
    // Walk up while the parent lives on the same file system.
    while (current != "/") {
      std::string parent = WithoutTrailingSeparators(FolderOf(current));
      if (parent.empty()) parent = "/";
      struct stat up;
      if (::stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
      current = parent;
    }
    return current == "/" ? current : current + "/";
  }

  std::optional<uint64_t> FreeSpace(const std::string& drive) override {
    struct statvfs vfs;
    if (::statvfs(drive.c_str(), &vfs) != 0) return std::nullopt;
    return static_cast<uint64_t>(vfs.f_bfree) * static_cast<uint64_t>(vfs.f_frsize);
  }

  std::vector<std::string> MountedDrives() override {
    std::set<std::string> others;
    if (FILE* table = ::setmntent("/proc/self/mounts", "re")) {
      struct mntent entry;
      char buffer[4096];
      while (::getmntent_r(table, &entry, buffer, sizeof buffer) != nullptr) {
        std::string_view mount_point = entry.mnt_dir;
        if (IsPseudoFileSystem(entry.mnt_type, mount_point)) continue;
        if (mount_point != "/" && mount_point.starts_with('/')) {
          others.insert(std::string(mount_point) + "/");
        }
      }
      ::endmntent(table);
    }
    std::vector<std::string> drives;
    // "/" is always there, even when the mount table cannot be read.
    drives.push_back("/");
    drives.insert(drives.end(), others.begin(), others.end());
    return drives;
  }

  ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args,
                        const std::vector<EnvironmentVariable>& environment) override {
    return RunInGroup(program, args, environment, -1);
  }

  ProcessRun RunProcessWithInput(const std::string& program, const std::vector<std::string>& args,
                                 const std::vector<EnvironmentVariable>& environment,
                                 const std::string& standard_input) override {
    int input = -1;
    if (const Status piped = InputPipe(standard_input, &input); !piped.ok()) {
      return {std::nullopt, piped};
    }
    const Fd read_end(input);
    return RunInGroup(program, args, environment, read_end.get());
  }

  std::unique_ptr<ChildProcess> StartProcess(const std::string& program,
                                             const std::vector<std::string>& args,
                                             const std::vector<EnvironmentVariable>& environment,
                                             const std::string& output_file) override {
    return StartChild(program, args, environment, output_file, -1);
  }

  std::unique_ptr<ChildProcess> StartProcessWithInput(
      const std::string& program, const std::vector<std::string>& args,
      const std::vector<EnvironmentVariable>& environment, const std::string& output_file,
      const std::string& standard_input) override {
    int input = -1;
    if (!InputPipe(standard_input, &input).ok()) return nullptr;
    const Fd read_end(input);
    return StartChild(program, args, environment, output_file, read_end.get());
  }

 private:
  // The child of StartProcess, in the program's own process group; its standard input is input
  // when that is a descriptor (not -1). nullptr when it could not be started.
  std::unique_ptr<ChildProcess> StartChild(const std::string& program,
                                           const std::vector<std::string>& args,
                                           const std::vector<EnvironmentVariable>& environment,
                                           const std::string& output_file, int input) {
    pid_t pid = 0;
    if (Spawn(program, args, environment, output_file, ChildSetup{false, input}, &pid) != 0) {
      return nullptr;
    }
    return std::make_unique<PosixChildProcess>(pid);
  }

  // A pipe that holds bytes and then ends; its read end, for a child's standard input, in
  // *read_end (the caller's to close). The bytes are written at once, so they must fit into the
  // pipe (kMostStandardInput).
  static Status InputPipe(const std::string& bytes, int* read_end) {
    if (bytes.size() > kMostStandardInput) return ReasonOf(E2BIG);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return ErrnoStatus(false);
    Fd reading(ends[0]);
    const Fd write_end(ends[1]);
    if (!WriteAll(write_end.get(), bytes)) return ErrnoStatus(false);
    *read_end = reading.release();
    return Status::OK();
  }

  // The child of RunProcess, leading a process group of its own that a stop request ends; its
  // standard input is input when that is a descriptor (not -1). The group is known to the
  // signal handlers from its start until it has ended, and forgotten before the child is reaped,
  // so that no signal can reach a later process that got its number.
  ProcessRun RunInGroup(const std::string& program, const std::vector<std::string>& args,
                        const std::vector<EnvironmentVariable>& environment, int input) {
    if (const std::optional<std::string> stop = StopRequest()) {
      return {std::nullopt, Status::Error("запуск отменен: получен сигнал " + *stop)};
    }
    pid_t pid = 0;
    const int spawned = Spawn(program, args, environment, {}, ChildSetup{true, input}, &pid);
    if (spawned != 0) return {std::nullopt, ReasonOf(spawned)};
    g_child_group.store(pid);
    if (g_stop_signal.load() != 0) EndChildGroup();  // the signal came while it was started
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
    g_child_group.store(0);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return {std::nullopt, Status::Error(ErrnoText())};
    }
    if (WIFSIGNALED(status)) return {ProcessEnd::Signaled(WTERMSIG(status))};
    return {ProcessEnd::Exited(WEXITSTATUS(status))};
  }

  // How a child starts besides its arguments and environment.
  struct ChildSetup {
    bool own_group = false;  // leads a new process group
    int input = -1;          // its standard input when not -1, else the inherited one
  };

  // Starts program with args and the inherited environment with the given variables set over
  // it; with an output file, its standard output and standard error go there. Returns 0 and the
  // child's id, or the system's error number.
  int Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::vector<EnvironmentVariable>& environment, const std::string& output_file,
            ChildSetup setup, pid_t* pid) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The inherited environment, a variable that is set anew left out.
    std::vector<std::string> set;
    for (const EnvironmentVariable& v : environment) set.push_back(v.name + "=" + v.value);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entry(*e);
      const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const auto& v) {
        return entry.size() > v.name.size() && entry.starts_with(v.name) &&
               entry[v.name.size()] == '=';
      });
      if (!replaced) envp.push_back(*e);
    }
    for (std::string& entry : set) envp.push_back(entry.data());
    envp.push_back(nullptr);
    Fd output(output_file.empty()
                  ? -1
                  : ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!output_file.empty() && output.get() < 0) return errno;
    // The child starts with the default action for the signals this process ignores.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t defaults;
    ::sigemptyset(&defaults);
    ::sigaddset(&defaults, SIGXFSZ);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGDEF;
    if (setup.own_group) {
      flags |= POSIX_SPAWN_SETPGROUP;
      ::posix_spawnattr_setpgroup(&attributes, 0);
    }
    ::posix_spawnattr_setflags(&attributes, flags);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (setup.input >= 0) ::posix_spawn_file_actions_adddup2(&actions, setup.input, STDIN_FILENO);
    if (output.get() >= 0) {
      ::posix_spawn_file_actions_adddup2(&actions, output.get(), STDOUT_FILENO);
      ::posix_spawn_file_actions_adddup2(&actions, output.get(), STDERR_FILENO);
    }
    // The locks this system holds go to the child: a dup2 onto the same number clears the
    // descriptor's close-on-exec in the child alone.
    for (int fd : *held_locks_) {
      ::posix_spawn_file_actions_adddup2(&actions, fd, fd);
    }
    const int spawned =
        ::posix_spawn(pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    return spawned;
  }

 public:
  LockAttempt LockFile(const std::string& path) override { return Lock(path, LOCK_NB); }
  LockAttempt WaitForLock(const std::string& path) override { return Lock(path, 0); }

  // flock cannot wait with a time limit: the attempt is repeated every half second (a sleep that
  // a stop signal cuts short) until the limit.
  LockAttempt WaitForLockAtMost(const std::string& path, std::chrono::seconds limit) override {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      LockAttempt attempt = Lock(path, LOCK_NB);
      if (!attempt.busy || StopRequest() || std::chrono::steady_clock::now() >= deadline) {
        return attempt;
      }
      const struct timespec pause = {0, 500'000'000};
      ::nanosleep(&pause, nullptr);
    }
  }

  void CatchStopRequests() override {
    CatchSignal(SIGALRM, OnGraceOver);
    CatchSignal(SIGTERM, OnStopSignal);
    CatchSignal(SIGINT, OnStopSignal);
  }

  void StopByHand() override {
    CatchSignal(SIGALRM, OnGraceOver);  // the grace's end, also where signals are not caught
    int none = 0;
    if (g_stop_signal.compare_exchange_strong(none, kStopByHandSignal)) EndChildGroup();
  }

  void ForgetStopByHand() override {
    int by_hand = kStopByHandSignal;
    // A grace still running must not reach a child of a later run.
    if (g_stop_signal.compare_exchange_strong(by_hand, 0)) ::alarm(0);
  }

  std::optional<std::string> StopRequest() override {
    switch (const int signal = g_stop_signal.load()) {
      case 0:
        return std::nullopt;
      case kStopByHandSignal:
        return std::string(kStopByHand);
      case SIGTERM:
        return "SIGTERM";
      case SIGINT:
        return "SIGINT";
      default:
        return std::to_string(signal);
    }
  }

 private:
  // flock on the file with the given extra flags (LOCK_NB: do not wait).
  LockAttempt Lock(const std::string& path, int flags) {
    LockAttempt attempt;
    Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      attempt.status = Status::Error(ErrnoText());
      return attempt;
    }
    int result;
    while ((result = ::flock(fd.get(), LOCK_EX | flags)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
      attempt.busy = errno == EWOULDBLOCK;
      attempt.status = Status::Error(ErrnoText());
      return attempt;
    }
    attempt.lock = std::make_unique<PosixFileLock>(fd.release(), held_locks_);
    return attempt;
  }

 public:
  DateTime Now() override {
    time_t now = ::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour,        local.tm_min,     local.tm_sec};
  }

  void SystemLogError(const std::string& text) override {
    ::openlog("rezerv", LOG_PID, LOG_USER);
    ::syslog(LOG_ERR, "%s", text.c_str());
    ::closelog();
  }

  // A closed or full standard error leaves nowhere else to tell: the failure is dropped.
  void WriteStandardError(const std::string& text) override { WriteAll(STDERR_FILENO, text); }

  void MakeNewFilesPrivate() override { ::umask(077); }

 private:
  HeldLocks held_locks_ = std::make_shared<std::set<int>>();
};

}  // namespace

std::unique_ptr<System> CreateSystem() { return std::make_unique<PosixSystem>(); }

}  // namespace rezerv::platform
