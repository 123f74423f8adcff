// The stand-in archiver: an executable named rar for tests and the demo. It speaks the part of
// rar's command line that the backup program uses (see rar_command.h) and packs the source
// trees, minus the files whose name matches an exclusion mask, into the plain format of
// stand_in_archive.h; it extracts and lists such archives too (stand_in_extract.h).
//
// When REZERV_STAND_IN_RAR_ARGS names a file, each start first appends its arguments to it
// (recorded_arguments.h), so a test can check what the program handed over.
// When REZERV_STAND_IN_RAR_START_HOLD names a hold, each start waits on it first (hold.h).
//
// Exit codes of a: 0 done, 1 done with warnings (a file or source that could not be read; each is
// also a line of the -ilog file), 2 fatal (an unreadable list file, a damaged archive, an
// archive that cannot be written), 7 command line error, 10 nothing to add (no archive is made
// or changed).
//
// "-p" alone reads the password from the first line of standard input; -ol stores a symbolic
// link found in a source folder as a link (its target), without it a link to a file is followed.
//
// "t" tests an archive: 0 when it reads back whole and every run's password is the one given,
// 3 (rar's checksum error) when it is damaged or missing, 11 for a wrong or missing password.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "hold.h"
#include "platform/command_line.h"
#include "platform/text_codec.h"
#include "platform/wide_text.h"
#include "rar_command.h"
#include "recorded_arguments.h"
#include "stand_in_extract.h"
#include "stand_in_rar/stand_in_archive.h"
#include "support/wide_path.h"
#include "wildcard_match.h"

namespace rezerv::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kWarnings = 1;
constexpr int kFatal = 2;
constexpr int kChecksumError = 3;
constexpr int kCommandLineError = 7;
constexpr int kWrongPassword = 11;
constexpr int kUserBreak = 255;

// rar t: reads the whole archive back.
int Test(const RarCommand& command) {
  const std::optional<StandInArchive> archive = ReadStandInArchive(command.archive);
  if (!archive) {
    if (!command.quiet) std::cerr << "rar: " << command.archive << " is damaged\n";
    return kChecksumError;
  }
  const std::optional<std::string> hash =
      command.password ? std::optional(StandInPasswordHash(*command.password)) : std::nullopt;
  for (const StandInRun& run : archive->runs) {
    if (run.password_hash != hash) return kWrongPassword;
  }
  if (!command.quiet) std::cout << "All OK\n";
  return 0;
}
constexpr int kNothingToAdd = 10;

class Packer {
 public:
  explicit Packer(const RarCommand& command) : command_(command) {}

  int Run() {
    if (command_.exclusion_list) {
      std::optional<std::string> list = ReadWhole(PathOf(*command_.exclusion_list));
      if (!list) return Fatal("cannot read list file " + *command_.exclusion_list);
      // The list is in the system's own encoding, as the real archiver reads it.
      excluded_ = Lines(rezerv::platform::DecodeLocalText(*list));
    }
    std::error_code error;
    const bool exists = fs::exists(PathOf(command_.archive), error);
    if (exists) {
      std::optional<std::string> old = ReadWhole(PathOf(command_.archive));
      if (!old || !ParseStandInArchive(*old)) return Fatal("not an archive: " + command_.archive);
    }
    if (command_.password) run_.password_hash = StandInPasswordHash(*command_.password);

    for (const std::string& source : command_.sources) AddSource(source);
    if (run_.entries.empty()) {
      Say("No files to add");
      return kNothingToAdd;
    }

    std::ofstream out(PathOf(command_.archive), std::ios::binary | std::ios::app);
    if (!exists) out << kStandInMagic;
    out << FormatStandInRun(run_);
    out.close();
    if (!out) return Fatal("cannot write " + command_.archive);
    Say("Done");
    return warnings_ ? kWarnings : 0;
  }

 private:
  void AddSource(const std::string& source) {
    std::error_code error;
    const fs::file_status status = fs::status(PathOf(source), error);
    if (fs::is_directory(status)) {
      AddFolder(PathOf(source));
    } else if (fs::exists(status)) {
      AddFile(PathOf(source));
    } else {
      Warn("Cannot find " + source);
    }
  }

