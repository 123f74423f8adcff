/*
 * Leaves the cutting and trimming to platform::SplitTrimmed, with ";" as the separator.
 */
#include "core/exception_entries.h"

#include "platform/text_rules.h"

namespace rezerv {

std::vector<std::string> ReadExceptionEntries(std::string_view exceptions) {
  return platform::SplitTrimmed(exceptions, ';');
}

}  // namespace rezerv
