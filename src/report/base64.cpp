/*
 * Encodes with libsodium, whose encoder ends its output with a NUL that must not reach the caller.
 */
#include "report/base64.h"

#include <sodium.h>

namespace rezerv {

std::string Base64(std::string_view bytes) {
  // The length counts that NUL: 3 bytes need 4 characters and a buffer of 5.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

}  // namespace rezerv
