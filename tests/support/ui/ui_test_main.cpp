// The UI tests run inside one Application (offscreen unless a platform is named), whose error
// boxes, like every message box of the windows under test, go to the scripted dialogs.

#include <gtest/gtest.h>

#include "support/ui/ui_test_fixture.h"
#include "ui/application.h"

namespace rezerv::testing {

ScriptedDialogs& TestDialogs() {
  static ScriptedDialogs dialogs;
  return dialogs;
}

}  // namespace rezerv::testing

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  rezerv::Application app(argc, argv, rezerv::testing::TestDialogs());
  return RUN_ALL_TESTS();
}
