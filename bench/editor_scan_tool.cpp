// rezerv_editor_scan <folder>...: the task editor's scan of source folders as the window runs it,
// for timing against `find <folder>... -type f` (scripts/bench). An offscreen task editor is
// shown and loads the folders as an edited task's (TTaskForm::LoadTaskFolders): each folder is
// scanned with the scan panel showing the sub-folder entered and window events handled as the
// scan lets them run, and the extension list is rebuilt after each. Prints the number of file
// types listed.

#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "platform/system.h"
#include "support/ui/scripted_dialogs.h"
#include "support/ui/scripted_modal_runner.h"
#include "ui/application.h"
#include "ui/task_form.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: rezerv_editor_scan <folder>...\n");
    return 2;
  }
  std::vector<std::string> folders(argv + 1, argv + argc);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  rezerv::ScriptedDialogs dialogs;
  rezerv::Application app(argc, argv, dialogs);
  auto system = rezerv::platform::CreateSystem();
  rezerv::ProgramState state(*system);
  rezerv::ScriptedModalRunner modal;
  rezerv::UiContext ui{state, dialogs, modal};
  rezerv::TTaskForm form(ui);
  form.PrepareNew();
  form.show();
  QCoreApplication::processEvents();
  form.LoadTaskFolders(folders);
  std::printf("%zu folders, %zu extension rows\n", form.folders().size(),
              form.extension_table().rows().size());
  return 0;
}
