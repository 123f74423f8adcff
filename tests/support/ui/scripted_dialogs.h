#pragma once
// Message boxes answered from a script, for tests and tools: every call is recorded, and each
// question takes the next queued answer (No when none is left). Nothing is shown.

#include <deque>
#include <string>
#include <vector>

#include "ui/dialogs.h"

namespace rezerv {

class ScriptedDialogs final : public Dialogs {
 public:
  enum class Kind { kQuestion, kNotice, kError };
  struct Call {
    Kind kind;
    std::string title;  // empty for a notice
    std::string text;
    friend bool operator==(const Call&, const Call&) = default;
  };

  // Queues the answer to the next question that is not yet answered.
  void Answer(bool yes) { answers_.push_back(yes); }
  // Every call so far, in order.
  const std::vector<Call>& calls() const { return calls_; }
  // Forgets the calls and the answers not yet used.
  void Reset();

  bool AskYesNo(const std::string& title, const std::string& text) override;
  void ShowNotice(const std::string& text) override;
  void ShowError(const std::string& title, const std::string& text) override;

 private:
  std::deque<bool> answers_;
  std::vector<Call> calls_;
};

}  // namespace rezerv
