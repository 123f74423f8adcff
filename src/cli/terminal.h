#pragma once
// The terminal face: a few first arguments that work without a display, in Russian, for a
// server that the package's timer runs. Without arguments the program does the batch run, and
// with any other argument it opens the window; only the words of the command table (and
// --help, --version) come here.

#include <ostream>
#include <string>
#include <vector>

#include "platform/system.h"

namespace rezerv {

// Exit codes of the terminal face.
inline constexpr int kTerminalDone = 0;         // done
inline constexpr int kTerminalCannotStart = 1;  // could not start: the lock, the files
inline constexpr int kTerminalFailures = 2;     // done, with failures
inline constexpr int kTerminalUsage = 64;       // wrong usage
// A command that only reads (CommandNeeds::kReadOnly) could not read the program's files: the
// "unknown" of monitoring plugins, since 1 and 2 are their warning and critical.
inline constexpr int kTerminalCannotRead = 3;

// Whether argv (the program's name first) asks for the terminal face: its first argument is a
// word of the command table.
bool IsTerminalCommand(const std::vector<std::string>& argv);

// Runs the command argv names, printing to out and telling errors on the system's standard
// error; returns its exit code.
int RunTerminalCommand(platform::System& system, const std::vector<std::string>& argv,
                       std::ostream& out);

// For a start in window mode that opened no window: when its first argument is near a word of
// the command table (a slip of one or two letters), the line that suggests it; else empty.
std::string SuggestedCommand(const std::vector<std::string>& argv);

}  // namespace rezerv
