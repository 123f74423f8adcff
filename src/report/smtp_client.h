#pragma once
// NMSMTP1, the mail client of the report: one SMTP connection on libcurl that carries several
// messages. Connect opens it and, once the server has greeted, raises OnConnect, from which the
// messages are sent; when the server cannot be reached or does not answer in time it raises
// OnConnectionFailed and throws rezerv::Error. Everything waits on the calling thread, each wait
// bounded by the time limits below.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/date_time.h"

namespace rezerv {

// The message the next SendMail sends.
struct MailMessage {
  std::string FromAddress;               // envelope sender and From; empty: the null sender <>
  std::string FromName;                  // display name of From, UTF-8
  std::vector<std::string> ToAddress;    // recipients; empty entries are none
  std::string Subject;                   // UTF-8; empty: no Subject header
  std::vector<std::string> Body;         // lines, raw bytes in Charset
  std::string Charset = "windows-1251";  // the body's charset label
  platform::DateTime Date;               // the Date header (local time)
};

class SmtpClient {
 public:
  static constexpr std::chrono::milliseconds kConnectTimeLimit = std::chrono::seconds(30);
  static constexpr std::chrono::milliseconds kMessageTimeLimit = std::chrono::seconds(120);

  SmtpClient();
  ~SmtpClient();
  SmtpClient(const SmtpClient&) = delete;
  SmtpClient& operator=(const SmtpClient&) = delete;

  std::string Host;
  int Port = 25;
  MailMessage PostMessage;
  std::function<void()> OnConnect;
  std::function<void()> OnConnectionFailed;

  // The longest wait for the connection and the server's greeting, and for one message (which
  // also bounds the wait for any single reply of the server, QUIT included).
  std::chrono::milliseconds ConnectTimeLimit = kConnectTimeLimit;
  std::chrono::milliseconds MessageTimeLimit = kMessageTimeLimit;

  // Opens the connection to Host:Port. On success raises OnConnect and returns after it; on
  // failure raises OnConnectionFailed, then throws Error with curl's reason. Exceptions of the
  // handlers pass through.
  void Connect();
  // Sends PostMessage over the open connection (a new one when none is open). Throws Error when
  // the message is refused (sender, recipients, data) or cannot be sent, with curl's error text
  // and the server's reply; the connection is closed then, so the next message opens its own.
  // A message without any recipient, or with a control character in an address, is refused
  // without a transfer.
  void SendMail();
  // Says QUIT and closes the connection; nothing when none is open.
  void Disconnect();
  // True while a connection is open.
  bool Connected();

 private:
  struct Session;
  std::unique_ptr<Session>
      session_;  // one curl easy handle; none before Connect and after Disconnect
};

}  // namespace rezerv
