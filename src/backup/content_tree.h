#pragma once
// A copy's contents as the restore window shows them: the flat listing of stored paths made a
// tree of folders (a folder the archive does not hold as an entry of its own is made up from the
// paths below it), each folder's children folders first, then by name, letter case aside; and the
// user's ticks on files and folders, which say exactly which stored entries are restored.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backup/archive_listing.h"

namespace rezerv {

class ContentTree {
 public:
  struct Node {
    std::string path;  // the stored path
    size_t name = 0;   // where the last level of path begins
    // The node's entry in the listing; -1 for a folder only implied by the paths below it.
    int entry = -1;
    bool folder = false;
    int parent = -1;  // -1 at the top level
    int row = 0;      // the position among the parent's children (or the top level)
    std::vector<int> children;
  };

  enum class Tick { kNone, kSome, kAll };

  // A stored path given twice (an archive appended to) is shown once, with its last entry.
  explicit ContentTree(std::shared_ptr<const ArchiveListing> listing);

  const std::shared_ptr<const ArchiveListing>& listing() const { return listing_; }
  const std::vector<int>& TopLevel() const { return top_; }
  const Node& node(int index) const { return nodes_[static_cast<size_t>(index)]; }
  // The children of a node; of -1, the top level.
  const std::vector<int>& Children(int index) const;
  int size() const { return static_cast<int>(nodes_.size()); }
  // The listing's entry of a node; nullptr for an implied folder.
  const ArchiveEntry* EntryOf(int index) const;

  // A node's tick: a file or an empty folder is ticked or not; a folder with children is kAll
  // when everything below it is ticked, kSome when only part of it is.
  Tick TickOf(int index) const;
  // Ticks or clears a node and everything below it; the folders above follow.
  void SetTicked(int index, bool ticked);
  bool AnyTicked() const;
  // The stored paths of the ticked entries of the listing, folders and files, in tree order: a
  // ticked folder brings its own entry and everything below it, a partly ticked one only the
  // ticked entries below it.
  std::vector<std::string> TickedPaths() const;
  // The number of ticked files (not folders).
  size_t TickedFiles() const;

 private:
  int AddNode(std::string path, size_t name, int parent, bool folder);
  // Folders first, then by name, letter case aside (keys: each node's name in lower case).
  void SortChildren(std::vector<int>& children, const std::vector<std::string>& keys);

  std::shared_ptr<const ArchiveListing> listing_;
  std::vector<Node> nodes_;
  std::vector<int> top_;
  // Per node: the ticks that count for it (each leaf below it counts once) and how many are set.
  std::vector<uint32_t> leaves_;
  std::vector<uint32_t> ticked_;
};

}  // namespace rezerv
