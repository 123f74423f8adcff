/*
 * Gathers the certificates of the Windows ROOT store into one PEM text, or gives nullopt when the
 * store cannot be opened or yields none.
 */
#include <windows.h>
// After windows.h, whose types it uses.
#include <wincrypt.h>

#include "platform/trusted_roots.h"

namespace rezerv::platform {

std::optional<std::string> SystemTrustedRootsPem() {
  HCERTSTORE store = ::CertOpenSystemStoreW(0, L"ROOT");
  if (store == nullptr) return std::nullopt;
  std::string pem;
  PCCERT_CONTEXT certificate = nullptr;
  // Each call frees the context passed in, so skipping a certificate with continue leaks nothing.
  while ((certificate = ::CertEnumCertificatesInStore(store, certificate)) != nullptr) {
    DWORD size = 0;
    if (!::CryptBinaryToStringA(certificate->pbCertEncoded, certificate->cbCertEncoded,
                                CRYPT_STRING_BASE64HEADER, nullptr, &size)) {
      continue;
    }
    std::string text(size, '\0');
    if (::CryptBinaryToStringA(certificate->pbCertEncoded, certificate->cbCertEncoded,
                               CRYPT_STRING_BASE64HEADER, text.data(), &size)) {
      // The size now excludes the terminating null that the first call counted.
      text.resize(size);
      pem += text;
    }
  }
  ::CertCloseStore(store, 0);
  if (pem.empty()) return std::nullopt;
  return pem;
}

}  // namespace rezerv::platform
