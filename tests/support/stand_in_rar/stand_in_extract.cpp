/*
 * Carries out extracting and listing: both open the archive, reduce its runs to the surviving
 * members and report through a Reporter. Extraction then takes each member through the include
 * list, the password check, the creation of folders and the overwrite rule, in that order. A
 * member that fails does not stop the others; the failure is kept in the exit code. Listing needs
 * no password and writes only to the console, apart from errors in opening the archive.
 */
#include "stand_in_extract.h"

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "stand_in_rar/stand_in_archive.h"
#include "stand_in_rar/wildcard_match.h"
#include "support/wide_path.h"

namespace rezerv::testing {

namespace {

namespace fs = std::filesystem;

constexpr int kFatal = 2;
constexpr int kNoArchive = 10;
constexpr int kWrongPassword = 11;

// Only the presence of the variable counts, its value is not looked at. Both commands call this
// before they touch the archive or print anything.
void HoldWhenAsked() {
  if (std::getenv(kHoldVariable) == nullptr) return;
#ifdef _WIN32
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));  // until it is terminated
#else
  // pause returns after a signal that a handler dealt with, hence the loop.
  for (;;) ::pause();  // until a signal ends the process
#endif
}

// Keeps a reference to the command, which has to outlive the reporter. -inul silences the console
// only; the log file still gets every error.
class Reporter {
 public:
  explicit Reporter(const RarCommand& command) : command_(command) {}
  void Say(const std::string& text) const {
    if (!command_.quiet) std::cout << text << '\n';
  }
  void Error(const std::string& text) const {
    if (!command_.quiet) std::cerr << text << '\n';
    if (command_.error_log) {
      // Opened in append mode for each error, so lines of earlier runs stay and each line is
      // written out at once.
      std::ofstream log(PathOf(*command_.error_log), std::ios::binary | std::ios::app);
      log << text << '\n';
    }
  }

 private:
  const RarCommand& command_;
};

// A report line as rar prints it: the word, the name, padded, "OK".
std::string ReportLine(const std::string& word, const std::string& name, const char* ok) {
  std::string line = word;
  // The name starts after 12 columns: "Extracting" has 10 letters and gets two blanks, "Creating"
  // has 8 and gets four. A line longer than 70 is not cut, it just has a single blank before the
  // "OK".
  line.resize(12, ' ');
  line += name;
  if (line.size() < 70) line.resize(70, ' ');
  return line + ' ' + ok;
}

// Creates the missing levels of a folder from the top down, one report line each.
void CreateFolders(const fs::path& folder, const Reporter& report) {
  std::error_code error;
  // The recursion ends at a level that exists or at the empty parent of a relative path. A folder
  // that cannot be made is not reported here; creating the target in it then fails and is.
  if (folder.empty() || fs::exists(folder, error)) return;
  CreateFolders(folder.parent_path(), report);
  if (fs::create_directory(folder, error)) {
    report.Say(ReportLine("Creating", folder.string(), "OK"));
  }
}

// An entry together with the password hash of its run, which StandInArchive::Entries() does not
// hand on.
struct Member {
  StandInEntry entry;
  std::optional<std::string> password_hash;
};

// What extracting gives, in the order the paths first appeared, with the password of the run
// that stored each (a later run's entry replaces an earlier one).
std::vector<Member> Members(const StandInArchive& archive) {
  std::vector<Member> members;
  std::map<std::string, size_t> index;
  for (const StandInRun& run : archive.runs) {
    for (const StandInEntry& entry : run.entries) {
      // emplace leaves the map alone when the path is known, so the index still points at the
      // first place and the newer entry goes there.
      auto [it, added] = index.emplace(entry.path, members.size());
      if (added) {
        members.push_back({entry, run.password_hash});
      } else {
        members[it->second] = {entry, run.password_hash};
      }
    }
  }
  return members;
}

