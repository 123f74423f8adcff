#pragma once
// A file across copies: every version of the files whose names match a part of a name or a
// mask, in all copies of a task, versions that are equal (same size and modification time)
// shown once with the copies that hold them. The listings of copies once read are kept for the
// caller's life (ListingCache), so a search over hundreds of copies reads nothing anew.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "backup/archive_listing.h"
#include "backup/copy_finder.h"

namespace rezerv {

// Whether a file's name (the last level of a stored path) matches pattern. A pattern with '*'
// or '?' is a mask over the whole name ('*' any run of characters, '?' one character); any
// other pattern matches a name that holds it. Letters compare without regard to case, Cyrillic
// ones included. An empty pattern matches nothing.
bool NameMatches(std::string_view pattern, std::string_view name);

// One copy and its listing.
struct CopyListing {
  FoundCopy copy;
  std::shared_ptr<const ArchiveListing> listing;
};

// One version of one stored file, and every copy that holds it equal.
struct FileVersionFound {
  std::string path;  // the stored path
  uint64_t size = 0;
  std::string modified;  // as ArchiveEntry::modified
  uint32_t modified_ns = 0;
  std::vector<FoundCopy> copies;  // in the order of the copies searched (newest first)
};

// The versions of files (links and folders are not searched) whose names match pattern, across
// copies: grouped by stored path, then by size and time; ordered by path, and for one path
// newest version first. A copy without a listing is passed over.
std::vector<FileVersionFound> SearchVersions(const std::vector<CopyListing>& copies,
                                             std::string_view pattern);

// The listings read so far, by archive path; a listing is valid for the archive's size and
// modification time it was read at, so a copy rewritten since is read anew. Safe from several
// threads.
class ListingCache {
 public:
  // The listing kept for archive if its version is still version; nullptr otherwise.
  std::shared_ptr<const ArchiveListing> Find(const std::string& archive,
                                             const platform::FileVersion& version) const;
  void Keep(const std::string& archive, const platform::FileVersion& version,
            std::shared_ptr<const ArchiveListing> listing);

 private:
  struct Kept {
    platform::FileVersion version;
    std::shared_ptr<const ArchiveListing> listing;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Kept> kept_;
};

}  // namespace rezerv
