#pragma once
// The arguments after a command's word: options ("--date DD.MM.YYYY", "--to FOLDER", flags
// such as "--replace") and the rest, in order. "--" ends the options, so that a name beginning
// with "-" can be given.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rezerv {

struct CommandArgs {
  std::map<std::string, std::string> values;  // option -> its value
  std::vector<std::string> flags;             // the flags given
  std::vector<std::string> rest;              // the other arguments
  std::string error;                          // why they are wrong; empty when they are not

  bool Has(std::string_view flag) const;
  std::optional<std::string> Value(const std::string& option) const;
};

// Reads args: an option of with_value takes the next argument as its value, a flag stands
// alone; an argument beginning with "--" that is neither is an error naming the nearest option
// or flag when one is near.
CommandArgs ReadCommandArgs(const std::vector<std::string>& args,
                            std::span<const std::string_view> with_value,
                            std::span<const std::string_view> flags);

}  // namespace rezerv