// Sets code only on failure, 10 for a missing file and 2 for one that does not parse, and returns
// std::nullopt in both cases.
std::optional<StandInArchive> OpenArchive(const RarCommand& command, const Reporter& report,
                                          int& code) {
  std::error_code error;
  if (!fs::exists(PathOf(command.archive), error)) {
    report.Error("Cannot open " + command.archive);
    code = kNoArchive;
    return std::nullopt;
  }
  std::optional<StandInArchive> archive = ReadStandInArchive(command.archive);
  if (!archive) {
    report.Error(command.archive + " is not RAR archive");
    code = kFatal;
  }
  return archive;
}

}  // namespace

int ExtractArchive(const RarCommand& command) {
  HoldWhenAsked();
  const Reporter report(command);
  int code = 0;
  std::optional<StandInArchive> archive = OpenArchive(command, report, code);
  if (!archive) return code;
  // No password is std::nullopt and compares like a value: a member packed without one is refused
  // when a password is given, just as one packed with a password is when none is.
  const std::optional<std::string> given =
      command.password ? std::optional(StandInPasswordHash(*command.password)) : std::nullopt;
  const bool replace = command.overwrite.value_or(true);
  std::vector<std::string> included;
  if (command.include_list) {
    std::ifstream list(PathOf(*command.include_list), std::ios::binary);
    if (!list) {
      report.Error("Cannot open " + *command.include_list);
      return kFatal;
    }
    for (std::string line; std::getline(list, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) included.push_back(line);
    }
  }
  // Without -n@ every member is chosen; with a list that holds no lines, none is. The added "/"
  // keeps a line "sub" from choosing "sub2/a.txt".
  auto chosen = [&](const std::string& path) {
    if (!command.include_list) return true;
    for (const std::string& mask : included) {
      if (WildcardMatch(mask, path) || path.starts_with(mask + "/")) return true;
    }
    return false;
  };
  report.Say("Extracting from " + command.archive);
  for (const Member& member : Members(*archive)) {
    if (!chosen(member.entry.path)) continue;
    const fs::path target =
        PathOf(command.destination.empty() ? "." : command.destination) / PathOf(member.entry.path);
    // Checked before any folder is made, so a refused member leaves nothing on disk. Code 11
    // overrides an earlier 2, while the later failures set 2 only when code is still 0.
    if (member.password_hash != given) {
      report.Error("Incorrect password for " + member.entry.path);
      code = kWrongPassword;
      continue;
    }
    CreateFolders(target.parent_path(), report);
    std::error_code error;
    // A kept file is passed over without a report line and does not change the exit code.
    if (fs::exists(target, error) && !replace) continue;
    if (member.entry.link) {
      // create_symlink fails on an existing name, so the old file goes first. Its call also
      // overwrites error, so only the result of making the link is judged.
      fs::remove(target, error);
      fs::create_symlink(PathOf(member.entry.content), target, error);
      if (error) {
        report.Error("Cannot create link " + target.string());
        if (code == 0) code = kFatal;
      } else {
        report.Say(ReportLine("Extracting", target.string(), "OK "));
      }
      continue;
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << member.entry.content;
    // Closing flushes the buffer, so the check below also sees a write that fails only then, such
    // as on a full disk.
    out.close();
    if (!out) {
      report.Error("Cannot create " + target.string());
      if (code == 0) code = kFatal;
      continue;
    }
    report.Say(ReportLine("Extracting", target.string(), "OK "));
  }
  report.Say(code == 0 ? "All OK" : "Total errors");
  return code;
}

int ListArchive(const RarCommand& command) {
  HoldWhenAsked();
  const Reporter report(command);
  int code = 0;
  std::optional<StandInArchive> archive = OpenArchive(command, report, code);
  if (!archive) return code;
  report.Say("Archive: " + command.archive);
  uint64_t total = 0;
  const std::vector<Member> members = Members(*archive);
  for (const Member& member : members) {
    // Sizes are set to the right in 10 columns after the mark, "*" for a member with a password. A
    // longer number is not cut.
    std::string size = std::to_string(member.entry.size);
    if (size.size() < 10) size.insert(0, 10 - size.size(), ' ');
    report.Say((member.password_hash ? "*" : " ") + size + "  " + member.entry.path);
    total += member.entry.size;
  }
  report.Say(std::to_string(total) + " bytes in " + std::to_string(members.size()) + " files");
  return 0;
}

}  // namespace rezerv::testing
