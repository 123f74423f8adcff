#pragma once
// What every window works with: the program state, the message boxes and the way modal forms
// are shown.

#include "core/program_state.h"
#include "ui/dialogs.h"
#include "ui/modal_runner.h"

namespace rezerv {

struct UiContext {
  ProgramState& state;
  Dialogs& dialogs;
  ModalRunner& modal;
};

}  // namespace rezerv
