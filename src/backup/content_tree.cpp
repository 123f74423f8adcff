#include "backup/content_tree.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/text_codec.h"

namespace rezerv {

ContentTree::ContentTree(std::shared_ptr<const ArchiveListing> listing)
    : listing_(std::move(listing)) {
  nodes_.reserve(listing_->entries.size());
  std::unordered_map<std::string_view, int> by_path;
  by_path.reserve(listing_->entries.size());
  // Nodes are kept in a vector that grows, so the map's keys point into the listing's paths,
  // which stay where they are; an implied folder's key is a prefix of the entry that made it.
  for (size_t at = 0; at < listing_->entries.size(); ++at) {
    const ArchiveEntry& entry = listing_->entries[at];
    const std::string_view path = entry.path;
    if (path.empty()) continue;
    int parent = -1;
    size_t begin = 0;
    while (true) {
      const size_t slash = path.find('/', begin);
      const bool last = slash == std::string_view::npos;
      const std::string_view prefix = path.substr(0, last ? path.size() : slash);
      if (!last && slash == begin) {  // an empty level ("a//b"): not a folder of its own
        begin = slash + 1;
        continue;
      }
      auto found = by_path.find(prefix);
      int index;
      if (found == by_path.end()) {
        index = AddNode(std::string(prefix), begin, parent,
                        !last || entry.kind == ArchiveEntryKind::kFolder);
        by_path.emplace(prefix, index);
      } else {
        index = found->second;
      }
      if (last) {
        Node& node = nodes_[static_cast<size_t>(index)];
        node.entry = static_cast<int>(at);
        node.folder = node.folder || entry.kind == ArchiveEntryKind::kFolder;
        break;
      }
      nodes_[static_cast<size_t>(index)].folder = true;
      parent = index;
      begin = slash + 1;
      if (begin == path.size()) {  // "a/": the folder a itself
        Node& node = nodes_[static_cast<size_t>(index)];
        node.entry = static_cast<int>(at);
        break;
      }
    }
  }
  std::vector<std::string> keys;
  keys.reserve(nodes_.size());
  for (const Node& node : nodes_) {
    keys.push_back(platform::AnsiLowerCase(std::string_view(node.path).substr(node.name)));
  }
  SortChildren(top_, keys);
  for (Node& node : nodes_) SortChildren(node.children, keys);
  leaves_.assign(nodes_.size(), 0);
  ticked_.assign(nodes_.size(), 0);
  // Children come after their parents in nodes_: counting backwards adds each leaf upwards.
  for (size_t at = nodes_.size(); at-- > 0;) {
    if (nodes_[at].children.empty()) leaves_[at] = 1;
    if (nodes_[at].parent >= 0) leaves_[static_cast<size_t>(nodes_[at].parent)] += leaves_[at];
  }
}

int ContentTree::AddNode(std::string path, size_t name, int parent, bool folder) {
  const int index = static_cast<int>(nodes_.size());
  Node node;
  node.path = std::move(path);
  node.name = name;
  node.parent = parent;
  node.folder = folder;
  nodes_.push_back(std::move(node));
  (parent < 0 ? top_ : nodes_[static_cast<size_t>(parent)].children).push_back(index);
  return index;
}

void ContentTree::SortChildren(std::vector<int>& children, const std::vector<std::string>& keys) {
  const auto name = [this](int index) {
    const Node& node = nodes_[static_cast<size_t>(index)];
    return std::string_view(node.path).substr(node.name);
  };
  std::sort(children.begin(), children.end(), [&](int a, int b) {
    const bool folder_a = nodes_[static_cast<size_t>(a)].folder;
    const bool folder_b = nodes_[static_cast<size_t>(b)].folder;
    if (folder_a != folder_b) return folder_a;
    const std::string& key_a = keys[static_cast<size_t>(a)];
    const std::string& key_b = keys[static_cast<size_t>(b)];
    if (key_a != key_b) return key_a < key_b;
    return name(a) < name(b);
  });
  for (size_t row = 0; row < children.size(); ++row) {
    nodes_[static_cast<size_t>(children[row])].row = static_cast<int>(row);
  }
}

const std::vector<int>& ContentTree::Children(int index) const {
  return index < 0 ? top_ : nodes_[static_cast<size_t>(index)].children;
}

const ArchiveEntry* ContentTree::EntryOf(int index) const {
  const int entry = node(index).entry;
  return entry < 0 ? nullptr : &listing_->entries[static_cast<size_t>(entry)];
}

ContentTree::Tick ContentTree::TickOf(int index) const {
  const size_t at = static_cast<size_t>(index);
  if (ticked_[at] == 0) return Tick::kNone;
  return ticked_[at] == leaves_[at] ? Tick::kAll : Tick::kSome;
}

void ContentTree::SetTicked(int index, bool ticked) {
  const size_t at = static_cast<size_t>(index);
  const int64_t change =
      static_cast<int64_t>(ticked ? leaves_[at] : 0) - static_cast<int64_t>(ticked_[at]);
  if (change == 0) return;
  std::vector<int> below = {index};
  while (!below.empty()) {
    const size_t next = static_cast<size_t>(below.back());
    below.pop_back();
    ticked_[next] = ticked ? leaves_[next] : 0;
    below.insert(below.end(), nodes_[next].children.begin(), nodes_[next].children.end());
  }
  for (int up = nodes_[at].parent; up >= 0; up = nodes_[static_cast<size_t>(up)].parent) {
    ticked_[static_cast<size_t>(up)] =
        static_cast<uint32_t>(static_cast<int64_t>(ticked_[static_cast<size_t>(up)]) + change);
  }
}

bool ContentTree::AnyTicked() const {
  return std::any_of(top_.begin(), top_.end(),
                     [this](int index) { return ticked_[static_cast<size_t>(index)] > 0; });
}

std::vector<std::string> ContentTree::TickedPaths() const {
  std::vector<std::string> paths;
  std::vector<int> pending(top_.rbegin(), top_.rend());
  while (!pending.empty()) {
    const int index = pending.back();
    pending.pop_back();
    if (TickOf(index) == Tick::kNone) continue;
    const Node& node = nodes_[static_cast<size_t>(index)];
    if (TickOf(index) == Tick::kAll && node.entry >= 0) paths.push_back(node.path);
    pending.insert(pending.end(), node.children.rbegin(), node.children.rend());
  }
  return paths;
}

size_t ContentTree::TickedFiles() const {
  size_t files = 0;
  for (size_t at = 0; at < nodes_.size(); ++at) {
    if (!nodes_[at].folder && ticked_[at] > 0) ++files;
  }
  return files;
}

}  // namespace rezerv
