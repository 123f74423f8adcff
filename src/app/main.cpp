// rezerv: without arguments (and with a configuration file) one unattended backup run; with any
// argument, or without a configuration file, the window.

#include <string>
#include <vector>

#include "platform/process_setup.h"
#include "platform/system.h"
#include "program/program.h"
#include "ui/application.h"

int main(int argc, char** argv) {
  rezerv::platform::PrepareProcess();
  const std::vector<std::string> arguments(argv, argv + argc);
  auto system = rezerv::platform::CreateSystem();
  return rezerv::RunProgram(*system, arguments, rezerv::CreateQtFrontend);
}
