#pragma once
// The locale of a child process that reads and writes file names.

#include <vector>

#include "platform/system.h"

namespace rezerv::platform {

// The variables to set over this process's environment for such a child (the archiver): on
// POSIX LC_ALL=C.UTF-8 when the locale the child would inherit is not a UTF-8 one, which is the
// case for a program started by cron, a systemd service or in a container without LANG (in the
// C locale the Linux rar stores every non-ASCII name as undecodable bytes). The inherited locale
// is the first non-empty one of LC_ALL, LC_CTYPE and LANG ("C" when none is set); it is a UTF-8
// one when its code set (after the ".") reads UTF-8 or utf8. Nothing to set when it is, and
// nothing on Windows, where names are passed in UTF-16.
std::vector<EnvironmentVariable> Utf8LocaleForChild(System& system);

}  // namespace rezerv::platform
