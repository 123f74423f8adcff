#pragma once
// The outcome of a System call that can fail: success, or a failure with the system's reason
// (on POSIX the text of errno). A Status tests true when the call succeeded, so
// `if (!system.CreateDirectory(p))` reads as before; the reason is for tests, warnings and
// diagnosis, and never replaces the program's own message texts.

#include <string>
#include <utility>

namespace rezerv::platform {

class Status {
 public:
  // Success.
  static Status OK() { return Status(); }
  // Failure with a reason; an empty reason becomes "unknown error" so a failure is never mistaken
  // for a success.
  static Status Error(std::string reason) {
    return Status(reason.empty() ? std::string("unknown error") : std::move(reason));
  }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  // The reason of a failure; empty on success.
  const std::string& reason() const { return reason_; }
  // "OK", or the reason.
  std::string ToString() const { return failed_ ? reason_ : std::string("OK"); }

 private:
  Status() = default;
  explicit Status(std::string reason) : failed_(true), reason_(std::move(reason)) {}

  bool failed_ = false;
  std::string reason_;
};

// The text of a system error number (errno) for the reasons and messages of the program: the
// common ones in Russian, as the lines they go into are, with the number kept, so that the
// reason can still be looked up ("Отказано в доступе (errno 13)"): no such file, permission,
// no space or quota, read-only, busy, name too long, exists. Any other is the system's own text.
std::string SystemErrorText(int error);

}  // namespace rezerv::platform
