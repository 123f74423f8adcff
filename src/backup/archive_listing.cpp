/*
 * Gets the contents of an archive by running the archiver and turning its printed listing into
 * entries. ReadCopyListing starts the child with ListingArguments, waits for it, reads its output
 * from a scratch file and parses that text when the run succeeded. ParseTechnicalListing goes
 * through the text line by line and gathers fields in a single Block: Take fills it, and Close
 * stores or drops it and starts a new one. A block ends at a blank line, at a second name or at
 * the end of the text.
 */
#include "backup/archive_listing.h"

#include <memory>
#include <string_view>
#include <utility>

#include "backup/archiver.h"
#include "backup/scratch_files.h"
#include "platform/child_locale.h"
#include "platform/paths.h"
#include "platform/text_rules.h"

namespace rezerv {

namespace {

// "-rwsr-xr-x" or "drwxrwxrwt" as permission bits; 0 for attributes of another system.
unsigned ModeOf(std::string_view attributes) {
  // One character for the entry's type and nine for the permissions make ten. Another length, such
  // as the seven of "..A....", gives 0.
  if (attributes.size() != 10) return 0;
  unsigned mode = 0;
  static constexpr unsigned kBits[9] = {0400, 0200, 0100, 040, 020, 010, 04, 02, 01};
  for (size_t i = 0; i < 9; ++i) {
    const char c = attributes[i + 1];
    if (c == '-') continue;
    const bool execute_slot = i % 3 == 2;
    // A special bit shares the execute slot of its triple. A small letter means execute is set as
    // well, a capital that it is not: in "-rwsr-xr-x" the 's' at i = 2 adds 04000 and 0100, which
    // makes 04755 in all.
    if (execute_slot && (c == 's' || c == 'S' || c == 't' || c == 'T')) {
      mode |= i == 2 ? 04000u : i == 5 ? 02000u : 01000u;
      if (c == 's' || c == 't') mode |= kBits[i];
    } else {
      mode |= kBits[i];
    }
  }
  return mode;
}

// A type without a value here, such as "Service", makes Close drop its block.
std::optional<ArchiveEntryKind> KindOf(std::string_view type) {
  if (type == "File") return ArchiveEntryKind::kFile;
  if (type == "Directory") return ArchiveEntryKind::kFolder;
  if (type.ends_with("symbolic link") || type == "Junction") return ArchiveEntryKind::kLink;
  return std::nullopt;
}

uint64_t NumberOf(std::string_view text) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// One block of "Key: value" lines while it is read.
struct Block {
  ArchiveEntry entry;
  bool named = false;
  // Kept apart from entry.kind, whose default is kFile and so could not show that no usable type
  // was read.
  std::optional<ArchiveEntryKind> kind;
};

void Take(Block& block, std::string_view key, std::string_view value) {
  if (key == "Name") {
    // The Windows archiver prints "\" between the names; the stored paths are kept with "/".
    // Elsewhere "\" is a character of a name and stays one.
    block.entry.path = std::string(value);
    for (char& c : block.entry.path) {
      if (platform::IsPathSeparator(c)) c = '/';
    }
    block.named = true;
  } else if (key == "Type") {
    block.kind = KindOf(value);
  } else if (key == "Size") {
    block.entry.size = NumberOf(value);
  } else if (key == "mtime") {
    const size_t comma = value.find(',');
    block.entry.modified = std::string(value.substr(0, comma));
    if (comma != std::string_view::npos) {
      std::string digits(value.substr(comma + 1, 9));
      // The digits are a decimal fraction, so they are padded on the right: ",12" becomes
      // "120000000", not 12 nanoseconds.
      digits.resize(9, '0');
      block.entry.modified_ns = static_cast<uint32_t>(NumberOf(digits));
    }
  } else if (key == "Attributes") {
    block.entry.mode = ModeOf(value);
  } else if (key == "Unix owner") {
    const size_t colon = value.find(':');
    block.entry.owner = std::string(value.substr(0, colon));
    if (colon != std::string_view::npos) block.entry.group = std::string(value.substr(colon + 1));
  } else if (key == "Target") {
    block.entry.link_target = std::string(value);
  }
}

void Close(Block& block, ArchiveListing& listing) {
  // Header lines have no name and service blocks no kind, so neither becomes an entry.
  if (block.named && block.kind && !block.entry.path.empty()) {
    block.entry.kind = *block.kind;
    listing.entries.push_back(std::move(block.entry));
  }
  block = Block{};
}

}  // namespace

ArchiveListing ParseTechnicalListing(std::string_view output) {
  ArchiveListing listing;
  Block block;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) {
      Close(block, listing);
      continue;
    }
    line.remove_prefix(first);
    // The first ": " splits the line, so "Name: a: b.txt" keeps "a: b.txt" as its value.
    const size_t colon = line.find(": ");
    if (colon == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, colon);
    // Before the first name the block is still unnamed, which marks the archive's header. Whole
    // items between commas are compared, so "no recovery record kept" does not count.
    if (key == "Details" && !block.named) {
      for (std::string_view rest = line.substr(colon + 2); !rest.empty();) {
        const size_t comma = rest.find(',');
        if (platform::Trim(rest.substr(0, comma)) == "recovery record") {
          listing.recovery_record = true;
        }
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      }
    }
    // A new entry begins with its name, also when no blank line came before it.
    if (key == "Name" && block.named) Close(block, listing);
    Take(block, key, line.substr(colon + 2));
  }
  // The last block may end with the text, without a blank line after it.
  Close(block, listing);
  return listing;
}

std::vector<std::string> ListingArguments(const std::string& archive, const std::string& password,
                                          const std::string& error_log) {
  return {"lt",
          "-y",
          PasswordSwitch(password),
          "-idcdp",
          "-ilog" + NotASwitch(error_log),
          NotASwitch(archive)};
}

ListingRead ReadCopyListing(platform::System& system, const std::string& program,
                            const std::string& scratch_dir, const std::string& archive,
                            const std::string& password) {
  const ScratchFiles scratch = NewScratchFiles(system, scratch_dir, "listing");
  std::vector<std::string> args = ListingArguments(archive, password, scratch.error_log);
  std::unique_ptr<platform::ChildProcess> child = system.StartProcessWithInput(
      program, args, platform::Utf8LocaleForChild(system), scratch.output, PasswordInput(password));
  // Assigning zeros of the same length overwrites the characters, where clear() would just shorten
  // the string. It has to come after the start, which needs the arguments.
  for (std::string& arg : args) arg.assign(arg.size(), '\0');  // the password on Windows
  std::optional<platform::ProcessEnd> end;
  // Without a child, end stays empty, and the outcome is read as that of a run that never started.
  if (child) end = child->Wait();
  std::string output;
  try {
    output = system.ReadFile(scratch.output).value_or("");
  } catch (const std::exception&) {
    output.clear();
  }
  ListingRead read;
  read.outcome = ReadArchiverOutcome(system, end, false, scratch.output, scratch.error_log);
  if (read.outcome.Succeeded()) {
    read.listing = std::make_shared<const ArchiveListing>(ParseTechnicalListing(output));
  }
  return read;
}

}  // namespace rezerv
