#pragma once
// What the process sets up for itself before anything else happens.

#include <string>
#include <vector>

namespace rezerv::platform {

// Called first thing by the entry point:
// - the file creation mask becomes 077, so that copy folders are made 0700 and archives and
//   state files 0600: backups are for this user alone;
// - the file size limit signal is ignored, so that a write beyond a size limit fails as a write
//   error with its message instead of ending the process silently. Child processes start with
//   the default action again (RunProcess).
void PrepareProcess();

#ifdef _WIN32
// The arguments of wmain, in UTF-8.
std::vector<std::string> WideArguments(int argc, wchar_t** argv);

// Whether the process runs on a desktop that a user sees: false in a service's window station,
// where the Task Scheduler starts a task that runs whether a user is logged on or not. A window
// opened there would wait for ever for a user who cannot see it.
bool HasVisibleDesktop();

// Lets go of a console that the system made for this process alone (a start from the Start
// menu), so that the window has no empty console beside it. A console shared with the process
// that started this one (a command prompt) is kept.
void LeaveOwnConsole();
#endif

}  // namespace rezerv::platform
