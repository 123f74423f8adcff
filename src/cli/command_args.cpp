/*
 * Sorts command line arguments into options with values, flags and the rest, by the two word lists
 * the caller gives. Reading stops at the first bad argument, with error set and the arguments
 * before it already stored, so error must be looked at before Has, Value or rest are relied on.
 */
#include "cli/command_args.h"

#include <algorithm>

#include "cli/command_table.h"

namespace rezerv {

bool CommandArgs::Has(std::string_view flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

std::optional<std::string> CommandArgs::Value(const std::string& option) const {
  auto it = values.find(option);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

CommandArgs ReadCommandArgs(const std::vector<std::string>& args,
                            std::span<const std::string_view> with_value,
                            std::span<const std::string_view> flags) {
  CommandArgs read;
  auto among = [](std::span<const std::string_view> words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
  };
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options || !arg.starts_with("--")) {
      read.rest.push_back(arg);
    } else if (arg == "--") {
      // From here on even "--x" goes to rest.
      options = false;
    } else if (among(with_value, arg)) {
      if (i + 1 >= args.size()) {
        read.error = "после " + arg + " нужно значение";
        return read;
      }
      // The next argument is taken as it stands, even if it starts with "--"; for a repeated
      // option the last value stays.
      read.values[arg] = args[++i];
    } else if (among(flags, arg)) {
      read.flags.push_back(arg);
    } else {
      std::vector<std::string_view> known(with_value.begin(), with_value.end());
      known.insert(known.end(), flags.begin(), flags.end());
      const std::string_view nearest = NearestWord(arg, known, 3);
      read.error = "неизвестный параметр " + arg;
      if (!nearest.empty()) read.error += " (может быть, " + std::string(nearest) + "?)";
      return read;
    }
  }
  return read;
}

}  // namespace rezerv
