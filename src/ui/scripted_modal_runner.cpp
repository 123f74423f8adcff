/*
 * Presets Rejected before the action runs, so a form that nobody accepts counts as cancelled.
 */
#include "ui/scripted_modal_runner.h"

namespace rezerv {

int ScriptedModalRunner::ShowModal(QDialog& form) {
  shown_.push_back(form.objectName().toStdString());
  form.setResult(QDialog::Rejected);
  form.show();
  if (action_) action_(form);
  form.hide();
  return form.result();
}

}  // namespace rezerv
