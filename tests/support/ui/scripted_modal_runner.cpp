/*
 * Runs the chosen action between show and hide within one call, which nests when an action opens
 * another form.
 */
#include "support/ui/scripted_modal_runner.h"

namespace rezerv {

void ScriptedModalRunner::SetActionFor(const std::string& object_name, Action action) {
  if (action) {
    actions_for_[object_name] = std::move(action);
  } else {
    actions_for_.erase(object_name);
  }
}

int ScriptedModalRunner::ShowModal(QDialog& form) {
  const std::string name = form.objectName().toStdString();
  shown_.push_back(name);
  // A copy: the action may replace the actions while it runs.
  const auto own = actions_for_.find(name);
  const Action action = own != actions_for_.end() ? own->second : action_;
  // A reused form still holds its last result, which would be returned if the action set none.
  form.setResult(QDialog::Rejected);
  form.show();
  if (action) action(form);
  form.hide();
  return form.result();
}

}  // namespace rezerv
