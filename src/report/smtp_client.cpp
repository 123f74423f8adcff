#include "report/smtp_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "report/curl_tls.h"
#include "report/secret_scrub.h"

namespace rezerv {

namespace {

// The longest wait for the server's answer to QUIT.
constexpr long kFarewellSeconds = 1;

std::vector<std::string> Recipients(const MailMessage& message) {
  std::vector<std::string> recipients;
  for (const std::string& address : message.ToAddress) {
    if (!address.empty()) recipients.push_back(address);
  }
  return recipients;
}

// Addresses go into SMTP commands and headers as they are: a control character would end the
// line early. The reason for the first such address; empty when there is none.
std::string BadAddress(const std::string& from, const std::vector<std::string>& to) {
  auto bad = [](const std::string& address) {
    return std::any_of(address.begin(), address.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  };
  if (bad(from)) return "недопустимый адрес \"" + from + "\"";
  for (const std::string& address : to) {
    if (bad(address)) return "недопустимый адрес \"" + address + "\"";
  }
  return "";
}

// A reply or reason with the password in each form it travels in replaced.
std::string Scrub(std::string text, const SmtpServer& server) {
  return ScrubSecrets(std::move(text), SecretForms(server.User, server.Password));
}

// A final reply line of the server: "250 OK", "550 5.1.1 ...", not "250-SIZE".
bool IsFinalReply(std::string_view line) {
  return line.size() >= 3 && (line.size() == 3 || line[3] == ' ');
}

// The failures in which the server was never reached or never spoke SMTP.
bool IsUnreachable(CURLcode code) {
  switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return true;
    default:
      return false;
  }
}

struct Transfer {
  CURLcode code = CURLE_OK;
  std::string reason;  // empty when the transfer succeeded
};

// One connection: a curl easy handle run in a multi handle of its own, whose cache keeps the
// connection from one transfer to the next. Destroying it says QUIT.
class Connection {
 public:
  explicit Connection(const SmtpServer& server) : server_(server) {
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (global == CURLE_OK) {
      curl_ = curl_easy_init();
      multi_ = curl_multi_init();
    }
  }
  ~Connection() {
    if (curl_ != nullptr && multi_ != nullptr) {
      // The multi handle says QUIT to the connections it keeps when it is cleaned up, with the
      // limits of the easy handle added to it last: a second, not the message limit of the last
      // transfer, whatever state the conversation is in.
      curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, kFarewellSeconds);
      curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, kFarewellSeconds * 1000);
      if (curl_multi_add_handle(multi_, curl_) == CURLM_OK) {
        curl_multi_remove_handle(multi_, curl_);
      }
    }
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
    if (curl_ != nullptr) curl_easy_cleanup(curl_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens the conversation (greeting, EHLO, TLS, login) with a NOOP.
  Transfer Open() {
    Transfer prepared = Prepare(server_.Limits.connect);
    if (!prepared.reason.empty()) return prepared;
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl_, CURLOPT_MAIL_FROM, nullptr);
    curl_easy_setopt(curl_, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, "NOOP");
    return Perform();
  }

