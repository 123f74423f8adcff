#include "report/report_url.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "report/curl_tls.h"
#include "report/secret_scrub.h"

namespace rezerv {

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// A part of the address as curl reads it; empty when it has none.
std::string Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return {};
  std::string value = text;
  curl_free(text);
  return value;
}

// The address to request, with the outcome in its query; its host for the log lines; and the
// texts that no line may hold (the address, its user part, path and query, as written and
// decoded).
struct Target {
  std::string url;
  std::string host;
  std::vector<std::string> secrets;
};

// The target of ReportURL; std::nullopt, with the reason in *problem, for a text that is no
// http or https address.
std::optional<Target> TargetOf(const std::string& text, const std::string& query,
                               std::string* problem) {
  const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) throw std::bad_alloc();
  if (const CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0);
      code != CURLUE_OK) {
    *problem = curl_url_strerror(code);
    return std::nullopt;
  }
  const std::string scheme = Part(url.get(), CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https") {
    *problem = "схема " + scheme + " не http и не https";
    return std::nullopt;
  }
  Target target;
  target.host = Part(url.get(), CURLUPART_HOST);
  target.secrets.push_back(text);
  for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS,
                               CURLUPART_PATH, CURLUPART_QUERY, CURLUPART_FRAGMENT}) {
    for (const unsigned flags : {0u, static_cast<unsigned>(CURLU_URLDECODE)}) {
      std::string secret = Part(url.get(), part, flags);
      if (secret.size() > 1) target.secrets.push_back(std::move(secret));  // not a bare "/"
    }
  }
  // The fragment is never sent; the outcome goes last in the query.
  curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
  if (const CURLUcode code =
          curl_url_set(url.get(), CURLUPART_QUERY, query.c_str(), CURLU_APPENDQUERY);
      code != CURLUE_OK) {
    *problem = curl_url_strerror(code);
    return std::nullopt;
  }
  target.url = Part(url.get(), CURLUPART_URL);
  target.secrets.push_back(target.url);
  // Longest first, so that a shorter part never leaves pieces of a longer one behind.
  std::sort(target.secrets.begin(), target.secrets.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return target;
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

void RequestReportUrl(ProgramState& state, std::string_view outcome,
                      std::chrono::milliseconds limit) {
  const std::string& text = state.settings.ReportURL;
  if (text.empty()) return;
  const std::string query = std::string(kReportUrlParameter) + "=" + std::string(outcome);
  const std::string what = "Отчет о запуске (" + query + ")";
  std::string problem;
  const std::optional<Target> target = TargetOf(text, query, &problem);
  if (!target) {
    state.WriteLog(1, "ОШИБКА! " + what + " не передан: ReportURL не адрес http:// или https:// (" +
                          problem + ").");
    return;
  }

  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  const std::unique_ptr<CURL, EasyDeleter> curl(global == CURLE_OK ? curl_easy_init() : nullptr);
  if (!curl) {
    state.WriteLog(1, "ОШИБКА! " + what + " не передан на " + target->host +
                          ": библиотека curl не готова к работе.");
    return;
  }
  char error[CURL_ERROR_SIZE] = "";
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, target->url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, "rezerv");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Discard);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limit.count()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
  UseVerifiedTls(handle, state.settings.SMTPCAFile);

  const CURLcode code = curl_easy_perform(handle);
  if (code != CURLE_OK) {
    const std::string reason = error[0] != '\0' ? error : curl_easy_strerror(code);
    state.WriteLog(1, "ОШИБКА! " + what + " не передан на " + target->host + ": " +
                          ScrubSecrets(reason, target->secrets));
    return;
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  const std::string answer = "ответ " + std::to_string(status) + ".";
  if (status >= 200 && status < 300) {
    state.WriteLog(0, what + " передан на " + target->host + ": " + answer);
  } else {
    state.WriteLog(1, "ОШИБКА! " + what + " не принят сервером " + target->host + ": " + answer);
  }
}

}  // namespace rezerv
