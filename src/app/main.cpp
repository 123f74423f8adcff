// rezerv: without arguments (and with a configuration file) one unattended backup run; with any
// argument, or without a configuration file, the window.

#include <string>

#include "program/program.h"
#include "platform/system.h"
#include "ui/application.h"

int main(int argc, char** argv) {
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  auto system = rezerv::platform::CreateSystem();
  return rezerv::RunProgram(*system, command_line, [&](rezerv::ProgramState& state) {
    return rezerv::CreateQtFrontend(state, argc, argv);
  });
}