  // Sends one message to the given recipients.
  Transfer Send(const MailMessage& message, const std::vector<std::string>& recipients) {
    Transfer prepared = Prepare(server_.Limits.message);
    if (!prepared.reason.empty()) return prepared;

    curl_slist* rcpt = nullptr;
    for (const std::string& address : recipients) {
      curl_slist* longer = curl_slist_append(rcpt, address.c_str());
      if (longer == nullptr) {
        curl_slist_free_all(rcpt);
        throw std::bad_alloc();
      }
      rcpt = longer;
    }
    upload_ = ComposeMessage(message, recipients);
    uploaded_ = 0;
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
    // libcurl puts the address in angle brackets: an empty one becomes the null sender <>.
    curl_easy_setopt(curl_, CURLOPT_MAIL_FROM, message.FromAddress.c_str());
    curl_easy_setopt(curl_, CURLOPT_MAIL_RCPT, rcpt);
    // The recipients the server accepts get the message although others are refused.
    curl_easy_setopt(curl_, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
    Transfer done = Perform();
    curl_easy_setopt(curl_, CURLOPT_MAIL_RCPT, nullptr);
    curl_slist_free_all(rcpt);
    return done;
  }

  // The server's last final reply in the last transfer.
  const std::string& LastReply() const { return last_reply_; }
  // The recipients the server refused in the last transfer.
  const std::vector<RefusedRecipient>& Refused() const { return refused_; }

 private:
  static size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

  static size_t Read(char* buffer, size_t size, size_t count, void* self_pointer) {
    Connection& self = *static_cast<Connection*>(self_pointer);
    const size_t n = std::min(size * count, self.upload_.size() - self.uploaded_);
    std::memcpy(buffer, self.upload_.data() + self.uploaded_, n);
    self.uploaded_ += n;
    return n;
  }

  // Follows the conversation: the RCPT TO just sent (the commands go one at a time), the
  // server's final replies, the last refusal (4xx, 5xx; after one libcurl may say QUIT, and the
  // farewell would hide it) and the refused recipients. Nothing else of what goes out is kept:
  // the login does not leave the connection.
  static int Debug(CURL*, curl_infotype type, char* data, size_t size, void* self_pointer) {
    Connection& self = *static_cast<Connection*>(self_pointer);
    std::string_view text(data, size);
    if (type == CURLINFO_HEADER_OUT) {
      self.pending_rcpt_.clear();
      if (text.starts_with("RCPT TO:<")) {
        const size_t end = text.find('>');
        if (end != std::string_view::npos) self.pending_rcpt_ = text.substr(9, end - 9);
      }
      return 0;
    }
    if (type != CURLINFO_HEADER_IN) return 0;
    while (!text.empty()) {
      const size_t end = std::min(text.find_first_of("\r\n"), text.size());
      const std::string_view line = text.substr(0, end);
      text.remove_prefix(std::min(text.size(), end + 1));
      if (!IsFinalReply(line)) continue;
      const bool refusal = line[0] == '4' || line[0] == '5';
      if (refusal) self.refusal_ = line;
      if (refusal && !self.pending_rcpt_.empty()) {
        self.refused_.push_back({self.pending_rcpt_, std::string(line)});
      }
      self.pending_rcpt_.clear();
      self.last_reply_ = line;
    }
    return 0;
  }

  // The options every transfer shares; a reason when the address cannot be used. total_limit
  // bounds the whole transfer and each reply in it.
  Transfer Prepare(std::chrono::milliseconds total_limit) {
    if (curl_ == nullptr || multi_ == nullptr) {
      return {CURLE_FAILED_INIT, "libcurl cannot be initialised"};
    }
    const bool implicit = server_.Security == SmtpSecurity::kImplicitTls;
    const std::string& host = server_.Host;
    const int port = server_.Port;
    CURLU* url = curl_url();
    CURLUcode url_result = curl_url_set(url, CURLUPART_SCHEME, implicit ? "smtps" : "smtp", 0);
    if (url_result == CURLUE_OK) url_result = curl_url_set(url, CURLUPART_HOST, host.c_str(), 0);
    if (url_result == CURLUE_OK) {
      url_result = curl_url_set(url, CURLUPART_PORT, std::to_string(port).c_str(), 0);
    }
    char* text = nullptr;
    if (url_result == CURLUE_OK) url_result = curl_url_get(url, CURLUPART_URL, &text, 0);
    curl_url_cleanup(url);
    if (url_result != CURLUE_OK) {
      return {CURLE_URL_MALFORMAT, std::string(curl_url_strerror(url_result)) + ": " + host + ":" +
                                       std::to_string(port)};
    }
    curl_easy_setopt(curl_, CURLOPT_URL, text);
    curl_free(text);
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, implicit ? "smtps" : "smtp");
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Connection::Discard);
    curl_easy_setopt(curl_, CURLOPT_READFUNCTION, &Connection::Read);
    curl_easy_setopt(curl_, CURLOPT_READDATA, this);
    curl_easy_setopt(curl_, CURLOPT_VERBOSE, 1L);  // feeds Debug; nothing is printed
    curl_easy_setopt(curl_, CURLOPT_DEBUGFUNCTION, &Connection::Debug);
    curl_easy_setopt(curl_, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(server_.Limits.connect.count()));
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(total_limit.count()));
    const auto reply_seconds = std::chrono::ceil<std::chrono::seconds>(total_limit);
    curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     static_cast<long>(std::max<int64_t>(1, reply_seconds.count())));

    // TLS: STARTTLS required, or TLS from the first byte; the peer's certificate and name are
    // checked against the given authorities alone, or the system's store.
    curl_easy_setopt(curl_, CURLOPT_USE_SSL,
                     server_.Security == SmtpSecurity::kNone ? CURLUSESSL_NONE : CURLUSESSL_ALL);
    UseVerifiedTls(curl_, server_.CaFile);
    if (!server_.User.empty()) {
      curl_easy_setopt(curl_, CURLOPT_USERNAME, server_.User.c_str());
      curl_easy_setopt(curl_, CURLOPT_PASSWORD, server_.Password.c_str());
    }
    return {};
  }

  // Runs the prepared transfer to its end, each wait bounded by the limits set on the handle.
  Transfer Perform() {
    error_[0] = '\0';
    last_reply_.clear();
    refusal_.clear();
    pending_rcpt_.clear();
    refused_.clear();
    CURLMcode multi_result = curl_multi_add_handle(multi_, curl_);
    CURLcode result = CURLE_FAILED_INIT;
    int running = 1;
    while (multi_result == CURLM_OK && running > 0) {
      multi_result = curl_multi_perform(multi_, &running);
      if (multi_result == CURLM_OK && running > 0) {
        multi_result = curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
      }
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    curl_multi_remove_handle(multi_, curl_);
    if (multi_result != CURLM_OK) return {CURLE_FAILED_INIT, curl_multi_strerror(multi_result)};
    if (result == CURLE_OK) return {};
    std::string reason = error_[0] != '\0' ? error_ : curl_easy_strerror(result);
    if (!refusal_.empty()) {
      reason += " (ответ сервера: " + refusal_ + ")";
    } else if (!last_reply_.empty()) {
      reason += " (последний ответ сервера: " + last_reply_ + ")";
    }
    return {result, Scrub(std::move(reason), server_)};
  }

  const SmtpServer& server_;
  CURL* curl_ = nullptr;
  CURLM* multi_ = nullptr;
  char error_[CURL_ERROR_SIZE] = {};
  std::string last_reply_;
  std::string refusal_;
  std::string pending_rcpt_;
  std::vector<RefusedRecipient> refused_;
  std::string upload_;
  size_t uploaded_ = 0;
};

}  // namespace

