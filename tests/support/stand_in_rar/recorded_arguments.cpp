/*
 * Writes the arguments of one start as a record that can be appended to a file, and splits such a
 * file back into starts.
 */
#include "recorded_arguments.h"

namespace rezerv::testing {

std::string FormatRecordedArguments(const std::vector<std::string>& args) {
  std::string record;
  for (const std::string& arg : args) record.append(arg).append(1, '\0');
  record += '\n';
  return record;
}

std::vector<std::vector<std::string>> ParseRecordedArguments(std::string_view bytes) {
  std::vector<std::vector<std::string>> starts;
  std::vector<std::string> args;
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes[at] == '\n') {
      starts.push_back(std::move(args));
      // A moved-from vector has no promised contents, so it is emptied before the next record.
      args.clear();
      ++at;
      continue;
    }
    const size_t end = bytes.find('\0', at);
    if (end == std::string_view::npos) break;  // a record cut short
    args.emplace_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  return starts;
}

}  // namespace rezerv::testing