  void AddFolder(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      entries.push_back(*it);
    }
    if (error) {
      Warn("Cannot read folder " + Utf8Of(folder) + ": " + error.message());
      return;
    }
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry& entry : entries) {
      const fs::file_type type = entry.symlink_status(error).type();
      if (type == fs::file_type::symlink && command_.links_as_links) {
        AddLink(entry.path());
      } else if (type == fs::file_type::directory) {
        if (command_.recurse) AddFolder(entry.path());
      } else if (type == fs::file_type::regular || type == fs::file_type::symlink) {
        // Links are followed to files; links to folders are left alone, so no loop is walked.
        if (!fs::is_directory(entry.path(), error)) AddFile(entry.path());
      }
    }
  }

  void AddFile(const fs::path& file) {
    const std::string name = Utf8Of(file.filename());
    for (const std::string& mask : excluded_) {
      if (WildcardMatch(mask, name)) return;
    }
    std::optional<std::string> content = ReadWhole(file);
    if (!content) {
      Warn("Cannot open " + Utf8Of(file));
      return;
    }
    StandInEntry entry;
    entry.path = StandInStoredPath(Utf8Of(file));
    entry.size = content->size();
    entry.content = std::move(*content);
    entry.method = command_.method;
    for (const std::string& mask : command_.store_masks) {
      if (WildcardMatch(mask, name)) entry.method = 0;
    }
    Say("Adding " + entry.path);
    run_.entries.push_back(std::move(entry));
  }

  // A symbolic link as a link: its target, never what it points to.
  void AddLink(const fs::path& link) {
    const std::string name = Utf8Of(link.filename());
    for (const std::string& mask : excluded_) {
      if (WildcardMatch(mask, name)) return;
    }
    std::error_code error;
    const fs::path target = fs::read_symlink(link, error);
    if (error) {
      Warn("Cannot read link " + Utf8Of(link));
      return;
    }
    StandInEntry entry;
    entry.path = StandInStoredPath(Utf8Of(link));
    entry.content = Utf8Of(target);
    entry.size = entry.content.size();
    entry.link = true;
    Say("Adding " + entry.path);
    run_.entries.push_back(std::move(entry));
  }

  static std::optional<std::string> ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return bytes;
  }

  // The non-empty lines of a list file; CR LF and LF both end a line.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(std::move(line));
      start = end + 1;
    }
    return lines;
  }

  void Say(const std::string& text) const {
    if (!command_.quiet) std::cout << text << '\n';
  }

  // A problem worth a line of the -ilog file; packing goes on.
  void Warn(const std::string& text) {
    warnings_ = true;
    Report(text);
  }

  int Fatal(const std::string& text) {
    Report(text);
    return kFatal;
  }

  // The -ilog file: UTF-8 on POSIX; on Windows UTF-16 LE after a byte order mark, as the
  // archiver writes it there.
  void Report(const std::string& text) const {
    if (!command_.quiet) std::cerr << "rar: " << text << '\n';
    if (command_.error_log) {
      const fs::path path = PathOf(*command_.error_log);
      std::error_code error;
      const bool existed = fs::exists(path, error);
      std::ofstream log(path, std::ios::binary | std::ios::app);
      const std::string line = command_.archive + ": " + text + "\n";
#ifdef _WIN32
      if (!existed) log << "\xFF\xFE";
      for (char16_t unit : rezerv::platform::Utf8ToUtf16(line)) {
        log << static_cast<char>(unit & 0xFF) << static_cast<char>(unit >> 8);
      }
#else
      (void)existed;
      log << line;
#endif
    }
  }

  const RarCommand& command_;
  std::vector<std::string> excluded_;
  StandInRun run_;
  bool warnings_ = false;
};

}  // namespace
}  // namespace rezerv::testing

// The arguments after the program's name. On Windows they are split from the command line in
// UTF-16 by the archiver's own rule (platform/command_line.h), as the real one does.
std::vector<std::string> Arguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
  std::vector<std::string> args =
      rezerv::platform::SplitCommandLine(rezerv::platform::WideToUtf8(::GetCommandLineW()));
  if (!args.empty()) args.erase(args.begin());
  return args;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

int main(int argc, char** argv) {
  using namespace rezerv::testing;
  const std::vector<std::string> args = Arguments(argc, argv);
  if (const char* record = std::getenv(kRecordedArgumentsVariable)) {
    std::ofstream out(PathOf(record), std::ios::binary | std::ios::app);
    out << FormatRecordedArguments(args);
  }
  try {
    WaitWhileHeld(std::getenv(kStartHoldVariable));
  } catch (const std::runtime_error& error) {
    std::cerr << "rar: " << error.what() << '\n';
    return kFatal;
  }
  std::optional<RarCommand> command;
  try {
    command = ParseRarCommand(args);
  } catch (const RarCommandError& error) {
    std::cerr << "rar: " << error.what() << '\n';
    return kCommandLineError;
  }
  // "-p" alone: the password is the first line of standard input, as rar reads it when that is
  // no terminal; nothing there ends the archiver as rar's user break does.
  if (command->password_from_input) {
    std::string line;
    if (!std::getline(std::cin, line)) {
      std::cerr << "rar: no password given on standard input\n";
      return kUserBreak;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    command->password = line;
  }
  switch (command->verb) {
    case RarVerb::kTest:
      return Test(*command);
    case RarVerb::kExtract:
      return ExtractArchive(*command);
    case RarVerb::kList:
      return ListArchive(*command);
    case RarVerb::kAdd:
      break;
  }
  return Packer(*command).Run();
}
