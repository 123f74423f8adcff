// The end-to-end tests of the window mode run inside one Application, offscreen unless a
// platform is named; an error box it would show fails the test instead.

#include <gtest/gtest.h>

#include <cstdio>

#include "support/ui/scripted_dialogs.h"
#include "ui/application.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  rezerv::ScriptedDialogs dialogs;
  rezerv::Application app(argc, argv, dialogs);
  const int result = RUN_ALL_TESTS();
  for (const rezerv::ScriptedDialogs::Call& call : dialogs.calls()) {
    std::fprintf(stderr, "unexpected error box: %s\n", call.text.c_str());
  }
  return dialogs.calls().empty() ? result : 1;
}
