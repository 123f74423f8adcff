/*
 * Brings a restored file from a holding folder to its final name in steps that share one
 * VersionPlacement. PrepareVersionPlacement() checks the target and makes the holding folder, the
 * caller restores into it, then PlaceVersion() renames the file and clears up, or RemoveHolding()
 * clears up after a failed restore. Paths are joined by plain concatenation, so folders must end
 * in a separator.
 */
#include "ui/version_placement.h"

#include <vector>

#include "platform/date_time.h"

namespace rezerv {

namespace {

constexpr int kHoldingAttempts = 100;

// The folders of stored_path inside the holding folder, deepest first, the holding folder last.
std::vector<std::string> HoldingFolders(const VersionPlacement& placement,
                                        std::string_view stored_path) {
  std::vector<std::string> folders;
  // For "home/office/a.txt" this adds "home/office", then "home", so each folder has lost its
  // subfolder when its turn to be removed comes. The test for slash > 0 keeps slash - 1 from
  // wrapping round.
  for (size_t slash = stored_path.rfind('/'); slash != std::string_view::npos && slash > 0;
       slash = stored_path.rfind('/', slash - 1)) {
    folders.push_back(placement.holding + std::string(stored_path.substr(0, slash)));
  }
  folders.push_back(placement.holding);
  return folders;
}

}  // namespace

std::string CopyDatedName(std::string_view name, std::string_view date_stamp) {
  const std::string mark = " (копия от " + platform::ShownDate(date_stamp) + ")";
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
    return std::string(name) + mark;
  }
  return std::string(name.substr(0, dot)) + mark + std::string(name.substr(dot));
}

std::string StoredName(std::string_view stored_path) {
  const size_t slash = stored_path.rfind('/');
  return std::string(slash == std::string_view::npos ? stored_path : stored_path.substr(slash + 1));
}

std::string OriginalFolder(std::string_view stored_path) {
  const size_t slash = stored_path.rfind('/');
  if (slash == std::string_view::npos) return "/";
  return "/" + std::string(stored_path.substr(0, slash + 1));
}

std::optional<VersionPlacement> PrepareVersionPlacement(platform::System& system,
                                                        const std::string& folder,
                                                        const std::string& name,
                                                        std::string* error) {
  if (!system.DirectoryExists(folder)) {
    *error = "каталог " + folder + " не существует";
    return std::nullopt;
  }
  VersionPlacement placement;
  placement.target = folder + name;
  // A file can still turn up after this check, while the archiver works; PlaceVersion() then fails
  // at the rename and leaves it alone.
  if (system.FileExists(placement.target) || system.DirectoryExists(placement.target)) {
    *error = "файл " + placement.target + " уже существует";
    return std::nullopt;
  }
  platform::Status made = platform::Status::OK();
  // A number already taken makes the creation fail and the next is tried, which gives simultaneous
  // restores separate folders. Other failures are retried the same way, and the last reason is the
  // one reported.
  for (int attempt = 1; attempt <= kHoldingAttempts; ++attempt) {
    placement.holding = folder + ".rezerv-version-" + std::to_string(attempt);
    made = system.CreatePrivateDirectory(placement.holding);
    if (made.ok()) {
      placement.holding += '/';
      return placement;
    }
  }
  *error = "не удалось создать каталог " + placement.holding + ": " + made.reason();
  return std::nullopt;
}

platform::Status PlaceVersion(platform::System& system, const VersionPlacement& placement,
                              const std::string& stored_path) {
  const platform::Status placed =
      system.RenameFile(placement.holding + stored_path, placement.target);
  if (!placed.ok()) {
    RemoveHolding(system, placement, stored_path);
    return placed;
  }
  for (const std::string& folder : HoldingFolders(placement, stored_path)) {
    const platform::Status removed = system.RemoveDirectory(folder);
    // The file is already in its place here, so a failure returned from this loop does not mean
    // that the restore was lost.
    if (!removed.ok()) return removed;
  }
  return platform::Status::OK();
}

void RemoveHolding(platform::System& system, const VersionPlacement& placement,
                   const std::string& stored_path) {
  // Results are ignored because a failed restore may have created only part of the path; the
  // remaining folders are still tried.
  system.DeleteFile(placement.holding + stored_path);
  for (const std::string& folder : HoldingFolders(placement, stored_path)) {
    system.RemoveDirectory(folder);
  }
}

}  // namespace rezerv
