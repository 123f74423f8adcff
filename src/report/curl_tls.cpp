#include "report/curl_tls.h"

#include <optional>

#include "platform/trusted_roots.h"

namespace rezerv {

void UseVerifiedTls(CURL* curl, const std::string& ca_file) {
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
  if (!ca_file.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  } else if (std::optional<std::string> roots = platform::SystemTrustedRootsPem()) {
    // Windows: the system's authorities given as ours, so that curl checks the chain and the
    // name itself rather than trusting Schannel to (wine's Schannel checks neither).
    curl_blob blob{roots->data(), roots->size(), CURL_BLOB_COPY};
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
  }
}

}  // namespace rezerv
