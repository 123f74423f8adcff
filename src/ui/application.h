#pragma once
// The interactive mode's frontend: the Qt application and its windows.

#include <memory>

#include "core/program.h"

namespace rezerv {

// Creates the application object and the windows. When there is no display to show them on,
// prints a message to standard error and returns nullptr: the program then runs its closing
// steps without a window.
std::unique_ptr<Frontend> CreateQtFrontend(ProgramState& state, int& argc, char** argv);

}  // namespace rezerv
