#pragma once
// Whether the window can be shown at all: a toolkit that finds no display it can connect to
// ends the process with its own message, so the program asks first.

#include "platform/system.h"

namespace rezerv::platform {

// Whether a display the window could open is there, as the environment of system names it. On
// POSIX: QT_QPA_PLATFORM naming a platform without a display server (offscreen, minimal, vnc,
// ...) is one; otherwise WAYLAND_DISPLAY naming a socket that exists (below XDG_RUNTIME_DIR
// unless absolute), or DISPLAY naming an X server that accepts a connection (":N" and
// "unix:N" on the local socket, "host:N" on TCP port 6000 + N, given up on after 2 s). An
// empty variable names nothing. On Windows: QT_QPA_PLATFORM set, or a desktop that a user sees
// (HasVisibleDesktop).
bool DisplayCanBeOpened(System& system);

}  // namespace rezerv::platform
