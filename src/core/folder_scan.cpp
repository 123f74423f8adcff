#include "core/folder_scan.h"

#include <unordered_set>
#include <vector>

#include "platform/paths.h"

namespace rezerv {

namespace {

struct FolderIdHash {
  size_t operator()(const platform::FolderId& id) const {
    return std::hash<uint64_t>{}(id.device * 0x9E3779B97F4A7C15ull ^ id.inode);
  }
};

class Scan {
 public:
  Scan(platform::System& system, const std::string& root, ExtensionTable& table,
       const EnteringFolder& entering)
      : system_(system), root_(root), table_(table), entering_(entering) {}

  void Run() {
    if (const auto id = system_.FolderIdentity(root_)) {
      visited_.insert(*id);
      Walk(root_);
    }
  }

 private:
  void Walk(const std::string& folder) {
    const std::vector<platform::DirEntry> entries = system_.ListDirectory(folder);
    const bool ends_with_separator = platform::EndsWithSeparator(folder);
    for (const platform::DirEntry& entry : entries) {
      if (entry.name.starts_with('.')) continue;
      if (entry.is_directory) {
        if (entry.is_symlink) continue;
        std::string sub = folder;
        if (!ends_with_separator) sub += platform::kPathSeparator;
        sub += entry.name;
        const auto id = system_.FolderIdentity(sub);
        if (!id || !visited_.insert(*id).second) continue;
        if (entering_) entering_(sub);
        Walk(sub);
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
