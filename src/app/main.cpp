// rezerv: without arguments (and with a configuration file) one unattended backup run; with a
// word of the terminal face's command table first, that command; with any other argument, or
// without a configuration file, the window. A build without the window (REZERV_WINDOW off) does
// the batch run and the terminal face and says so when the window is asked for.

#include <iostream>
#include <string>
#include <vector>

#include "cli/terminal.h"
#include "platform/process_setup.h"
#include "platform/system.h"
#include "program/program.h"
#ifdef REZERV_WINDOW
#include "ui/application.h"
#endif

namespace {

#ifdef REZERV_WINDOW
std::unique_ptr<rezerv::Frontend> MakeFrontend(rezerv::ProgramState& state,
                                               const std::string& program_name) {
  return rezerv::CreateQtFrontend(state, program_name);
}
#else
std::unique_ptr<rezerv::Frontend> MakeFrontend(rezerv::ProgramState& state, const std::string&) {
  state.system.WriteStandardError(
      "rezerv: в этой сборке программы нет окна, она выполняет задания (запуск без "
      "аргументов) и команды терминала (rezerv --help); окно не открыто, конфигурация будет "
      "сохранена.\n");
  return nullptr;
}
#endif

int Run(const std::vector<std::string>& arguments) {
  rezerv::platform::PrepareProcess();
  auto system = rezerv::platform::CreateSystem();
  if (rezerv::IsTerminalCommand(arguments)) {
    return rezerv::RunTerminalCommand(*system, arguments, std::cout);
  }
  return rezerv::RunProgram(
      *system, arguments, [&](rezerv::ProgramState& state, const std::string& program_name) {
        auto frontend = MakeFrontend(state, program_name);
        if (!frontend) {
          state.system.WriteStandardError(rezerv::SuggestedCommand(arguments));
        }
        return frontend;
      });
}

}  // namespace

#ifdef _WIN32
// The arguments as the system holds them, in UTF-16, so that no character is lost to the code
// page of the console.
int wmain(int argc, wchar_t** argv) { return Run(rezerv::platform::WideArguments(argc, argv)); }
#else
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv, argv + argc)); }
#endif
