/*
 * Trims, splits and measures UTF-8 text byte by byte, without checking that it is well formed. The
 * functions that return a view give a part of the caller's text, which must outlive it; the
 * splitters return copies. Character positions come from counting the bytes that do not have the
 * form 10xxxxxx, so a cut falls before the first byte of a character or at the end.
 */
#include "platform/text_rules.h"

#include <cstdint>
#include <cstring>

namespace rezerv::platform {

namespace {

// Needs an unsigned byte: a signed char would make the bytes of Cyrillic letters negative, and
// they would be trimmed as blanks.
bool IsBlank(unsigned char c) { return c <= 0x20; }

// Eight bytes at a time, for the scan of SplitLines.
constexpr uint64_t kHighBits = 0x8080808080808080ULL;
uint64_t Load8(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

}  // namespace

std::string_view Trim(std::string_view text) {
  size_t first = 0;
  while (first < text.size() && IsBlank(static_cast<unsigned char>(text[first]))) ++first;
  return TrimRight(text.substr(first));
}

std::string_view TrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && IsBlank(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(0, end);
}

std::vector<std::string> SplitTrimmed(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  while (true) {
    const size_t end = text.find(separator);
    const std::string_view piece = Trim(text.substr(0, end));
    if (!piece.empty()) pieces.emplace_back(piece);
    if (end == std::string_view::npos) return pieces;
    text.remove_prefix(end + 1);
  }
}

size_t CharCount(std::string_view utf8) {
  size_t count = 0;
  for (char ch : utf8) {
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++count;
  }
  return count;
}

namespace {
// Byte offset of the character with 0-based index n (or the text's size).
size_t OffsetOfChar(std::string_view utf8, size_t n) {
  size_t pos = 0;
  size_t seen = 0;
  while (pos < utf8.size()) {
    if ((static_cast<unsigned char>(utf8[pos]) & 0xC0) != 0x80) {
      if (seen == n) return pos;
      ++seen;
    }
    ++pos;
  }
  return utf8.size();
}
}  // namespace

std::string_view FirstChars(std::string_view utf8, size_t n) {
  return utf8.substr(0, OffsetOfChar(utf8, n));
}

std::string_view CharSlice(std::string_view utf8, size_t first, size_t count) {
  // Position 0 counts as 1; otherwise first - 1 would wrap to the largest size_t and the slice
  // would be empty.
  if (first == 0) first = 1;
  size_t begin = OffsetOfChar(utf8, first - 1);
  std::string_view rest = utf8.substr(begin);
  return rest.substr(0, OffsetOfChar(rest, count));
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  const char* data = text.data();
  const size_t size = text.size();
  size_t start = 0;
  size_t i = 0;
  while (i < size) {
    // Skip eight bytes at a time while none of them can be CR or LF (both below 0x0E).
    if (i + 8 <= size) {
      const uint64_t word = Load8(data + i);
      // A byte below 0x0E borrows and gets its high bit set: LF gives 0x0A - 0x0E = 0xFC, while
      // 'a' gives 0x53. Bytes from 0x80 up are masked out by ~word. A tab or a neighbour's borrow
      // can set a bit too, which only costs a step of one byte; a CR or LF is never skipped.
      const uint64_t below = (word - 0x0E0E0E0E0E0E0E0EULL) & ~word & kHighBits;
      if (below == 0) {
        i += 8;
        continue;
      }
    }
    const char c = data[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(data + start, i - start);
      // Steps over the LF of a CR LF pair, which would otherwise add an empty line.
      if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
      start = i + 1;
    }
    ++i;
  }
  if (start < size) lines.emplace_back(data + start, size - start);
  return lines;
}

std::string JoinLinesCrlf(const std::vector<std::string>& lines) {
  size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  std::string out;
  out.reserve(size);
  for (const auto& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

}  // namespace rezerv::platform
