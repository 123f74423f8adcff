// Walking below a folder without following a link, on POSIX.

#include "platform/posix_beneath.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/status.h"

namespace rezerv::platform::posix {

namespace {

// Carries out file operations below a folder through open descriptors, so that each step acts on
// the folder already reached and not on a path looked up again. The functions taking a PathBeneath
// go through OpenParent, some by way of OpenFolderAt: it opens the top folder, compares its device
// and inode with the expected ones and steps down name by name. The last name is left to the
// caller, who uses it relative to the descriptor held. Failures travel as errno values inside
// Handle until ReasonOf turns them into a Status. Nothing is kept between calls, so each call
// walks again.
Status ReasonOf(int error) { return Status::Error(SystemErrorText(error)); }

// An open descriptor, closed at scope exit; negative when the opening failed, with the errno of
// that failure kept.
class Handle {
 public:
  Handle() = default;
  // Reads errno, so the opening call must stand directly in the argument: a call in between could
  // overwrite the reason.
  explicit Handle(int fd) : fd_(fd), error_(fd < 0 ? errno : 0) {}
  Handle(Handle&& other) noexcept : fd_(other.fd_), error_(other.error_) { other.fd_ = -1; }
  // Closes the descriptor held so far, which lets OpenParent step down by plain assignment without
  // piling up open levels. The self-check keeps an object from closing the descriptor it is to
  // keep.
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.fd_;
      error_ = other.error_;
      other.fd_ = -1;
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Hands the descriptor to the caller, who must then see it closed.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  bool ok() const { return fd_ >= 0; }
  int error() const { return error_; }
  static Handle Failed(int error) {
    Handle h;
    h.error_ = error;
    return h;
  }

