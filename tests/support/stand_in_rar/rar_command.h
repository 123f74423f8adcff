#pragma once
// The command line the stand-in archiver understands: the part of rar's that the backup program
// speaks, "a <archive> [switches] <sources...>", "t <archive> [switches]",
// "x <archive> [<destination folder>/]" and "l <archive>", switches allowed anywhere after the
// command.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rezerv::testing {

enum class RarVerb { kAdd, kTest, kExtract, kList };

struct RarCommand {
  RarVerb verb = RarVerb::kAdd;
  std::string archive;
  std::string destination;  // x: the folder to extract into, with its separator; empty: "."
  std::vector<std::string> sources;           // folders or files
  std::optional<std::string> password;        // -p<pwd>; "-p-" gives none and asks for none
  bool password_from_input = false;           // -p alone: the password is read (ReadPassword)
  bool links_as_links = false;                // -ol: a symbolic link is stored as a link
  std::optional<bool> overwrite;              // -o+ (true) or -o- (false); neither: as -y says
  bool recurse = false;                       // -r
  bool quiet = false;                         // -inul
  int method = 3;                             // -m<0..5>
  int recovery_percent = 0;                   // -rr<1..100>%: a recovery record (none written)
  std::vector<std::string> store_masks;       // -ms<mask;mask...>: stored, not compressed
  std::optional<std::string> exclusion_list;  // -x@<file>: one mask per line
  std::optional<std::string> error_log;       // -ilog<file>
  // -n@<file>: x extracts only the members that a line of the file matches as a mask, or that
  // lie below a folder a line names (as rar does, '*' and '?' in a line are masks).
  std::optional<std::string> include_list;
  // -y, -dh, -idp, -ri<n>[:<ms>], -os, -scfl (UTF-8 list files), -ow (the format keeps no
  // owner) and -cfg- (the stand-in reads no configuration file and no RAR variable) are
  // accepted and change nothing here.
};

// Thrown for a command line the archiver refuses (exit code 7, like rar's command line error).
class RarCommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// args excludes the program name. Throws RarCommandError for an unknown command or switch, a
// switch with a bad value, a missing archive or source, or, for x, names of files to extract
// (only a destination ending with "/" may follow the archive) and, for l, anything after it.
RarCommand ParseRarCommand(const std::vector<std::string>& args);

}  // namespace rezerv::testing
