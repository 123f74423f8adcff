// rezerv: without arguments (and with a configuration file) one unattended backup run; with any
// argument, or without a configuration file, the window. A build without the window
// (REZERV_WINDOW off) does the batch run alone and says so when the window is asked for.

#include <string>
#include <vector>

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
      "rezerv: в этой сборке программы нет окна, она выполняет только задания (запуск без "
      "аргументов); окно не открыто, конфигурация будет сохранена.\n");
  return nullptr;
}
#endif

int Run(const std::vector<std::string>& arguments) {
  rezerv::platform::PrepareProcess();
  auto system = rezerv::platform::CreateSystem();
  return rezerv::RunProgram(*system, arguments, MakeFrontend);
}

}  // namespace

#ifdef _WIN32
// The arguments as the system holds them, in UTF-16, so that no character is lost to the code
// page of the console.
int wmain(int argc, wchar_t** argv) { return Run(rezerv::platform::WideArguments(argc, argv)); }
#else
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv, argv + argc)); }
#endif