 private:
  int fd_ = -1;
  // A Handle that never opened anything thus counts as failed with a real error number, not with
  // 0.
  int error_ = ENOENT;
};

// O_NOFOLLOW guards only the last component of a path, so below the top folder these flags are
// used with one name at a time.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Splits at each slash and keeps empty names: "a/b" gives "a" and "b", "a//b" gives an empty name
// in the middle, and "a/" one at the end, which ValidName then refuses. An empty path gives no
// names and stands for the top folder itself.
std::vector<std::string> NamesOf(std::string_view relative) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= relative.size() && !relative.empty()) {
    const size_t end = relative.find('/', start);
    names.emplace_back(relative.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return names;
}

// ".." is no link, so O_NOFOLLOW would let it climb out of the folder; it has to be refused by
// name.
bool ValidName(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

// The folder of place.folder, its last level not followed, checked against its identity.
Handle OpenTop(const PathBeneath& place) {
  // With a trailing slash the system would follow a link at the last level despite O_NOFOLLOW, so
  // "/data/" becomes "/data"; "/" stays.
  std::string path = place.folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  Handle top(::open(path.c_str(), kFolderFlags));
  if (!top.ok()) return top;
  // Asked of the descriptor, not the path: the identity compared is that of the folder the walk
  // goes on from, even if the path is given to another one meanwhile.
  struct stat st;
  if (::fstat(top.get(), &st) != 0) return Handle::Failed(errno);
  // An inode number is unique only within its device, so both must match.
  if (static_cast<uint64_t>(st.st_dev) != place.folder_id.device ||
      static_cast<uint64_t>(st.st_ino) != place.folder_id.inode) {
    return Handle::Failed(ESTALE);
  }
  return top;
}

// The folder that holds the last name of place, walked level by level without following a
// link, and that last name ("" for the folder itself).
struct Parent {
  // Check this first: after a walk that failed midway, name is already set although folder is not
  // open.
  Handle folder;
  std::string name;
};
Parent OpenParent(const PathBeneath& place) {
  Parent parent;
  parent.folder = OpenTop(place);
  if (!parent.folder.ok()) return parent;
  std::vector<std::string> names = NamesOf(place.relative);
  // All names are checked before the first one is opened, so "a/../b" fails with EINVAL without
  // touching "a".
  for (const std::string& name : names) {
    if (!ValidName(name)) {
      parent.folder = Handle::Failed(EINVAL);
      return parent;
    }
  }
  if (names.empty()) return parent;
  // The last name is not opened here, as it may be a file, a link or not exist yet. For "a/b/c"
  // the folders "a" and "b" are opened and name is "c".
  parent.name = names.back();
  names.pop_back();
  for (const std::string& name : names) {
    Handle next(::openat(parent.folder.get(), name.c_str(), kFolderFlags));
    if (!next.ok()) {
      parent.folder = std::move(next);
      return parent;
    }
    parent.folder = std::move(next);
  }
  return parent;
}

// The folder at place itself (must be a folder, not a link).
Handle OpenFolderAt(const PathBeneath& place) {
  Parent parent = OpenParent(place);
  // Returns the top folder for an empty relative path, and a failed handle with its errno kept.
  if (!parent.folder.ok() || parent.name.empty()) return std::move(parent.folder);
  return Handle(::openat(parent.folder.get(), parent.name.c_str(), kFolderFlags));
}

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kFolder;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

// The entry name in folder (or the folder itself when name is empty), not followed.
int StatAt(int folder, const std::string& name, struct stat* st) {
  // fstatat finds nothing under an empty name without a further flag, so the folder itself is
  // asked through its descriptor.
  if (name.empty()) return ::fstat(folder, st);
  return ::fstatat(folder, name.c_str(), st, AT_SYMLINK_NOFOLLOW);
}

int RenameNoReplace(int from_dir, const char* from, int to_dir, const char* to) {
  return static_cast<int>(::syscall(SYS_renameat2, from_dir, from, to_dir, to,
                                    static_cast<unsigned>(RENAME_NOREPLACE)));
}

// Removes everything in the open folder, then nothing else.
Status EmptyFolder(int folder) {
  // closedir closes the descriptor it reads from, so it gets a duplicate and folder stays usable
  // below. The two share one read position: folder must be freshly opened, or entries would be
  // left out.
  const int copy = ::dup(folder);
  if (copy < 0) return ReasonOf(errno);
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    const int error = errno;
    ::close(copy);
    return ReasonOf(error);
  }
  // The names are gathered before anything is deleted, because what readdir returns while entries
  // disappear is not defined.
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  // Stops at the first failure; what was removed before it stays removed.
  for (const std::string& name : names) {
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return ReasonOf(errno);
    // A link to a folder is not a folder here, since the entry was not followed: the link itself
    // is unlinked and its target left alone.
    if (S_ISDIR(st.st_mode)) {
      // Should a link have taken the folder's place since the look above, this opening fails
      // instead of emptying the link's target.
      Handle inner(::openat(folder, name.c_str(), kFolderFlags));
      if (!inner.ok()) return ReasonOf(inner.error());
      if (Status emptied = EmptyFolder(inner.get()); !emptied) return emptied;
      if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) return ReasonOf(errno);
    } else if (::unlinkat(folder, name.c_str(), 0) != 0) {
      return ReasonOf(errno);
    }
  }
  return Status::OK();
}

}  // namespace

// A missing entry and a failed walk both give std::nullopt; the reason is not passed on.
std::optional<EntryStatus> StatusBeneath(const PathBeneath& place) {
  Parent parent = OpenParent(place);
  if (!parent.folder.ok()) return std::nullopt;
  struct stat st;
  if (StatAt(parent.folder.get(), parent.name, &st) != 0) return std::nullopt;
  EntryStatus status;
  status.kind = KindOf(st.st_mode);
  // Keeps the permission, setuid, setgid and sticky bits and drops the file type: 0100644 becomes
  // 0644.
  status.mode = static_cast<unsigned>(st.st_mode) & 07777u;
  status.user = st.st_uid;
  status.group = st.st_gid;
  status.size = static_cast<uint64_t>(st.st_size);
  return status;
}

