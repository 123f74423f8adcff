/*
 * Each override first asks Hit whether a planted fault applies; if one does, the call ends there
 * with that fault's reason or an empty result, and otherwise it goes on to the wrapped system. Hit
 * is the one place where faults are matched, used up and recorded, so an override that skipped it
 * could be neither failed nor listed. The faults and the record of failures are the only state
 * kept here. A move between volumes is the exception to plain forwarding, as it is put together
 * from two other overrides.
 */
#include "support/faulty_system.h"

#include <utility>

#include "platform/error.h"
#include "support/mem_path.h"
#include "support/mem_system.h"

namespace rezerv::testing {

namespace {

using platform::Status;

// Indexed by the number of the Call value, so the order must be that of the enum: kRenameFile is 7
// and finds "RenameFile". Nothing checks this when compiling; a value inserted in the middle of
// the enum alone would shift the later names in the failure record.
constexpr std::string_view kCallNames[] = {
    "FileExists",          "DirectoryExists",   "CreateDirectory", "CreatePrivateDirectory",
    "RemoveDirectory",     "CopyFileNoReplace", "DeleteFile",      "RenameFile",
    "MoveFileNoReplace",   "FileSize",          "FileVersionOf",   "ListDirectory",
    "FolderIdentity",      "ReadFile",          "WriteFileAtomic", "WriteFile",
    "SetCurrentDirectory", "LockFile",          "MoveBeneath"};

// Stops at one character, so the root "/" stays as it is while "/b/Daily//" becomes "/b/Daily".
// The result is a view into the argument and must not outlive it.
std::string_view WithoutTrailingSeparators(std::string_view path) {
  while (path.size() > 1 && mem_path::IsSeparator(path.back())) path.remove_suffix(1);
  return path;
}

bool SamePath(std::string_view a, std::string_view b) {
  // Compares text only: letter case, "." parts and doubled separators inside a path all count as
  // differences.
  return WithoutTrailingSeparators(a) == WithoutTrailingSeparators(b);
}

}  // namespace

void FaultySystem::Fail(Call call, std::string path, std::string reason, int times) {
  // Faults add up and are searched in the order they were planted. Two faults with times 1 on the
  // same call and path thus give the first reason on the first call and the second reason on the
  // next.
  faults_.push_back({call, std::move(path), std::move(reason), times});
}

const std::string* FaultySystem::Hit(Call call, const std::string& path, const std::string* to) {
  for (Fault& fault : faults_) {
    // A fault whose count has run down to 0 stays in the list but is passed over, so a later fault
    // on the same path can still apply.
    if (fault.call != call || fault.left == 0) continue;
    if (!SamePath(fault.path, path) && (to == nullptr || !SamePath(fault.path, *to))) continue;
    // With times 2 the count goes 2, 1, 0 and the third call gets through. A negative count is
    // left alone and so never runs out.
    if (fault.left > 0) --fault.left;
    failed_.push_back(std::string(kCallNames[static_cast<int>(call)]) + " " + path +
                      (to != nullptr ? " -> " + *to : std::string()));
    // Points into faults_, so it holds only until Fail or Heal changes the list; the callers copy
    // the text at once.
    return &fault.reason;
  }
  return nullptr;
}

bool FaultySystem::FileExists(const std::string& path) {
  return Hit(Call::kFileExists, path) == nullptr && SystemWrapper::FileExists(path);
}

bool FaultySystem::DirectoryExists(const std::string& path) {
  return Hit(Call::kDirectoryExists, path) == nullptr && SystemWrapper::DirectoryExists(path);
}

Status FaultySystem::CreateDirectory(const std::string& path) {
  if (const std::string* reason = Hit(Call::kCreateDirectory, path)) return Status::Error(*reason);
  return SystemWrapper::CreateDirectory(path);
}

Status FaultySystem::CreatePrivateDirectory(const std::string& path) {
  if (const std::string* reason = Hit(Call::kCreatePrivateDirectory, path)) {
    return Status::Error(*reason);
  }
  return SystemWrapper::CreatePrivateDirectory(path);
}

Status FaultySystem::RemoveDirectory(const std::string& path) {
  if (const std::string* reason = Hit(Call::kRemoveDirectory, path)) return Status::Error(*reason);
  return SystemWrapper::RemoveDirectory(path);
}

Status FaultySystem::CopyFileNoReplace(const std::string& from, const std::string& to) {
  if (const std::string* reason = Hit(Call::kCopyFileNoReplace, from, &to)) {
    return Status::Error(*reason);
  }
  return SystemWrapper::CopyFileNoReplace(from, to);
}

Status FaultySystem::DeleteFile(const std::string& path) {
  if (const std::string* reason = Hit(Call::kDeleteFile, path)) return Status::Error(*reason);
  return SystemWrapper::DeleteFile(path);
}

Status FaultySystem::RenameFile(const std::string& from, const std::string& to) {
  if (const std::string* reason = Hit(Call::kRenameFile, from, &to)) return Status::Error(*reason);
  return SystemWrapper::RenameFile(from, to);
}

platform::MoveOutcome FaultySystem::MoveFileNoReplace(const std::string& from,
                                                      const std::string& to) {
  if (const std::string* reason = Hit(Call::kMoveFileNoReplace, from, &to)) {
    return {Status::Error(*reason)};
  }
  if (OnOneVolume(from, to)) return SystemWrapper::MoveFileNoReplace(from, to);
  // Both steps are called without the SystemWrapper prefix so that they pass through the overrides
  // here and meet their own faults.
  Status copied = CopyFileNoReplace(from, to);
  // The source is deleted only after a successful copy, so a failed copy leaves it in place.
  if (!copied) return {copied};
  // A failed deletion does not undo the move: the first status stays OK, the second carries the
  // reason, and the file then exists at both ends.
  return {Status::OK(), DeleteFile(from)};
}

bool FaultySystem::OnOneVolume(const std::string& from, const std::string& to) {
  // Only a target that is itself a MemSystem is asked for its volumes; another wrapper placed
  // around one falls through to the comparison of drives.
  if (const auto* mem = dynamic_cast<const MemSystem*>(&target())) {
    return mem->OnOneVolume(from, to);
  }
  return DriveOf(from) == DriveOf(to);
}

std::optional<uint64_t> FaultySystem::FileSize(const std::string& path) {
  // The result has no room for a reason, so the fault's text is dropped and only the record of
  // failed calls shows why nothing came back.
  if (Hit(Call::kFileSize, path) != nullptr) return std::nullopt;
  return SystemWrapper::FileSize(path);
}

std::optional<platform::FileVersion> FaultySystem::FileVersionOf(const std::string& path) {
  if (Hit(Call::kFileVersionOf, path) != nullptr) return std::nullopt;
  return SystemWrapper::FileVersionOf(path);
}

std::vector<platform::DirEntry> FaultySystem::ListDirectory(const std::string& path) {
  if (Hit(Call::kListDirectory, path) != nullptr) return {};
  return SystemWrapper::ListDirectory(path);
}

std::optional<platform::FolderId> FaultySystem::FolderIdentity(const std::string& path) {
  if (Hit(Call::kFolderIdentity, path) != nullptr) return std::nullopt;
  return SystemWrapper::FolderIdentity(path);
}

std::optional<std::string> FaultySystem::ReadFile(const std::string& path) {
  if (const std::string* reason = Hit(Call::kReadFile, path)) {
    throw Error("Не удалось прочитать файл " + path + ": " + *reason);
  }
  return SystemWrapper::ReadFile(path);
}

void FaultySystem::WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode) {
  if (const std::string* reason = Hit(Call::kWriteFileAtomic, path)) {
    throw Error("Не удалось записать файл " + path + ": " + *reason);
  }
  SystemWrapper::WriteFileAtomic(path, bytes, mode);
}

