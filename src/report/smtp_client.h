#pragma once
// The mail client of the report: SendMail hands a list of messages to one SMTP server over one
// connection (libcurl) and says what became of each. Certificates and host names are always
// verified. Everything waits on the calling thread, each wait bounded by the server's limits.

#include <chrono>
#include <string>
#include <vector>

#include "report/mail_message.h"

namespace rezerv {

enum class SmtpSecurity {
  kNone = 0,         // plain SMTP
  kStartTls = 1,     // STARTTLS, required: a server that does not offer it is refused
  kImplicitTls = 2,  // TLS from the first byte (usually port 465)
};

struct SmtpTimeLimits {
  // The longest wait for the opening of the conversation: connection, greeting, TLS, login.
  std::chrono::milliseconds connect = std::chrono::seconds(30);
  // The longest wait for one message, every reply of the server in it included.
  std::chrono::milliseconds message = std::chrono::seconds(120);
};

// Where the messages go, and how.
struct SmtpServer {
  std::string Host;
  int Port = 25;
  SmtpSecurity Security = SmtpSecurity::kNone;
  std::string User;      // empty: no login
  std::string Password;  // never in any text the client returns
  std::string CaFile;    // PEM file of the trusted authorities; empty: the system's store
  SmtpTimeLimits Limits;
};

struct RefusedRecipient {
  std::string Address;
  std::string Reply;  // the server's answer to RCPT TO
};

// What became of one message.
struct MailResult {
  bool Sent = false;  // the server took the message for at least one recipient
  // Sent: the server's answer to the message; otherwise why it was not sent (curl's or the TLS
  // library's reason and the server's reply).
  std::string Reply;
  std::vector<RefusedRecipient> Refused;  // recipients the server refused, in order
};

// What became of the list.
struct MailOutcome {
  // True when the server could not be reached or did not greet in time: nothing was tried, and
  // ConnectError says why. Otherwise Results holds one result per message; a conversation that
  // could not be opened (certificate, STARTTLS or login refused) fails every message with the
  // reason.
  bool Unreachable = false;
  std::string ConnectError;
  std::vector<MailResult> Results;
};

// Opens one connection to the server (also when the list is empty) and sends the messages in
// order over it. A message that fails closes that connection; the next one gets a new one.
// Refused without a transfer: a message without any recipient or with a control character in
// an address, and any message when a login is asked for without TLS (the password never goes
// in the clear). Says QUIT at the end and waits at most a second for the answer. Throws only
// std::bad_alloc.
MailOutcome SendMail(const SmtpServer& server, const std::vector<MailMessage>& messages);

}  // namespace rezerv
