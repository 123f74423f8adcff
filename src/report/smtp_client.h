#pragma once
// The mail client of the report: SendMail hands a list of messages to one SMTP server over one
// connection (libcurl) and says what became of each. Everything waits on the calling thread,
// each wait bounded by the server's time limits.

#include <chrono>
#include <string>
#include <vector>

#include "platform/date_time.h"

namespace rezerv {

// One message.
struct MailMessage {
  std::string FromAddress;               // envelope sender and From; empty: the null sender <>
  std::string FromName;                  // display name of From, UTF-8
  std::vector<std::string> ToAddress;    // recipients; empty entries are none
  std::string Subject;                   // UTF-8; empty: no Subject header
  std::vector<std::string> Body;         // lines, raw bytes in Charset
  std::string Charset = "windows-1251";  // the body's charset label
  platform::DateTime Date;               // the Date header (local time)
};

struct SmtpTimeLimits {
  // The longest wait for the connection and the server's greeting (and the opening of the
  // conversation as a whole: greeting, TLS, login).
  std::chrono::milliseconds connect = std::chrono::seconds(30);
  // The longest wait for one message, every reply of the server in it included.
  std::chrono::milliseconds message = std::chrono::seconds(120);
};

// Where the messages go.
struct SmtpServer {
  std::string Host;
  int Port = 25;
  SmtpTimeLimits Limits;
};

// What became of one message.
struct MailResult {
  bool Sent = false;  // the server took the message
  // Sent: the server's answer to the message; otherwise why it was not sent (curl's error text
  // and the server's reply).
  std::string Reply;
};

// What became of the list.
struct MailOutcome {
  // False when the server could not be reached or did not greet: nothing was tried, and
  // ConnectError says why. True otherwise, with one result per message in Results.
  bool Connected = false;
  std::string ConnectError;
  std::vector<MailResult> Results;
};

// Opens one connection to the server (also when the list is empty) and sends the messages in
// order over it. A message that fails closes that connection; the next one gets a new one. A
// message without any recipient, or with a control character in an address, is refused
// without a transfer. Says QUIT at the end and waits at most a second for the answer. Throws
// only std::bad_alloc.
MailOutcome SendMail(const SmtpServer& server, const std::vector<MailMessage>& messages);

}  // namespace rezerv
