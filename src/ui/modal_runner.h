#pragma once
// The one way the windows show a modal form. Tests and the screenshot tool put a
// ScriptedModalRunner in its place, so they can act on the form while it is open.

#include <QDialog>

namespace rezerv {

class ModalRunner {
 public:
  virtual ~ModalRunner() = default;
  // Shows the form modally and returns when it is closed (hidden, not destroyed), with its
  // result (QDialog::DialogCode).
  virtual int ShowModal(QDialog& form) = 0;
};

// The form's own modal loop.
class ExecModalRunner final : public ModalRunner {
 public:
  int ShowModal(QDialog& form) override { return form.exec(); }
};

}  // namespace rezerv
