// On Windows the window always has the desktop.

#include "platform/display.h"

namespace rezerv::platform {

bool DisplayCanBeOpened(System&) { return true; }

}  // namespace rezerv::platform
