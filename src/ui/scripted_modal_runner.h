#pragma once
// Shows a modal form without a modal loop, for tests and tools: the form is shown, the action
// acts on it (clicks, checks, screenshots), and it is hidden again unless the action closed it.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/modal_runner.h"

namespace rezerv {

class ScriptedModalRunner final : public ModalRunner {
 public:
  using Action = std::function<void(QDialog&)>;

  // The action for every following form; none leaves the form as it opens.
  void SetAction(Action action) { action_ = std::move(action); }
  // Object names of the forms shown, in order.
  const std::vector<std::string>& shown() const { return shown_; }

  // Returns the form's result: Rejected unless the action accepted it.
  int ShowModal(QDialog& form) override;

 private:
  Action action_;
  std::vector<std::string> shown_;
};

}  // namespace rezerv
