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
// - When a key occurs more than once in a section, the first occurrence counts; a section
//   whose name occurs more than once holds the keys of all its occurrences.
// CR LF, CR and LF all end a line. The text is UTF-8 (the caller decodes the file).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rezerv {

class IniDocument {
 public:
  // Values longer than this (in characters) are cut.
  static constexpr size_t kMaxValueChars = 2047;

  // Parses the whole text once; the document keeps the text and refers into it.
  explicit IniDocument(std::string text);
  IniDocument(const IniDocument&) = delete;
  IniDocument& operator=(const IniDocument&) = delete;

  class Section {
   public:
    // The value of a key under the reading rules; std::nullopt when the key is missing.
    // Linear in the number of keys of the section.
    std::optional<std::string_view> Find(std::string_view key) const;
    // As Find, the empty text for a missing key.
    std::string_view Value(std::string_view key) const { return Find(key).value_or(""); }

   private:
    friend class IniDocument;
    std::vector<std::pair<std::string, std::string_view>> entries_;  // folded key, value
  };

  // The section of that name when it exists (holds a key); nullptr otherwise.
  const Section* FindSection(std::string_view name) const;
  bool HasSection(std::string_view name) const { return FindSection(name) != nullptr; }
  // Value(section, key) under the reading rules; empty when the section or key is missing.
  std::string_view Value(std::string_view section, std::string_view key) const;

 private:
  void Parse();

  std::string text_;
  std::vector<Section> sections_;
  std::unordered_map<std::string, size_t> index_;  // folded section name -> sections_ position
};

// Builds an INI text: sections and keys in the order given, "[Section]" and "Key=Value" lines,
// each ended by CR LF. Values are written as they are, never quoted or escaped.
class IniWriter {
 public:
  void Section(std::string_view name);
  void Key(std::string_view name, std::string_view value);
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace rezerv
