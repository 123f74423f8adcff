#include "config/ini_document.h"

#include "platform/text_codec.h"

namespace rezerv {

namespace {

// The case fold of names: ASCII texts directly, others as the system lower-cases them.
std::string FoldName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (static_cast<unsigned char>(c) >= 0x80) return platform::AnsiLowerCase(name);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return folded;
}

std::string_view ReadValue(std::string_view raw) {
  std::string_view value = platform::Trim(raw);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return platform::FirstChars(value, IniDocument::kMaxValueChars);
}

}  // namespace

std::optional<std::string_view> IniDocument::Section::Find(std::string_view key) const {
  const std::string folded = FoldName(platform::Trim(key));
  for (const auto& [name, value] : entries_) {
    if (name == folded) return value;
  }
  return std::nullopt;
}

IniDocument::IniDocument(std::string text) : text_(std::move(text)) { Parse(); }

void IniDocument::Parse() {
  constexpr size_t kNone = static_cast<size_t>(-1);
  std::string_view rest = text_;
  size_t current = kNone;     // section that takes the keys that follow
  std::string pending;        // folded name of a section header that has no key yet
  bool in_section = false;
  while (!rest.empty()) {
    const size_t end = rest.find_first_of("\r\n");
    std::string_view line = rest.substr(0, end);
    if (end == std::string_view::npos) {
      rest = {};
    } else {
      const bool crlf = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
      rest.remove_prefix(end + (crlf ? 2 : 1));
    }

    line = platform::Trim(line);
    if (line.starts_with('[')) {
      std::string_view name = line.substr(1);
      name = platform::Trim(name.substr(0, name.find(']')));
      pending = FoldName(name);
      auto it = index_.find(pending);
      current = it == index_.end() ? kNone : it->second;
      in_section = true;
      continue;
    }
    const size_t equals = line.find('=');
    if (!in_section || equals == std::string_view::npos) continue;
    std::string key = FoldName(platform::Trim(line.substr(0, equals)));
    if (key.empty()) continue;
    if (current == kNone) {
      current = sections_.size();
      sections_.emplace_back();
      index_.emplace(pending, current);
    }
    sections_[current].entries_.emplace_back(std::move(key), ReadValue(line.substr(equals + 1)));
  }
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const {
  auto it = index_.find(FoldName(platform::Trim(name)));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

std::string_view IniDocument::Value(std::string_view section, std::string_view key) const {
  const Section* found = FindSection(section);
  return found == nullptr ? std::string_view() : found->Value(key);
}

void IniWriter::Section(std::string_view name) {
  text_.append(1, '[').append(name).append("]\r\n");
}

void IniWriter::Key(std::string_view name, std::string_view value) {
  text_.append(name).append(1, '=').append(value).append("\r\n");
}

}  // namespace rezerv
