#pragma once
// A System that fails the calls a test names on the paths it names and forwards every other call
// to its target (usually a MemSystem), so that the failure branches of the code under test are
// reached without a disk that fails, as leveldb's fault-injection environment does.
//
// A failed call fails as the system's own does and leaves the target untouched: a Status with the
// given reason, false from an existence check, std::nullopt from a size, a version or a folder
// identity, an empty listing, a lock attempt with the reason, and rezerv::Error thrown by the
// whole-file read and write ("Не удалось прочитать файл <path>: <reason>", as MemSystem words it).
//
// Does not depend on GoogleTest, so that the fuzz targets can use it.

#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

namespace rezerv::testing {

class FaultySystem : public platform::SystemWrapper {
 public:
  // The calls that can be made to fail, each named after its System member.
  enum class Call {
    kFileExists,
    kDirectoryExists,
    kCreateDirectory,
    kCreatePrivateDirectory,
    kRemoveDirectory,
    kCopyFileNoReplace,
    kDeleteFile,
    kRenameFile,
    kMoveFileNoReplace,
    kFileSize,
    kFileVersionOf,
    kListDirectory,
    kFolderIdentity,
    kReadFile,
    kWriteFileAtomic,
    kWriteFile,
    kSetCurrentDirectory,
    kLockFile,
    kMoveBeneath,  // the place's folder and relative path joined by "/"
  };

  explicit FaultySystem(platform::System& target) : SystemWrapper(target) {}

  // From now on call fails on path: a call whose path is path (a copy or rename whose source or
  // target is), compared as given but for trailing separators. The first `times` such calls fail,
  // every one when times is negative. The reason defaults to POSIX's EACCES text.
  void Fail(Call call, std::string path, std::string reason = "Permission denied", int times = -1);
  // Every fault goes; the calls work again.
  void Heal() { faults_.clear(); }
  // The calls failed so far, as "<Call> <path>" ("RenameFile <from> -> <to>" for two paths).
  const std::vector<std::string>& failed() const { return failed_; }

  bool FileExists(const std::string& path) override;
  bool DirectoryExists(const std::string& path) override;
  platform::Status CreateDirectory(const std::string& path) override;
  platform::Status CreatePrivateDirectory(const std::string& path) override;
  platform::Status RemoveDirectory(const std::string& path) override;
  platform::Status CopyFileNoReplace(const std::string& from, const std::string& to) override;
  platform::Status DeleteFile(const std::string& path) override;
  platform::Status RenameFile(const std::string& from, const std::string& to) override;
  // A fault named for it fails the move as a whole. Otherwise a move between volumes (a
  // MemSystem's volumes, else the drives of DriveOf) is made of this system's CopyFileNoReplace
  // and DeleteFile, so that their faults reach its two steps; a move on one volume goes to the
  // target.
  platform::MoveOutcome MoveFileNoReplace(const std::string& from, const std::string& to) override;
  std::optional<uint64_t> FileSize(const std::string& path) override;
  std::optional<platform::FileVersion> FileVersionOf(const std::string& path) override;
  std::vector<platform::DirEntry> ListDirectory(const std::string& path) override;
  std::optional<platform::FolderId> FolderIdentity(const std::string& path) override;
  std::optional<std::string> ReadFile(const std::string& path) override;
  void WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode) override;
  void WriteFile(const std::string& path, std::string_view bytes, unsigned mode) override;
  platform::Status SetCurrentDirectory(const std::string& path) override;
  platform::LockAttempt LockFile(const std::string& path) override;
  platform::Status MoveBeneath(const platform::PathBeneath& from, const platform::PathBeneath& to,
                               bool replace) override;

 private:
  bool OnOneVolume(const std::string& from, const std::string& to);
  struct Fault {
    Call call;
    std::string path;
    std::string reason;
    int left;  // negative: without end
  };

  // The reason call fails on path (or on to, for two paths), counting the failure; nullptr when
  // the call goes through to the target.
  const std::string* Hit(Call call, const std::string& path, const std::string* to = nullptr);

  std::vector<Fault> faults_;
  std::vector<std::string> failed_;
};

}  // namespace rezerv::testing
