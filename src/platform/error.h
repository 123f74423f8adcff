#pragma once
// The one exception type of the program: a platform failure (a file that cannot be written, a
// text that is not a number) or the schedule executor's folder error. Its message is UTF-8 and
// is what the user or the log is shown.

#include <stdexcept>
#include <string>

namespace rezerv {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace rezerv