// An empty result also stands for a folder that could not be opened.
std::vector<DirEntry> ListBeneath(const PathBeneath& place) {
  std::vector<DirEntry> entries;
  Handle folder = OpenFolderAt(place);
  if (!folder.ok()) return entries;
  // The stream takes the descriptor over and closedir closes it, so the Handle must let go of it.
  // If fdopendir fails, it is still ours to close.
  const int fd = folder.release();
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return entries;
  }
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    // An entry that vanished since it was read is left out, not reported.
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entries.push_back({std::string(name), S_ISDIR(st.st_mode), S_ISLNK(st.st_mode)});
  }
  ::closedir(dir);
  return entries;
}

FolderMade CreateFolderBeneath(const PathBeneath& place, unsigned mode) {
  Parent parent = OpenParent(place);
  if (!parent.folder.ok()) return {ReasonOf(parent.folder.error()), {}};
  // The top folder has just been opened, so it exists.
  if (parent.name.empty()) return {ReasonOf(EEXIST), {}};
  if (::mkdirat(parent.folder.get(), parent.name.c_str(), static_cast<mode_t>(mode)) != 0) {
    return {ReasonOf(errno), {}};
  }
  Handle made(::openat(parent.folder.get(), parent.name.c_str(), kFolderFlags));
  if (!made.ok()) return {ReasonOf(made.error()), {}};
  struct stat st;
  if (::fstat(made.get(), &st) != 0) return {ReasonOf(errno), {}};
  // The name could have been given to another entry between mkdirat and openat; a folder of
  // another user is not accepted as the one made here.
  if (st.st_uid != ::geteuid()) return {ReasonOf(EPERM), {}};
  return {Status::OK(), {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}};
}

