// On Windows the window has a display when Qt is given a platform of its own (offscreen), or
// when the process runs on a desktop that a user sees.

#include "platform/display.h"
#include "platform/process_setup.h"

namespace rezerv::platform {

bool DisplayCanBeOpened(System& system) {
  return system.Environment("QT_QPA_PLATFORM").has_value() || HasVisibleDesktop();
}

}  // namespace rezerv::platform
