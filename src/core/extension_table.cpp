/*
 * Keeps the found and typed file types as rows, with an index from each extension to its row
 * numbers. Lookups turn the extension into its key first, then read the rows through the index.
 * Adding a row extends both structures, while removing rows shifts the numbers and so rebuilds the
 * index. List reduces the rows to one entry per type, and ComposeExceptions turns the unticked
 * entries into the text that ApplyStoredExceptions reads back.
 */
#include "core/extension_table.h"

#include <algorithm>
#include <optional>

#include "core/exception_entries.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"

namespace rezerv {

namespace {

// The key of an extension without copying it where names are case-sensitive.
class Key {
 public:
  // view_ points either at the caller's text or at owned_ in this same object, so a Key must not
  // outlive its argument and is used in place rather than copied.
  explicit Key(std::string_view extension) {
    if constexpr (platform::kCaseSensitiveNames) {
      view_ = extension;
    } else {
      owned_ = platform::AnsiLowerCase(extension);
      view_ = owned_;
    }
  }
  std::string_view view() const { return view_; }

 private:
  std::string owned_;
  std::string_view view_;
};

}  // namespace

void ExtensionTable::Clear() {
  rows_.clear();
  index_.clear();
}

// The list found is never empty, as an index entry is made only together with a row; callers rely
// on this for back() and front(). The pointer holds until the index is cleared or rebuilt.
const std::vector<size_t>* ExtensionTable::RowsOf(std::string_view key) const {
  const auto found = index_.find(key);
  return found == index_.end() ? nullptr : &found->second;
}

bool ExtensionTable::IsKnown(std::string_view extension, std::string_view root,
                             bool& left_out) const {
  if (extension.empty()) return true;
  const Key key(extension);
  const std::vector<size_t>* rows = RowsOf(key.view());
  if (rows == nullptr) return false;
  // Written before the root is compared, so the caller gets the state even when the answer is
  // false; AddFound depends on that.
  left_out = rows_[rows->back()].left_out;
  // A scan appends the rows of its root last, so the last row of the type is the usual answer;
  // the others are looked at only when it is not (a root scanned before the last ones).
  if (rows_[rows->back()].root == root) return true;
  return std::any_of(rows->begin(), rows->end() - 1,
                     [&](size_t row) { return rows_[row].root == root; });
}

void ExtensionTable::Append(std::string_view root, std::string extension, bool left_out) {
  // The index goes first: rows_.size() is still the number of the row to come, and extension has
  // not been moved from yet.
  index_[extension].push_back(rows_.size());
  rows_.push_back({std::string(root), std::move(extension), left_out});
}

void ExtensionTable::Reindex() {
  index_.clear();
  for (size_t row = 0; row < rows_.size(); ++row) index_[rows_[row].extension].push_back(row);
}

void ExtensionTable::AddFound(std::string_view root, std::string_view extension) {
  // Stays false for a type without rows. If doc is already left out under "/a", IsKnown sets it to
  // true and the new row under "/b" starts left out as well.
  bool left_out = false;
  if (IsKnown(extension, root, left_out)) return;
  Append(root, FileTypeKey(extension), left_out);
}

void ExtensionTable::AddTyped(std::string_view text) {
  const std::string_view typed = platform::Trim(text);
  bool left_out = true;
  if (IsKnown(typed, kManualTypingRoot, left_out)) return;
  Append(kManualTypingRoot, FileTypeKey(typed), true);
}

void ExtensionTable::RemoveRoot(std::string_view root) {
  const auto first = std::find_if(rows_.begin(), rows_.end(),
                                  [&](const ExtensionRow& row) { return row.root == root; });
  if (first == rows_.end()) return;
  // Ends at the first row of another root, so the removal relies on the rows of a root standing
  // next to each other.
  const auto after =
      std::find_if(first, rows_.end(), [&](const ExtensionRow& row) { return row.root != root; });
  rows_.erase(first, after);
  Reindex();
}

void ExtensionTable::SetLeftOut(std::string_view extension, bool left_out) {
  const Key key(extension);
  if (const std::vector<size_t>* rows = RowsOf(key.view())) {
    for (size_t row : *rows) rows_[row].left_out = left_out;
  }
}

void ExtensionTable::SetAllLeftOut(bool left_out) {
  for (ExtensionRow& row : rows_) row.left_out = left_out;
}

void ExtensionTable::ApplyStoredExceptions(std::string_view exceptions) {
  // Clears earlier marks first, so a type that the value no longer names becomes included again.
  SetAllLeftOut(false);
  for (const std::string& entry : ReadExceptionEntries(exceptions)) {
    const Key key(entry);
    if (const std::vector<size_t>* rows = RowsOf(key.view())) {
      for (size_t row : *rows) rows_[row].left_out = true;
    } else {
      // The new row is indexed at once, so a repeated entry, as in "bak; bak", finds it and adds
      // no second one.
      Append(kManualTypingRoot, std::string(key.view()), true);
    }
  }
}

std::vector<ListedExtension> ExtensionTable::List() const {
  struct Sorted {
    std::string key;
    ListedExtension entry;
  };
  std::vector<Sorted> sorted;
  sorted.reserve(index_.size());
  for (const auto& [extension, rows] : index_) {
    sorted.push_back(
        {platform::AnsiLowerCase(extension), {extension, !rows_[rows.front()].left_out}});
  }
  std::sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
    // The index has no fixed order, so the tie-break on exact text is what keeps "DOC" and "doc"
    // in the same order each time.
    return a.key != b.key ? a.key < b.key : a.entry.extension < b.entry.extension;
  });
  std::vector<ListedExtension> list;
  list.reserve(sorted.size());
  for (Sorted& s : sorted) list.push_back(std::move(s.entry));
  return list;
}

std::string ComposeExceptions(const std::vector<ListedExtension>& list) {
  std::string value;
  for (const ListedExtension& entry : list) {
    if (!entry.included) value += entry.extension + "; ";
  }
  return value;
}

std::string_view FileExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  // Only the last dot counts: "archive.tar.gz" gives "gz", and a name such as ".profile" gives
  // "profile".
  if (dot == std::string_view::npos) return {};
  return platform::Trim(name.substr(dot + 1));
}

// The text is copied while the temporary Key still exists, because its view may point into it.
std::string FileTypeKey(std::string_view extension) { return std::string(Key(extension).view()); }

bool CanListExtension(std::string_view extension) {
  const bool odd_character = std::any_of(extension.begin(), extension.end(), [](char c) {
    // Where char is signed, bytes of non-ASCII letters are negative and would pass for control
    // characters without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == ';' || c == '*' || c == '?';
  });
  return !odd_character && platform::IsValidUtf8(extension);
}

}  // namespace rezerv
