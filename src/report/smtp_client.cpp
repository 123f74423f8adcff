#include "report/smtp_client.h"

#include <curl/curl.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace rezerv {

namespace {

constexpr std::string_view kCrlf = "\r\n";
// Bytes of text per RFC 2047 encoded word: 39 bytes give 52 base64 characters, a word of 64,
// so that "Subject: " and one word stay within a line of 78.
constexpr size_t kEncodedWordBytes = 39;
constexpr size_t kHeaderLineLength = 78;
constexpr size_t kBase64LineLength = 76;

std::string Base64(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

// A UTF-8 text as encoded words, whole characters in each.
std::vector<std::string> EncodedWords(std::string_view utf8) {
  std::vector<std::string> words;
  while (!utf8.empty()) {
    size_t cut = std::min(utf8.size(), kEncodedWordBytes);
    while (cut < utf8.size() && cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    if (cut == 0) cut = std::min(utf8.size(), kEncodedWordBytes);
    words.push_back("=?UTF-8?B?" + Base64(utf8.substr(0, cut)) + "?=");
    utf8.remove_prefix(cut);
  }
  return words;
}

// One header: its name and tokens separated by blanks, folded onto continuation lines where a
// line would pass 78 characters. Readers drop the folding between two encoded words.
class HeaderField {
 public:
  explicit HeaderField(std::string_view name) : text_(std::string(name) + ":") {}

  void Add(std::string_view token) {
    const size_t line_length = text_.size() - line_start_;
    if (line_length + 1 + token.size() > kHeaderLineLength && !first_token_) {
      text_ += kCrlf;
      line_start_ = text_.size();
    }
    text_ += ' ';
    text_ += token;
    first_token_ = false;
  }
  void Add(const std::vector<std::string>& tokens) {
    for (const std::string& token : tokens) Add(token);
  }
  std::string Line() const { return text_ + std::string(kCrlf); }

 private:
  std::string text_;
  size_t line_start_ = 0;
  bool first_token_ = true;
};

std::string DateHeader(const platform::DateTime& t) {
  static constexpr const char* kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buffer[64];
  // The clock gives local time without its offset from UTC; -0000 says the offset is unknown.
  std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d -0000",
                kDays[platform::Weekday(t) - 1], t.day, kMonths[std::clamp(t.month, 1, 12) - 1],
                t.year, t.hour, t.minute, t.second);
  return buffer;
}

// FNV-1a: distinguishes the Message-IDs of different messages sent in the same second.
uint64_t Fingerprint(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string MessageIdDomain(std::string_view address) {
  const size_t at = address.rfind('@');
  std::string_view domain = at == std::string_view::npos ? "" : address.substr(at + 1);
  const bool usable = !domain.empty() && std::all_of(domain.begin(), domain.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
  });
  return usable ? std::string(domain) : "localhost";
}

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

std::string ComposeMessage(const MailMessage& message, const std::vector<std::string>& to) {
  std::string body;
  for (const std::string& line : message.Body) {
    body += line;
    body += kCrlf;
  }
  const std::string encoded = Base64(body);

  std::string head = "MIME-Version: 1.0\r\n";
  HeaderField from("From");
  from.Add(EncodedWords(message.FromName));
  from.Add("<" + message.FromAddress + ">");
  head += from.Line();
  HeaderField to_field("To");
  for (size_t i = 0; i < to.size(); ++i) to_field.Add(i + 1 < to.size() ? to[i] + "," : to[i]);
  head += to_field.Line();
  if (!message.Subject.empty()) {
    HeaderField subject("Subject");
    subject.Add(EncodedWords(message.Subject));
    head += subject.Line();
  }
  head += "Content-Type: text/plain; charset=" + message.Charset + "\r\n";
  head += "Content-Transfer-Encoding: base64\r\n";

  const platform::DateTime& t = message.Date;
  char id[64];
  std::snprintf(id, sizeof id, "%04d%02d%02d%02d%02d%02d.%016llx", t.year, t.month, t.day, t.hour,
                t.minute, t.second, static_cast<unsigned long long>(Fingerprint(head + encoded)));
  std::string text = "Date: " + DateHeader(t) + "\r\n";
  text += "Message-ID: <" + std::string(id) + "@" + MessageIdDomain(message.FromAddress) + ">\r\n";
  text += head;
  text += kCrlf;
  for (size_t i = 0; i < encoded.size(); i += kBase64LineLength) {
    text.append(encoded, i, kBase64LineLength);
    text += kCrlf;
  }
  return text;
}

// One connection: a curl easy handle, which keeps the connection it opened in its cache and
// reuses it for the next transfer to the same server.
class Connection {
 public:
  explicit Connection(const SmtpServer& server) : server_(server) {
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (global == CURLE_OK) curl_ = curl_easy_init();
  }
  ~Connection() {
    if (curl_ == nullptr) return;
    // Closing says QUIT and waits for the answer: a server that has stopped answering gets a
    // second, not another full message limit.
    curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, 1L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, 1000L);
    curl_easy_cleanup(curl_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens the conversation (greeting, EHLO) with a NOOP; the reason when it failed.
  std::string Open() {
    std::string reason = Prepare(server_.Limits.connect);
    if (!reason.empty()) return reason;
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl_, CURLOPT_MAIL_FROM, nullptr);
    curl_easy_setopt(curl_, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, "NOOP");
    return Perform();
  }

  // Sends one message; the reason when it was not taken, empty when it was.
  std::string Send(const MailMessage& message) {
    const std::vector<std::string> recipients = Recipients(message);
    if (recipients.empty()) return "не указан адрес получателя";
    if (std::string bad = BadAddress(message.FromAddress, recipients); !bad.empty()) return bad;
    std::string reason = Prepare(server_.Limits.message);
    if (!reason.empty()) return reason;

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
    reason = Perform();
    curl_easy_setopt(curl_, CURLOPT_MAIL_RCPT, nullptr);
    curl_slist_free_all(rcpt);
    return reason;
  }

  // The server's last reply line in the last transfer.
  const std::string& LastReply() const { return last_reply_; }

 private:
  static size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

  static size_t Read(char* buffer, size_t size, size_t count, void* self_pointer) {
    Connection& self = *static_cast<Connection*>(self_pointer);
    const size_t n = std::min(size * count, self.upload_.size() - self.uploaded_);
    std::memcpy(buffer, self.upload_.data() + self.uploaded_, n);
    self.uploaded_ += n;
    return n;
  }

  // Keeps the server's reply lines: the last refusal (4xx, 5xx), else the last line. After a
  // refusal libcurl says QUIT, and the farewell would hide the refusal.
  static int Debug(CURL*, curl_infotype type, char* data, size_t size, void* self_pointer) {
    if (type != CURLINFO_HEADER_IN) return 0;
    Connection& self = *static_cast<Connection*>(self_pointer);
    std::string_view text(data, size);
    while (!text.empty()) {
      const size_t end = std::min(text.find_first_of("\r\n"), text.size());
      const std::string_view line = text.substr(0, end);
      text.remove_prefix(std::min(text.size(), end + 1));
      if (line.empty()) continue;
      if (line[0] == '4' || line[0] == '5') self.refusal_ = line;
      self.last_reply_ = line;
    }
    return 0;
  }

  // The options every transfer shares. Returns the reason when the address cannot be used.
  // total_limit bounds the whole transfer and each reply in it.
  std::string Prepare(std::chrono::milliseconds total_limit) {
    if (curl_ == nullptr) return "libcurl cannot be initialised";
    const std::string& host = server_.Host;
    const int port = server_.Port;
    CURLU* url = curl_url();
    CURLUcode url_result = curl_url_set(url, CURLUPART_SCHEME, "smtp", 0);
    if (url_result == CURLUE_OK) url_result = curl_url_set(url, CURLUPART_HOST, host.c_str(), 0);
    if (url_result == CURLUE_OK) {
      url_result = curl_url_set(url, CURLUPART_PORT, std::to_string(port).c_str(), 0);
    }
    char* text = nullptr;
    if (url_result == CURLUE_OK) url_result = curl_url_get(url, CURLUPART_URL, &text, 0);
    curl_url_cleanup(url);
    if (url_result != CURLUE_OK) {
      return std::string(curl_url_strerror(url_result)) + ": " + host + ":" + std::to_string(port);
    }
    curl_easy_setopt(curl_, CURLOPT_URL, text);
    curl_free(text);
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "smtp");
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
    return "";
  }

  // Runs the prepared transfer; the reason when it failed, empty when it succeeded.
  std::string Perform() {
    error_[0] = '\0';
    last_reply_.clear();
    refusal_.clear();
    const CURLcode result = curl_easy_perform(curl_);
    if (result == CURLE_OK) return "";
    std::string reason = error_[0] != '\0' ? error_ : curl_easy_strerror(result);
    if (!refusal_.empty()) {
      reason += " (ответ сервера: " + refusal_ + ")";
    } else if (!last_reply_.empty()) {
      reason += " (последний ответ сервера: " + last_reply_ + ")";
    }
    return reason;
  }

  const SmtpServer& server_;
  CURL* curl_ = nullptr;
  char error_[CURL_ERROR_SIZE] = {};
  // The server's last reply line, and its last refusal, in the current transfer.
  std::string last_reply_;
  std::string refusal_;
  std::string upload_;
  size_t uploaded_ = 0;
};

}  // namespace

MailOutcome SendMail(const SmtpServer& server, const std::vector<MailMessage>& messages) {
  MailOutcome outcome;
  auto connection = std::make_unique<Connection>(server);
  outcome.ConnectError = connection->Open();
  if (!outcome.ConnectError.empty()) {
    outcome.ConnectError = "нет соединения с SMTP сервером " + server.Host + ":" +
                           std::to_string(server.Port) + ": " + outcome.ConnectError;
    return outcome;
  }
  outcome.Connected = true;
  for (const MailMessage& message : messages) {
    if (!connection) connection = std::make_unique<Connection>(server);
    MailResult& result = outcome.Results.emplace_back();
    const std::string reason = connection->Send(message);
    result.Sent = reason.empty();
    result.Reply = result.Sent ? connection->LastReply() : reason;
    // libcurl may keep a connection that failed waiting for a reply; the next message must not
    // take up a conversation in an unknown state.
    if (!result.Sent) connection.reset();
  }
  return outcome;
}

}  // namespace rezerv
