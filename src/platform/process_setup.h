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
#endif

}  // namespace rezerv::platform
