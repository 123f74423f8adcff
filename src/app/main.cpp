// rezerv: without arguments (and with a configuration file) one unattended backup run; with any
// argument, or without a configuration file, the window.

#include <string>
#include <vector>

#include "platform/system.h"
#include "program/program.h"
#include "ui/application.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  auto system = rezerv::platform::CreateSystem();
  return rezerv::RunProgram(*system, arguments, rezerv::CreateQtFrontend);
}
