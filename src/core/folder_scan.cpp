/*
 * Walks a folder tree recursively and records the file extensions it meets under the scan's root.
 * Run opens the root, and Walk passes each sub-folder through Open before it reports and descends
 * into it, so the callback hears only of folders that gave a listing and were not visited before.
 * The set of visited identities lasts for one ScanFolder call and only grows.
 */
#include "core/folder_scan.h"

#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/paths.h"

namespace rezerv {

namespace {

struct FolderIdHash {
  size_t operator()(const platform::FolderId& id) const {
    // The multiplication comes before the XOR and keeps small numbers from mirroring each other: a
    // plain XOR would give device 1, inode 2 and device 2, inode 1 the same hash, 3.
    return std::hash<uint64_t>{}(id.device * 0x9E3779B97F4A7C15ull ^ id.inode);
  }
};

class Scan {
 public:
  Scan(platform::System& system, const std::string& root, ExtensionTable& table,
       const EnteringFolder& entering)
      : system_(system), root_(root), table_(table), entering_(entering) {}

  void Run() {
    if (std::optional<platform::FolderListing> listing = Open(root_)) Walk(root_, *listing);
  }

 private:
  // The listing of a folder not visited yet. Each folder is opened once: its identity (the guard
  // against entering a folder twice through a bind mount) comes from the opened folder, not from
  // a second lookup by path.
  std::optional<platform::FolderListing> Open(const std::string& folder) {
    std::optional<platform::FolderListing> listing = system_.ReadFolder(folder);
    // The insert reports false for an identity already held, and the caller then gets the same
    // std::nullopt as for a folder without a listing.
    if (listing && !visited_.insert(listing->id).second) listing.reset();
    return listing;
  }

  void Walk(const std::string& folder, const platform::FolderListing& listing) {
    const bool ends_with_separator = platform::EndsWithSeparator(folder);
    for (const platform::DirEntry& entry : listing.entries) {
      if (entry.name.starts_with('.')) continue;
      if (entry.is_directory) {
        if (entry.is_symlink) continue;
        std::string sub = folder;
        if (!ends_with_separator) sub += platform::kPathSeparator;
        sub += entry.name;
        const std::optional<platform::FolderListing> sub_listing = Open(sub);
        if (!sub_listing) continue;
        // Calling an empty std::function throws, and callers may pass {}.
        if (entering_) entering_(sub);
        Walk(sub, *sub_listing);
      } else {
        const std::string_view extension = FileExtension(entry.name);
        if (!extension.empty() && CanListExtension(extension)) table_.AddFound(root_, extension);
      }
    }
  }

  platform::System& system_;
  const std::string& root_;
  ExtensionTable& table_;
  const EnteringFolder& entering_;
  std::unordered_set<platform::FolderId, FolderIdHash> visited_;
};

}  // namespace

void ScanFolder(platform::System& system, const std::string& root, ExtensionTable& table,
                const EnteringFolder& entering) {
  Scan(system, root, table, entering).Run();
}

}  // namespace rezerv
