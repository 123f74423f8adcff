#include "platform/trusted_roots.h"

namespace rezerv::platform {

// OpenSSL reads the system's authorities (/etc/ssl/certs) itself.
std::optional<std::string> SystemTrustedRootsPem() { return std::nullopt; }

}  // namespace rezerv::platform