void FaultySystem::WriteFile(const std::string& path, std::string_view bytes, unsigned mode) {
  if (const std::string* reason = Hit(Call::kWriteFile, path)) {
    // The wording matches that of WriteFileAtomic, so a test that must know which of the two
    // failed has to look at the recorded call name.
    throw Error("Не удалось записать файл " + path + ": " + *reason);
  }
  SystemWrapper::WriteFile(path, bytes, mode);
}

Status FaultySystem::SetCurrentDirectory(const std::string& path) {
  if (const std::string* reason = Hit(Call::kSetCurrentDirectory, path)) {
    return Status::Error(*reason);
  }
  return SystemWrapper::SetCurrentDirectory(path);
}

platform::LockAttempt FaultySystem::LockFile(const std::string& path) {
  if (const std::string* reason = Hit(Call::kLockFile, path)) {
    platform::LockAttempt attempt;
    attempt.status = Status::Error(*reason);
    return attempt;
  }
  return SystemWrapper::LockFile(path);
}

Status FaultySystem::MoveBeneath(const platform::PathBeneath& from, const platform::PathBeneath& to,
                                 bool replace) {
  auto joined = [](const platform::PathBeneath& place) {
    // Trailing separators go before joining, because SamePath does not ignore a doubled one in the
    // middle: "/b/" with "Daily/x.rar" gives "/b/Daily/x.rar", and an empty relative path gives
    // "/b".
    std::string path(WithoutTrailingSeparators(place.folder));
    return place.relative.empty() ? path : path + "/" + place.relative;
  };
  const std::string target = joined(to);
  if (const std::string* reason = Hit(Call::kMoveBeneath, joined(from), &target)) {
    return Status::Error(*reason);
  }
  // The joined texts serve only for matching and recording; the target receives the two places as
  // they were given.
  return SystemWrapper::MoveBeneath(from, to, replace);
}

}  // namespace rezerv::testing