MailOutcome SendMail(const SmtpServer& server, const std::vector<MailMessage>& messages) {
  MailOutcome outcome;
  auto fail_all = [&](const std::string& reason) {
    outcome.Results.assign(messages.size(), MailResult{false, reason, {}});
    return outcome;
  };
  if (!server.User.empty() && server.Security == SmtpSecurity::kNone) {
    return fail_all("вход на SMTP сервер без шифрования не выполняется, пароль не передается");
  }

  auto connection = std::make_unique<Connection>(server);
  const Transfer opened = connection->Open();
  if (!opened.reason.empty()) {
    const std::string reason = "нет соединения с SMTP сервером " + server.Host + ":" +
                               std::to_string(server.Port) + ": " + opened.reason;
    if (!IsUnreachable(opened.code)) return fail_all(reason);
    outcome.Unreachable = true;
    outcome.ConnectError = reason;
    return outcome;
  }
  for (const MailMessage& message : messages) {
    MailResult& result = outcome.Results.emplace_back();
    const std::vector<std::string> recipients = Recipients(message);
    if (recipients.empty()) {
      result.Reply = "не указан адрес получателя";
      continue;
    }
    if (std::string bad = BadAddress(message.FromAddress, recipients); !bad.empty()) {
      result.Reply = std::move(bad);
      continue;
    }
    if (!connection) connection = std::make_unique<Connection>(server);
    const Transfer sent = connection->Send(message, recipients);
    result.Sent = sent.reason.empty();
    result.Reply = result.Sent ? Scrub(connection->LastReply(), server) : sent.reason;
    for (const RefusedRecipient& refused : connection->Refused()) {
      result.Refused.push_back({refused.Address, Scrub(refused.Reply, server)});
    }
    // A conversation that failed may be in any state; the next message must not take it up.
    if (!result.Sent) connection.reset();
  }
  return outcome;
}

}  // namespace rezerv
