#include "report/mail_message.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "report/base64.h"

namespace rezerv {

namespace {

constexpr std::string_view kCrlf = "\r\n";
// The longest RFC 2047 encoded word.
constexpr size_t kEncodedWordLength = 75;
// RFC 2047: a header line that holds an encoded word is at most 76 characters long.
constexpr size_t kHeaderLineLength = 76;
constexpr size_t kBase64LineLength = 76;

bool IsUtf8(std::string_view charset) {
  return charset.size() == 5 && std::tolower(static_cast<unsigned char>(charset[0])) == 'u' &&
         std::tolower(static_cast<unsigned char>(charset[1])) == 't' &&
         std::tolower(static_cast<unsigned char>(charset[2])) == 'f' && charset[3] == '-' &&
         charset[4] == '8';
}

// A text in charset as RFC 2047 encoded words, the first at most first_room characters long,
// the others at most 75. A text that fits is one word; a longer one is cut after a blank (the
// blank stays at the end of the earlier word), or, in a word longer than a whole encoded word,
// between two characters. Readers that keep the whitespace between encoded words in a display
// name thus never see a word cut apart.
std::vector<std::string> EncodedWords(std::string_view text, std::string_view charset,
                                      size_t first_room) {
  const std::string open = "=?" + std::string(charset) + "?B?";
  const bool utf8 = IsUtf8(charset);
  std::vector<std::string> words;
  size_t room = first_room;
  while (!text.empty()) {
    // The bytes whose base64 fits the room, one at least.
    const size_t most = std::max<size_t>(1, (room - std::min(room, open.size() + 2)) / 4 * 3);
    size_t cut = text.size();
    if (cut > most) {
      const size_t blank = text.rfind(' ', most - 1);
      if (blank != std::string_view::npos) {
        cut = blank + 1;
      } else {
        cut = most;
        while (utf8 && cut > 1 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
      }
    }
    words.push_back(open + Base64(text.substr(0, cut)) + "?=");
    text.remove_prefix(cut);
    room = kEncodedWordLength;
  }
  return words;
}

// One header: its name and tokens separated by blanks, folded onto continuation lines where a
// line would pass 76 characters. Readers drop the folding between two encoded words.
class HeaderField {
 public:
  explicit HeaderField(std::string_view name) : text_(std::string(name) + ":") {}

  // A token that does not fit the line begins a continuation line.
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
  // The room for a token on the current line after the blank before it.
  size_t Room() const {
    return kHeaderLineLength - std::min(kHeaderLineLength, text_.size() - line_start_ + 1);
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

}  // namespace

std::string ComposeMessage(const MailMessage& message, const std::vector<std::string>& to) {
  std::string body;
  for (const std::string& line : message.Body) {
    body += line;
    body += kCrlf;
  }
  const std::string encoded = Base64(body);

  std::string head = "MIME-Version: 1.0\r\n";
  HeaderField from("From");
  from.Add(EncodedWords(message.FromName, message.Charset, from.Room()));
  from.Add("<" + message.FromAddress + ">");
  head += from.Line();
  HeaderField to_field("To");
  for (size_t i = 0; i < to.size(); ++i) to_field.Add(i + 1 < to.size() ? to[i] + "," : to[i]);
  head += to_field.Line();
  if (!message.Subject.empty()) {
    HeaderField subject("Subject");
    subject.Add(EncodedWords(message.Subject, message.Charset, subject.Room()));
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

}  // namespace rezerv
