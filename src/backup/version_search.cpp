/*
 * Searches the listings of many copies for files by name and keeps listings already read.
 * SearchVersions folds the pattern once, compares it with the last level of each stored path, and
 * gathers equal versions under one key before sorting them. ListingCache stands apart from the
 * search: a caller asks Find first and hands a newly read listing to Keep. Its mutex guards the
 * map, while the listings are shared and const, so one in use outlives its replacement.
 */
#include "backup/version_search.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "platform/utf8.h"

namespace rezerv {

namespace {

// A letter's lower case, for the Latin and Cyrillic alphabets; any other character as it is.
char32_t Folded(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;  // А..Я
  // This row lies 0x50 below its small letters, not 0x20: Ё is 0x0401 and ё is 0x0451.
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;  // Ѐ..Џ, Ё among them
  return c;
}

std::u32string FoldedText(std::string_view utf8) {
  std::u32string text;
  text.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) text.push_back(Folded(platform::NextUtf8(utf8, pos)));
  return text;
}

// '*' any run, '?' one character, over the whole text.
bool MaskMatches(std::u32string_view mask, std::u32string_view text) {
  size_t m = 0, t = 0;
  // The last '*' met and where its run ends so far. On a mismatch the run grows by one character
  // and the mask resumes after that '*'. For "*a*b" on "xxaybz" the b fits, but the z left over
  // sends it back, and the text ends with b unmatched.
  size_t star = std::u32string_view::npos, resume = 0;
  while (t < text.size()) {
    if (m < mask.size() && mask[m] == U'*') {
      star = m++;
      resume = t;
    } else if (m < mask.size() && (mask[m] == U'?' || mask[m] == text[t])) {
      ++m, ++t;
    } else if (star != std::u32string_view::npos) {
      m = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == U'*') ++m;
  return m == mask.size();
}

bool IsMask(std::u32string_view pattern) {
  return pattern.find_first_of(U"*?") != std::u32string_view::npos;
}

bool FoldedMatches(std::u32string_view pattern, std::u32string_view name) {
  if (pattern.empty()) return false;
  if (IsMask(pattern)) return MaskMatches(pattern, name);
  return name.find(pattern) != std::u32string_view::npos;
}

std::string_view LastName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool NameMatches(std::string_view pattern, std::string_view name) {
  return FoldedMatches(FoldedText(pattern), FoldedText(name));
}

std::vector<FileVersionFound> SearchVersions(const std::vector<CopyListing>& copies,
                                             std::string_view pattern) {
  std::vector<FileVersionFound> found;
  const std::u32string folded = FoldedText(pattern);
  if (folded.empty()) return found;
  std::unordered_map<std::string, size_t> by_version;
  std::u32string name;
  for (const CopyListing& copy : copies) {
    if (!copy.listing) continue;
    for (const ArchiveEntry& entry : copy.listing->entries) {
      if (entry.kind != ArchiveEntryKind::kFile) continue;
      name.clear();
      const std::string_view last = LastName(entry.path);
      for (size_t pos = 0; pos < last.size();)
        name.push_back(Folded(platform::NextUtf8(last, pos)));
      if (!FoldedMatches(folded, name)) continue;
      // The zero characters keep the fields apart; without them path "a1" of size 2 and path "a"
      // of size 12 would run together.
      std::string key = entry.path;
      key += '\0';
      key += std::to_string(entry.size) + '\0' + entry.modified + '\0' +
             std::to_string(entry.modified_ns);
      auto [it, added] = by_version.try_emplace(std::move(key), found.size());
      if (added) {
        found.push_back({entry.path, entry.size, entry.modified, entry.modified_ns, {}});
      }
      // The map holds an index, as a pointer would break when found grows.
      found[it->second].copies.push_back(copy.copy);
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const FileVersionFound& a, const FileVersionFound& b) {
                     // The times of b and a are swapped to put the newest first; versions
                     // differing in size alone keep the order found.
                     return std::tie(a.path, b.modified, b.modified_ns) <
                            std::tie(b.path, a.modified, a.modified_ns);
                   });
  return found;
}

std::shared_ptr<const ArchiveListing> ListingCache::Find(
    const std::string& archive, const platform::FileVersion& version) const {
  std::lock_guard lock(mutex_);
  auto it = kept_.find(archive);
  if (it == kept_.end() || it->second.version != version) return nullptr;
  return it->second.listing;
}

void ListingCache::Keep(const std::string& archive, const platform::FileVersion& version,
                        std::shared_ptr<const ArchiveListing> listing) {
  std::lock_guard lock(mutex_);
  kept_[archive] = {version, std::move(listing)};
}

}  // namespace rezerv
