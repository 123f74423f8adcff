#pragma once
// The extension table of the task editor: which file types were found under which source
// folder, and whether each is archived or left out. The editor's extension list is always built
// from it, and its unticked entries become the task's Exceptions value.
//
// Each row records one extension under one root: the source folder (as the folder list holds
// it) under whose tree a file of that type was found, or kManualTypingRoot for a type typed by
// hand or restored from a stored Exceptions value without any scanned file of that type. Rows
// are only appended, so the rows of one root form one block in the order they were found, and
// there is at most one row per (root, extension).
//
// Letter case: where file names ignore case, extensions are stored lower-cased; where they do
// not (POSIX), an extension keeps its case and "DOC" and "doc" are two types, since the
// archiver matches its masks by case there (FileTypeKey).

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rezerv {

inline constexpr std::string_view kManualTypingRoot = "# manual typing";

struct ExtensionRow {
  std::string root;
  std::string extension;  // without the dot, by FileTypeKey
  bool left_out = false;  // the marker "unchecked"; false: archived (ticked)
  friend bool operator==(const ExtensionRow&, const ExtensionRow&) = default;
};

// One entry of the extension list.
struct ListedExtension {
  std::string extension;
  bool included = true;  // ticked
  friend bool operator==(const ListedExtension&, const ListedExtension&) = default;
};

class ExtensionTable {
 public:
  const std::vector<ExtensionRow>& rows() const { return rows_; }
  bool empty() const { return rows_.empty(); }
  void Clear();

  // Whether (root, extension) has a row; an empty extension counts as known. Sets left_out to
  // the state of the last row of that extension under any root, and leaves it alone when there
  // is none.
  bool IsKnown(std::string_view extension, std::string_view root, bool& left_out) const;

  // A file type found under root by the scan: appended unless known, left out exactly when the
  // same type is left out under the roots scanned before (its last row), included when new.
  void AddFound(std::string_view root, std::string_view extension);
  // A type typed by hand (trimmed): appended under kManualTypingRoot, left out, unless it is
  // empty or already typed.
  void AddTyped(std::string_view text);
  // Removes the block of a root; the other rows keep their order.
  void RemoveRoot(std::string_view root);

  // Every row of that extension (FileTypeKey) gets the state.
  void SetLeftOut(std::string_view extension, bool left_out);
  void SetAllLeftOut(bool left_out);

  // Marks the entries of a stored Exceptions value as left out, every other row as included:
  // the value is cut by the backup run's rule (ReadExceptionEntries), each entry matched by
  // FileTypeKey; an entry without a row gets a kManualTypingRoot row. So every stored entry is
  // still in the list, unticked, and the Exceptions value composed from it keeps it.
  void ApplyStoredExceptions(std::string_view exceptions);

  // The extension list: every extension once, with the state of its first row, sorted with
  // letter case ignored (ties by their exact text).
  std::vector<ListedExtension> List() const;

 private:
  struct Transparent {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
  };
  using Index = std::unordered_map<std::string, std::vector<size_t>, Transparent, Transparent>;

  void Append(std::string_view root, std::string extension, bool left_out);
  void Reindex();
  const std::vector<size_t>* RowsOf(std::string_view key) const;

  std::vector<ExtensionRow> rows_;
  Index index_;  // extension -> its rows, in table order
};

// The Exceptions value of a list: every unticked entry, in list order, followed by "; ".
// With bak and tmp unticked: "bak; tmp; ".
std::string ComposeExceptions(const std::vector<ListedExtension>& list);

// The text after the last "." of a file name, trimmed of blanks and control characters; empty
// when the name has no ".".
std::string_view FileExtension(std::string_view name);

// An extension as the table holds it: lower-cased where file names ignore case, unchanged
// where they do not.
std::string FileTypeKey(std::string_view extension);

// Whether a found extension may be listed: one holding a control character, ";" (which would
// cut the Exceptions value), a wildcard "*" or "?" (whose mask would leave out other types) or
// bytes that are not UTF-8 is not listed, and its files stay archived.
bool CanListExtension(std::string_view extension);

}  // namespace rezerv
