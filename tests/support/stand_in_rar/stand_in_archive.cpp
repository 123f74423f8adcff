/*
 * Turns archiver runs into the bytes of the archive format and back, and answers which version of
 * a path counts. Parsing checks the magic, then cuts run after run off the front of one
 * string_view until it is empty. Each Take helper shortens the view it is handed, so the calls
 * have to follow the order of the fields. The first mismatch gives std::nullopt for the whole
 * archive, never a partial one. FormatStandInRun and TakeRun describe the same layout and have to
 * change together.
 */
#include "stand_in_rar/stand_in_archive.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/wide_path.h"

namespace rezerv::testing {

namespace {

// Cuts the next "\n"-ended line off the front of bytes.
std::optional<std::string_view> TakeLine(std::string_view& bytes) {
  const size_t end = bytes.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = bytes.substr(0, end);
  bytes.remove_prefix(end + 1);
  return line;
}

// Cuts the next blank-separated word off the front of line.
std::string_view TakeWord(std::string_view& line) {
  const size_t end = line.find(' ');
  std::string_view word = line.substr(0, end);
  line.remove_prefix(end == std::string_view::npos ? line.size() : end + 1);
  return word;
}

// The whole word has to be a number that fits: "12x", an empty word and an overflowing value all
// fail. The word is cut off even then, so a caller cannot retry and has to give up.
template <typename Number>
bool TakeNumber(std::string_view& line, Number& value) {
  const std::string_view word = TakeWord(line);
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size() && !word.empty();
}

std::optional<StandInRun> TakeRun(std::string_view& bytes) {
  std::optional<std::string_view> header = TakeLine(bytes);
  if (!header || TakeWord(*header) != "run") return std::nullopt;
  StandInRun run;
  const std::string_view hash = TakeWord(*header);
  if (hash.empty()) return std::nullopt;
  if (hash != "-") run.password_hash = std::string(hash);
  size_t count = 0;
  // Nothing may follow the count: "run - 2 x" is refused.
  if (!TakeNumber(*header, count) || !header->empty()) return std::nullopt;
  for (size_t i = 0; i < count; ++i) {
    std::optional<std::string_view> line = TakeLine(bytes);
    size_t path_length = 0;
    StandInEntry entry;
    const std::string_view kind = line ? TakeWord(*line) : std::string_view();
    entry.link = kind == "link";
    // A missing line is tested before it is dereferenced. The path length is compared first, so
    // the subtraction cannot wrap below zero; a sum of two lengths taken from the bytes could
    // overflow.
    if (!line || (kind != "file" && !entry.link) || !TakeNumber(*line, entry.method) ||
        !TakeNumber(*line, entry.size) || !TakeNumber(*line, path_length) || !line->empty() ||
        bytes.size() < path_length || bytes.size() - path_length < entry.size) {
      return std::nullopt;
    }
    // Path and content are cut by length, not searched for an end, so both may hold newlines or
    // text that looks like a header.
    entry.path = bytes.substr(0, path_length);
    entry.content = bytes.substr(path_length, entry.size);
    bytes.remove_prefix(path_length + entry.size);
    run.entries.push_back(std::move(entry));
  }
  return run;
}

}  // namespace

std::vector<StandInEntry> StandInArchive::Entries() const {
  std::vector<StandInEntry> entries;
  for (const StandInRun& run : runs) {
    for (const StandInEntry& entry : run.entries) {
      auto same = [&](const StandInEntry& e) { return e.path == entry.path; };
      auto it = std::find_if(entries.begin(), entries.end(), same);
      // A replaced entry keeps its first place: a, b and then a again gives the new a, then b.
      if (it == entries.end()) {
        entries.push_back(entry);
      } else {
        *it = entry;
      }
    }
  }
  return entries;
}

const StandInEntry* StandInArchive::Find(std::string_view path) const {
  const StandInEntry* found = nullptr;
  for (const StandInRun& run : runs) {
    for (const StandInEntry& entry : run.entries) {
      // The loop does not stop at a match, because the last entry with the path is the one that
      // counts. The pointer leads into runs and holds only while the archive lives and runs is
      // unchanged.
      if (entry.path == path) found = &entry;
    }
  }
  return found;
}

std::string FormatStandInRun(const StandInRun& run) {
  std::ostringstream out;
  out << "run " << run.password_hash.value_or("-") << ' ' << run.entries.size() << '\n';
  for (const StandInEntry& entry : run.entries) {
    // The size written is that of content, not entry.size, so the header fits the bytes that
    // follow it.
    out << (entry.link ? "link " : "file ") << entry.method << ' ' << entry.content.size() << ' '
        << entry.path.size() << '\n'
        << entry.path << entry.content;
  }
  return out.str();
}

std::optional<StandInArchive> ParseStandInArchive(std::string_view bytes) {
  if (!bytes.starts_with(kStandInMagic)) return std::nullopt;
  bytes.remove_prefix(kStandInMagic.size());
  StandInArchive archive;
  while (!bytes.empty()) {
    std::optional<StandInRun> run = TakeRun(bytes);
    if (!run) return std::nullopt;
    archive.runs.push_back(std::move(*run));
  }
  return archive;
}

std::optional<StandInArchive> ReadStandInArchive(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return ParseStandInArchive(bytes);
}

std::string StandInPasswordHash(std::string_view password) {
  unsigned char hash[crypto_generichash_BYTES];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(password.data()),
                     password.size(), nullptr, 0);
  // Two hex digits for each byte and the terminating zero that sodium_bin2hex adds.
  char hex[2 * sizeof hash + 1];
  sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
  return hex;
}

std::string StandInStoredPath(std::string_view file_path) {
  std::string stored = Utf8Of(PathOf(std::string(file_path)).lexically_normal().relative_path());
#ifdef _WIN32
  std::replace(stored.begin(), stored.end(), '\\', '/');
#endif
  return stored;
}

}  // namespace rezerv::testing
