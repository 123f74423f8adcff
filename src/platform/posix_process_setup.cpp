/*
 * Sets process-wide file defaults: new files are private to their owner.
 */
#include <signal.h>
#include <sys/stat.h>

#include "platform/process_setup.h"

namespace rezerv::platform {

// With SIGXFSZ ignored, an oversized write fails with EFBIG instead of killing the process.
void PrepareProcess() {
  ::umask(077);
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace rezerv::platform
