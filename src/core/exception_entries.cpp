#include "core/exception_entries.h"

#include "platform/text_codec.h"

namespace rezerv {

std::vector<std::string> ReadExceptionEntries(std::string_view exceptions) {
  std::vector<std::string> entries;
  while (true) {
    const size_t end = exceptions.find(';');
    const std::string_view entry = platform::Trim(exceptions.substr(0, end));
    if (!entry.empty()) entries.emplace_back(entry);
    if (end == std::string_view::npos) return entries;
    exceptions.remove_prefix(end + 1);
  }
}

}  // namespace rezerv
