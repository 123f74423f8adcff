#pragma once
// Base64 (RFC 4648, the standard alphabet, with padding), as MIME bodies, encoded words and the
// SMTP logins carry it.

#include <string>
#include <string_view>

namespace rezerv {

// The bytes in base64, in one line.
std::string Base64(std::string_view bytes);

}  // namespace rezerv
