/*
 * Turns the arguments of a rar call into a RarCommand and throws RarCommandError for what it does
 * not accept. The first argument picks the verb; the others are read in order, those with a
 * leading dash as switches, the first plain one as the archive, later ones as sources or a
 * destination folder, depending on the verb. Switches write straight into the command, so a later
 * one overrides an earlier one of its kind.
 */
#include "rar_command.h"

#include <string_view>

namespace rezerv::testing {

namespace {

// A destination folder ends with a separator; rar.exe takes either of Windows' two.
bool EndsWithSeparator(std::string_view arg) {
#ifdef _WIN32
  if (arg.ends_with('\\')) return true;
#endif
  return arg.ends_with('/');
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// -ri<priority 0..15>[:<sleep ms>]
bool ValidPriority(std::string_view value) {
  // Without a colon, substr(0, npos) takes the whole value. The length is checked before stoi,
  // which would throw on a number too long for int: "15:100" passes, "16", "015" and "5:" do not.
  const size_t colon = value.find(':');
  const std::string_view priority = value.substr(0, colon);
  if (!AllDigits(priority) || priority.size() > 2 || std::stoi(std::string(priority)) > 15) {
    return false;
  }
  return colon == std::string_view::npos || AllDigits(value.substr(colon + 1));
}

// -rr<1..100>%: the recovery record's share of the archive.
bool ValidPercent(std::string_view value) {
  if (!value.ends_with('%')) return false;
  value.remove_suffix(1);
  if (!AllDigits(value) || value.size() > 3) return false;
  const int percent = std::stoi(std::string(value));
  return percent >= 1 && percent <= 100;
}

std::vector<std::string> SplitMasks(std::string_view list) {
  std::vector<std::string> masks;
  while (!list.empty()) {
    const size_t end = list.find(';');
    // Empty entries are dropped: "*.zip;;*.7z" gives two masks. The break must come before
    // remove_prefix, because npos + 1 wraps to 0 and the loop would never end.
    if (end != 0) masks.emplace_back(list.substr(0, end));
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return masks;
}

void ApplySwitch(std::string_view s, RarCommand& command) {
  // The result is set but empty when the switch is just the prefix, so branches that need a value
  // test for that too.
  auto value_after = [&](std::string_view prefix) -> std::optional<std::string_view> {
    if (!s.starts_with(prefix)) return std::nullopt;
    return s.substr(prefix.size());
  };
  if (s == "y" || s == "dh" || s == "idp" || s == "os" || s == "ow" || s == "cfg-" || s == "scfl")
    return;
  // The order matters: "p" and "p-" must be matched before the prefix "p", or "-p-" would set the
  // password "-". A value that fails its check falls through to the throw at the end; a valid "ri"
  // is accepted without effect.
  if (s == "r") {
    command.recurse = true;
  } else if (s == "ol") {
    command.links_as_links = true;
  } else if (s == "p") {
    command.password.reset();
    command.password_from_input = true;
  } else if (s == "inul") {
    command.quiet = true;
  } else if (auto priority = value_after("ri"); priority && ValidPriority(*priority)) {
  } else if (auto masks = value_after("ms")) {
    command.store_masks = SplitMasks(*masks);
  } else if (s.size() == 2 && s[0] == 'm' && s[1] >= '0' && s[1] <= '5') {
    command.method = s[1] - '0';
  } else if (auto percent = value_after("rr"); percent && ValidPercent(*percent)) {
    command.recovery_percent = std::stoi(std::string(*percent));
  } else if (s == "p-") {
    command.password.reset();
    command.password_from_input = false;
  } else if (auto password = value_after("p"); password && !password->empty()) {
    command.password = std::string(*password);
    command.password_from_input = false;
  } else if (s == "o+" || s == "o-") {
    command.overwrite = s == "o+";
  } else if (auto list = value_after("x@"); list && !list->empty()) {
    command.exclusion_list = std::string(*list);
  } else if (auto included = value_after("n@"); included && !included->empty()) {
    command.include_list = std::string(*included);
  } else if (auto log = value_after("ilog"); log && !log->empty()) {
    command.error_log = std::string(*log);
  } else {
    throw RarCommandError("unknown switch -" + std::string(s));
  }
}

}  // namespace

RarCommand ParseRarCommand(const std::vector<std::string>& args) {
  if (args.empty()) throw RarCommandError("no command given");
  RarCommand command;
  if (args[0] == "x") {
    command.verb = RarVerb::kExtract;
  } else if (args[0] == "t") {
    command.verb = RarVerb::kTest;
  } else if (args[0] == "l") {
    command.verb = RarVerb::kList;
  } else if (args[0] != "a") {
    // "a" sets nothing here, so the kAdd branches below rely on that being the verb a new
    // RarCommand starts with.
    throw RarCommandError("unknown command " + args[0]);
  }
  bool have_archive = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is taken as a name. Switches may also follow the archive name.
    if (arg.size() > 1 && arg[0] == '-') {
      ApplySwitch(std::string_view(arg).substr(1), command);
    } else if (!have_archive) {
      command.archive = arg;
      have_archive = true;
    } else if (command.verb == RarVerb::kAdd) {
      command.sources.push_back(arg);
    } else if (command.verb == RarVerb::kExtract && command.destination.empty() &&
               EndsWithSeparator(arg)) {
      // Only extraction gets here, and only once: "out/" is taken, while "out" or a second folder
      // is refused.
      command.destination = arg;
    } else {
      throw RarCommandError("unexpected argument " + arg);
    }
  }
  if (!have_archive) throw RarCommandError("no archive name given");
  if (command.verb != RarVerb::kAdd) return command;
  // rar would archive the working directory; the stand-in insists on being told what to add.
  if (command.sources.empty()) throw RarCommandError("no files to add given");
  return command;
}

}  // namespace rezerv::testing