Status MoveBeneath(const PathBeneath& from, const PathBeneath& to, bool replace) {
  Parent source = OpenParent(from);
  if (!source.folder.ok()) return ReasonOf(source.folder.error());
  Parent target = OpenParent(to);
  if (!target.folder.ok()) return ReasonOf(target.folder.error());
  // The top folder itself can be neither moved nor replaced, as no name in a parent is known for
  // it.
  if (source.name.empty() || target.name.empty()) return ReasonOf(EINVAL);
  const char* from_name = source.name.c_str();
  const char* to_name = target.name.c_str();
  if (replace) {
    struct stat st;
    // Without this check, moving a folder onto an empty folder would silently replace it.
    if (::fstatat(target.folder.get(), to_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode)) {
      return ReasonOf(EISDIR);
    }
    // renameat never follows a link at either name: a link standing at to is replaced itself.
    return ::renameat(source.folder.get(), from_name, target.folder.get(), to_name) == 0
               ? Status::OK()
               : ReasonOf(errno);
  }
  // The system checks and renames in one step, leaving no gap in which another file could appear
  // at the target.
  if (RenameNoReplace(source.folder.get(), from_name, target.folder.get(), to_name) == 0) {
    return Status::OK();
  }
  if (errno != EINVAL && errno != ENOSYS) return ReasonOf(errno);
  // A file system without the no-replace rename: the name checked first.
  struct stat st;
  if (::fstatat(target.folder.get(), to_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    return ReasonOf(EEXIST);
  }
  // Only ENOENT shows that the name is free; after another error the plain rename could overwrite
  // something.
  if (errno != ENOENT) return ReasonOf(errno);
  return ::renameat(source.folder.get(), from_name, target.folder.get(), to_name) == 0
             ? Status::OK()
             : ReasonOf(errno);
}

Status SetOwnerBeneath(const PathBeneath& place, uint32_t user, uint32_t group) {
  Parent parent = OpenParent(place);
  if (!parent.folder.ok()) return ReasonOf(parent.folder.error());
  // A link gets the new owner itself, not its target.
  const int done = parent.name.empty() ? ::fchown(parent.folder.get(), user, group)
                                       : ::fchownat(parent.folder.get(), parent.name.c_str(), user,
                                                    group, AT_SYMLINK_NOFOLLOW);
  return done == 0 ? Status::OK() : ReasonOf(errno);
}

Status SetModeBeneath(const PathBeneath& place, unsigned mode) {
  Parent parent = OpenParent(place);
  if (!parent.folder.ok()) return ReasonOf(parent.folder.error());
  const mode_t bits = static_cast<mode_t>(mode & 07777u);
  if (parent.name.empty()) {
    return ::fchmod(parent.folder.get(), bits) == 0 ? Status::OK() : ReasonOf(errno);
  }
  // Opened without following a link and without reading it, examined (a link is left as it is),
  // then changed through the descriptor: the very entry examined.
  Handle entry(::openat(parent.folder.get(), parent.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!entry.ok()) return ReasonOf(entry.error());
  struct stat opened;
  if (::fstat(entry.get(), &opened) != 0) return ReasonOf(errno);
  if (S_ISLNK(opened.st_mode)) return Status::OK();
  // fchmod refuses a descriptor opened with O_PATH, so the mode is set through its entry in /proc,
  // which leads to the opened file whatever its name now refers to.
  const std::string through = "/proc/self/fd/" + std::to_string(entry.get());
  return ::chmod(through.c_str(), bits) == 0 ? Status::OK() : ReasonOf(errno);
}

Status RemoveTreeBeneath(const PathBeneath& place) {
  Parent parent = OpenParent(place);
  if (!parent.folder.ok()) return ReasonOf(parent.folder.error());
  if (parent.name.empty()) return ReasonOf(EINVAL);
  struct stat st;
  if (::fstatat(parent.folder.get(), parent.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return ReasonOf(errno);
  }
  if (!S_ISDIR(st.st_mode)) {
    return ::unlinkat(parent.folder.get(), parent.name.c_str(), 0) == 0 ? Status::OK()
                                                                        : ReasonOf(errno);
  }
  Handle folder(::openat(parent.folder.get(), parent.name.c_str(), kFolderFlags));
  if (!folder.ok()) return ReasonOf(folder.error());
  if (Status emptied = EmptyFolder(folder.get()); !emptied) return emptied;
  // Removes by name, but only an empty folder: an entry added since the emptying makes this fail.
  return ::unlinkat(parent.folder.get(), parent.name.c_str(), AT_REMOVEDIR) == 0 ? Status::OK()
                                                                                 : ReasonOf(errno);
}

Status SetCurrentDirectoryBeneath(const PathBeneath& place) {
  Handle folder = OpenFolderAt(place);
  if (!folder.ok()) return ReasonOf(folder.error());
  // Changes the directory of the whole process, and it lasts after the handle is closed.
  return ::fchdir(folder.get()) == 0 ? Status::OK() : ReasonOf(errno);
}

namespace {

// The number of a user or group by its name through lookup (getpwnam_r, getgrnam_r) and the
// field that holds it; std::nullopt for a name the system does not know.
template <typename Entry, typename Lookup, typename Id>
std::optional<uint32_t> IdOf(const std::string& name, Lookup lookup, Id Entry::*id) {
  // Holds the strings that entry points to; only the number is copied out before it goes.
  std::vector<char> buffer(16384);
  Entry entry;
  Entry* found = nullptr;
  if (lookup(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  return found->*id;
}

}  // namespace

std::optional<uint32_t> UserIdOf(const std::string& name) {
  return IdOf(name, ::getpwnam_r, &passwd::pw_uid);
}

std::optional<uint32_t> GroupIdOf(const std::string& name) {
  return IdOf(name, ::getgrnam_r, &group::gr_gid);
}

bool MayGiveOwners() { return ::geteuid() == 0; }

}  // namespace rezerv::platform::posix
