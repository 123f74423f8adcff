#pragma once
// Shows a modal form without a modal loop, for tests and tools: the form is shown, the action
// acts on it (clicks, checks, screenshots), and it is hidden again unless the action closed it.
// A form may have an action of its own, so that an action inside one form can open another
// (the folder picker from the settings dialog) and the second is acted on by its own script.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/modal_runner.h"

namespace rezerv {

class ScriptedModalRunner final : public ModalRunner {
 public:
  using Action = std::function<void(QDialog&)>;

  // The action for every following form that has none of its own; none leaves the form as it
  // opens.
  void SetAction(Action action) { action_ = std::move(action); }
  // The action for every following showing of the form with this object name ("TSelDir"); it
  // takes the place of the common action. An empty action removes it.
  void SetActionFor(const std::string& object_name, Action action);
  // Object names of the forms shown, in order.
  const std::vector<std::string>& shown() const { return shown_; }

  // Returns the form's result: Rejected unless the action accepted it.
  int ShowModal(QDialog& form) override;

 private:
  Action action_;
  std::map<std::string, Action> actions_for_;
  std::vector<std::string> shown_;
};

}  // namespace rezerv
