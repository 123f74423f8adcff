#pragma once
// An INI text ("[Section]" lines and "Key=Value" lines), read in one pass, and its writer.
//
// Reading rules:
// - Section and key names match without regard to letter case (Latin and Cyrillic, as
//   platform::AnsiLowerCase folds them); names are trimmed of blanks and control characters.
// - A value is the text after the first '=' of its line, trimmed of blanks and control
//   characters; a value that begins and ends with the same quote character (two '"' or two
//   '\'') loses those two quotes; then only its first kMaxValueChars characters are kept.
// - A missing section or key reads as the empty text.
// - A section exists when it holds at least one key. Lines before the first section, lines
//   without '=' and lines with an empty key name hold no key.
// - When a name occurs more than once, the first occurrence counts: the first section of that
//   name that holds a key, and in it the first line of the key.
// CR LF, CR and LF all end a line. The text is UTF-8 (the caller decodes the file).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rezerv {

class IniDocument {
 public:
  // Values longer than this (in characters) are cut.
  static constexpr size_t kMaxValueChars = 2047;

  // Parses the whole text once; the document keeps the text and refers into it. Throws Error
  // for a text of 4 GiB or more.
  explicit IniDocument(std::string text);
  IniDocument(const IniDocument&) = delete;
  IniDocument& operator=(const IniDocument&) = delete;

  class Section {
   public:
    // The name, trimmed and case-folded ("task1" for "[ TASK1 ]").
    std::string_view FoldedName() const {
      return std::string_view(document_->folded_names_).substr(folded_, folded_size_);
    }
    // The name as the text writes it, trimmed ("TASK1" for "[ TASK1 ]").
    std::string_view Name() const {
      return std::string_view(document_->text_).substr(written_, written_size_);
    }
    // The keys as the text writes them (trimmed) with their values under the reading rules, in
    // the order of the text, a repeated key included.
    size_t KeyCount() const { return end_ - begin_; }
    std::string_view KeyAt(size_t i) const { return document_->KeyOf(begin_ + i); }
    std::string_view ValueAt(size_t i) const { return document_->ValueOf(begin_ + i); }
    // The value of a key under the reading rules; std::nullopt when the key is missing.
    // Linear in the number of keys of the section.
    std::optional<std::string_view> Find(std::string_view key) const;
    // As Find, the empty text for a missing key.
    std::string_view Value(std::string_view key) const { return Find(key).value_or(""); }
    // Whether the value of a key was cut at kMaxValueChars characters (the line held more).
    bool IsCut(std::string_view key) const;

   private:
    friend class IniDocument;
    // Places rather than strings and views, so that a file of a million sections holds a third
    // of the memory for them: the folded name in folded_names_, the written one in the text.
    const IniDocument* document_ = nullptr;
    uint32_t folded_ = 0;
    uint32_t folded_size_ = 0;
    uint32_t written_ = 0;
    uint32_t written_size_ = 0;
    uint32_t begin_ = 0;  // its keys: entries_[begin_, end_)
    uint32_t end_ = 0;
  };

  // Every section that holds a key, in the order of the text (a name may recur: the first
  // counts). For callers that visit many sections in one pass.
  const std::vector<Section>& Sections() const { return sections_; }
  // The section of that name when it exists (holds a key); nullptr otherwise. Linear in the
  // number of sections.
  const Section* FindSection(std::string_view name) const;
  bool HasSection(std::string_view name) const { return FindSection(name) != nullptr; }
  // Value(section, key) under the reading rules; empty when the section or key is missing.
  std::string_view Value(std::string_view section, std::string_view key) const;

  // The case fold under which names match.
  static std::string FoldName(std::string_view name);

  // The whole text; every name and value of the document is a view into it.
  std::string_view Text() const { return text_; }
  // Lets go of the sections and keys (the index), keeping the text, for a reader that has taken
  // the places of the values it needs and makes its own records of them: a large file's index
  // is then not held beside them. The document has no sections afterwards.
  void ReleaseIndex();

 private:
  // A key (as written, trimmed) and its value, as places in text_: four 32-bit numbers rather
  // than two views, so that the entries of a large file take half the memory.
  struct Entry {
    uint32_t key;
    uint32_t key_size;
    uint32_t value;
    uint32_t value_size;
  };

  void Parse();
  std::string_view KeyOf(size_t entry) const {
    return {text_.data() + entries_[entry].key, entries_[entry].key_size};
  }
  std::string_view ValueOf(size_t entry) const {
    return {text_.data() + entries_[entry].value, entries_[entry].value_size};
  }

  std::string text_;
  std::string folded_names_;       // the folded names of the sections, one after the other
  std::vector<Entry> entries_;     // every key of the text, in the order of the text
  std::vector<Section> sections_;  // one per section header that holds keys
};

// Builds an INI text: sections and keys in the order given, "[Section]" and "Key=Value" lines,
// each ended by CR LF. Values are written as they are, never quoted or escaped.
class IniWriter {
 public:
  void Section(std::string_view name);
  // Throws Error naming the section and the key for a value that holds a CR, an LF or a NUL:
  // written, it would come back as other lines, with keys and sections of its own, or cut. The
  // text built so far is then incomplete and must not be written.
  void Key(std::string_view name, std::string_view value);
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::string section_;
};

// The first value of a document that holds a NUL, as "[Section] Key"; std::nullopt when none
// does. A NUL inside a value is damage: a name cut there at a system call is another name than
// the one the program logs.
std::optional<std::string> FindValueWithNul(const IniDocument& ini);

}  // namespace rezerv
