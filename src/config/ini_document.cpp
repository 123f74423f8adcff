#include "config/ini_document.h"

#include <algorithm>
#include <cstring>

#include "platform/error.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"

namespace rezerv {

namespace {

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// True when two names fold to the same text. Only an ASCII name can fold to an ASCII text, so
// the usual case compares in place.
bool SameName(std::string_view a, std::string_view b) {
  if (!IsAscii(a) || !IsAscii(b)) return IniDocument::FoldName(a) == IniDocument::FoldName(b);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

std::string_view ReadValue(std::string_view raw) {
  std::string_view value = platform::Trim(raw);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return platform::FirstChars(value, IniDocument::kMaxValueChars);
}

// How often c occurs in text (memchr finds each in a few instructions per 32 bytes).
size_t CountOf(std::string_view text, char c) {
  size_t count = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    p = static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p)));
    if (p == nullptr) break;
    ++count;
    ++p;
  }
  return count;
}

}  // namespace

bool IniDocument::Section::IsCut(std::string_view key) const {
  const std::optional<std::string_view> value = Find(key);
  if (!value || platform::CharCount(*value) < kMaxValueChars) return false;
  // The value refers into the text: what its line holds after it, besides the closing quote.
  const std::string& text = document_->text_;
  std::string_view rest(value->data() + value->size(),
                        text.data() + text.size() - (value->data() + value->size()));
  rest = platform::Trim(rest.substr(0, rest.find_first_of("\r\n")));
  return !(rest.empty() || (rest.size() == 1 && (rest[0] == '"' || rest[0] == '\'')));
}

namespace {

// The next line of rest (without its ending); rest loses the line and its ending.
std::string_view NextLine(std::string_view& rest) {
  size_t end = 0;
  while (end < rest.size() && rest[end] != '\r' && rest[end] != '\n') ++end;
  const std::string_view line = rest.substr(0, end);
  if (end < rest.size()) {
    end += rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1;
  }
  rest.remove_prefix(end);
  return line;
}

}  // namespace

std::string IniDocument::FoldName(std::string_view name) {
  name = platform::Trim(name);
  if (!IsAscii(name)) return platform::AnsiLowerCase(name);
  std::string folded(name);
  for (char& c : folded) c = AsciiLower(c);
  return folded;
}

std::optional<std::string_view> IniDocument::Section::Find(std::string_view key) const {
  key = platform::Trim(key);
  for (uint32_t i = begin_; i < end_; ++i) {
    if (SameName(document_->KeyOf(i), key)) return document_->ValueOf(i);
  }
  return std::nullopt;
}

IniDocument::IniDocument(std::string text) : text_(std::move(text)) {
  if (text_.size() > UINT32_MAX) throw Error("Конфигурационный файл больше 4 ГБ");
  Parse();
}

void IniDocument::Parse() {
  // The vectors are sized once, from counts of the line feeds and of the brackets that may open
  // a section: grown step by step, a large file's vectors would be copied and their memory
  // touched twice over, which makes the load grow faster than the file. (A file whose lines end
  // in CR alone grows them as it goes.)
  // A key needs a line and an equals sign: the smaller count bounds the keys.
  entries_.reserve(std::min(CountOf(text_, '\n') + 1, CountOf(text_, '=')));
  sections_.reserve(CountOf(text_, '[') + 1);
  std::string_view rest = text_;
  bool in_section = false;
  bool open = false;      // the current header already has its Section
  std::string_view name;  // of the current header, as written
  while (!rest.empty()) {
    const std::string_view line = platform::Trim(NextLine(rest));
    if (line.starts_with('[')) {
      const std::string_view inside = line.substr(1);
      name = platform::Trim(inside.substr(0, inside.find(']')));
      in_section = true;
      open = false;
      continue;
    }
    const size_t equals = line.find('=');
    if (!in_section || equals == std::string_view::npos) continue;
    const std::string_view key = platform::Trim(line.substr(0, equals));
    if (key.empty()) continue;

    const auto position = static_cast<uint32_t>(entries_.size());
    const std::string_view value = ReadValue(line.substr(equals + 1));
    auto place = [this](std::string_view part) {
      return part.empty() ? 0u : static_cast<uint32_t>(part.data() - text_.data());
    };
    entries_.push_back({place(key), static_cast<uint32_t>(key.size()), place(value),
                        static_cast<uint32_t>(value.size())});
    if (!open) {
      Section& section = sections_.emplace_back();
      section.document_ = this;
      section.folded_ = static_cast<uint32_t>(folded_names_.size());
      folded_names_ += FoldName(name);
      section.folded_size_ = static_cast<uint32_t>(folded_names_.size() - section.folded_);
      section.written_ = place(name);
      section.written_size_ = static_cast<uint32_t>(name.size());
      section.begin_ = position;
      open = true;
    }
    sections_.back().end_ = position + 1;
  }
  folded_names_.shrink_to_fit();
}

void IniDocument::ReleaseIndex() {
  std::vector<Entry>().swap(entries_);
  std::vector<Section>().swap(sections_);
  std::string().swap(folded_names_);
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const {
  const std::string folded = FoldName(name);
  for (const Section& section : sections_) {
    if (section.FoldedName() == folded) return &section;
  }
  return nullptr;
}

std::string_view IniDocument::Value(std::string_view section, std::string_view key) const {
  const Section* found = FindSection(section);
  return found == nullptr ? std::string_view() : found->Value(key);
}

void IniWriter::Section(std::string_view name) {
  section_ = name;
  text_.append(1, '[').append(name).append("]\r\n");
}

void IniWriter::Key(std::string_view name, std::string_view value) {
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    throw Error("[" + section_ + "] " + std::string(name) +
                ": значение содержит перевод строки или нулевой байт. Конфигурационный файл не "
                "записан!");
  }
  text_.append(name).append(1, '=').append(value).append("\r\n");
}

std::optional<std::string> FindValueWithNul(const IniDocument& ini) {
  for (const IniDocument::Section& section : ini.Sections()) {
    for (size_t i = 0; i < section.KeyCount(); ++i) {
      if (section.ValueAt(i).find('\0') != std::string_view::npos) {
        return "[" + std::string(section.Name()) + "] " + std::string(section.KeyAt(i));
      }
    }
  }
  return std::nullopt;
}

}  // namespace rezerv
