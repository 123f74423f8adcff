#pragma once
// The certificate authorities the system trusts, for a TLS client that must check a server's
// certificate itself.

#include <optional>
#include <string>

namespace rezerv::platform {

// On Windows the root certificates of the system's store (the machine's and the user's "ROOT"),
// as one PEM text. The TLS client is given them as its authorities, so that it checks the
// server's chain and name itself instead of leaving that to Schannel's own validation, which
// not every implementation of it performs (wine's accepts any certificate). std::nullopt where
// the TLS library reads the system's authorities itself (POSIX) or none can be read.
std::optional<std::string> SystemTrustedRootsPem();

}  // namespace rezerv::platform
