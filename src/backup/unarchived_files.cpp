/*
 * Picks file names out of the archiver's log, taking the rest of a line after a known message.
 */
#include "backup/unarchived_files.h"

#include <algorithm>

#include "platform/text_rules.h"

namespace rezerv {

namespace {

constexpr std::string_view kMessages[] = {"Cannot open ", "Cannot read "};

}  // namespace

std::vector<std::string> UnarchivedFiles(std::string_view archiver_log) {
  std::vector<std::string> files;
  for (const std::string& line : platform::SplitLines(archiver_log)) {
    for (std::string_view message : kMessages) {
      const size_t at = line.find(message);
      if (at == std::string::npos) continue;
      const std::string file(platform::Trim(std::string_view(line).substr(at + message.size())));
      if (!file.empty() && std::find(files.begin(), files.end(), file) == files.end()) {
        files.push_back(file);
      }
      // A line gives at most one name: "Cannot open Cannot read x" yields "Cannot read x", not x
      // as well.
      break;
    }
  }
  return files;
}

}  // namespace rezerv
