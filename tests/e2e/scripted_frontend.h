#pragma once
// The windows of one interactive start, driven by a script instead of a user, for the tests that
// run the start and end sequence in this process.

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/program_state.h"
#include "program/program.h"
#include "program/window_session.h"
#include "support/ui/scripted_dialogs.h"
#include "support/ui/scripted_modal_runner.h"
#include "ui/forms.h"

namespace rezerv::testing {

// What a script works with while the main window is shown.
struct ScriptedWindows {
  Forms& forms;
  ScriptedModalRunner& modal;
  ScriptedDialogs& dialogs;
  ProgramState& state;
};

// Shows the main window with the window session, runs the script, then closes the window as a
// user would; a fatal error fails the test, unless fatal_errors is given to collect them.
class ScriptedFrontend final : public Frontend {
 public:
  using Script = std::function<void(ScriptedWindows&)>;

  ScriptedFrontend(ProgramState& state, Script script,
                   std::vector<std::string>* fatal_errors = nullptr)
      : ui_{state, dialogs_, modal_},
        forms_(ui_),
        script_(std::move(script)),
        fatal_errors_(fatal_errors) {}

  void Run(WindowSession& session) override {
    forms_.main.SetSession(&session);
    forms_.main.show();
    ScriptedWindows windows{forms_, modal_, dialogs_, ui_.state};
    script_(windows);
    forms_.main.close();
  }
  void ShowFatalError(const std::string& message) override {
    if (fatal_errors_) {
      fatal_errors_->push_back(message);
    } else {
      ADD_FAILURE() << message;
    }
  }

 private:
  ScriptedDialogs dialogs_;
  ScriptedModalRunner modal_;
  UiContext ui_;
  Forms forms_;
  Script script_;
  std::vector<std::string>* fatal_errors_;
};

// The control of that object name in a window; throws when there is none.
template <class T = QWidget>
T& Control(QWidget& form, const char* name) {
  T* control = form.findChild<T*>(QString::fromUtf8(name));
  if (!control) throw std::logic_error(std::string("no control ") + name);
  return *control;
}

}  // namespace rezerv::testing
