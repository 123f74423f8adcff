#pragma once
// A real SMTP server on 127.0.0.1 for tests (smtp_server.py on aiosmtpd, run by /usr/bin/python3)
// and what it received. Under wine the server runs on the Linux side: smtp_broker.py, which
// scripts/windows starts and names in REZERV_SMTP_BROKER (its port), starts it for the test. One
// server per object: the constructor starts it and returns once it listens, the destructor stops
// it. Each accepted message is kept in the folder the test names.

#include <string>
#include <string_view>
#include <vector>

namespace rezerv::testing {

// The name a client uses to reach the test server. With a CA file, the Schannel backend of the
// Windows build (curl 7.88.1) cannot match an address against the certificate's names, so a
// Windows test names the server localhost (the certificate carries both).
#ifdef _WIN32
inline constexpr char kTestServerHost[] = "localhost";
#else
inline constexpr char kTestServerHost[] = "127.0.0.1";
#endif

// One message as the server accepted it.
struct ReceivedMessage {
  int connection = 0;                // which connection brought it: 1 for the first one, ...
  std::string mail_from;             // envelope sender; empty for the null sender <>
  std::vector<std::string> rcpt_to;  // accepted envelope recipients, in order
  std::string raw;                   // the message bytes as sent after DATA (CR LF line ends)
  std::string body;                  // the body bytes with the transfer encoding undone
  std::string login;                 // the user that logged in; empty without a login
  // Subject and the display name of From decoded to UTF-8 by Python's modern mail parser
  // (email.policy.default), and by its older decoder; empty when there is none.
  std::string subject;
  std::string from_name;
  std::string legacy_subject;
  std::string legacy_from_name;

  // The value of a header of raw, unfolded, without the blank after the colon; empty when the
  // header is missing. The name is compared without regard to case.
  std::string Header(std::string_view name) const;
};

struct SmtpServerOptions {
  enum class Stall {
    kNever,      // a normal server
    kOnConnect,  // accepts connections and never sends a byte
    kOnData,     // answers everything but the end of the message data
  };
  enum class Tls {
    kNone,
    kStartTls,  // offers STARTTLS and refuses MAIL before it
    kImplicit,  // TLS from the first byte
  };
  std::vector<std::string> refused_recipients;  // RCPT TO of these is answered with 550
  Stall stall = Stall::kNever;
  int stall_seconds = 0;  // kOnData: answer 451 after this long; 0: never within the test
  Tls tls = Tls::kNone;
  // The names of the server's certificate (made by the server, signed by an authority of its
  // own: ca_file()); empty: localhost and 127.0.0.1.
  std::vector<std::string> certificate_names;
  // "USER:PASSWORD": that login is required before MAIL (over TLS only); empty: no login.
  std::string login;
  bool refusal_echoes_password = false;  // the answer to a wrong login holds the password tried
};

// The options as smtp_server.py's command-line arguments.
std::vector<std::string> ServerArguments(const SmtpServerOptions& options);

class SmtpTestServer {
 public:
  // Starts the server, saving into folder (which must exist). Throws std::runtime_error when the
  // server does not start listening within a few seconds.
  explicit SmtpTestServer(std::string folder, SmtpServerOptions options = {});
  ~SmtpTestServer();
  SmtpTestServer(const SmtpTestServer&) = delete;
  SmtpTestServer& operator=(const SmtpTestServer&) = delete;

  int port() const { return port_; }
  // The messages received so far, in arrival order. A message is listed once the server has
  // accepted it, which is before the client's transfer of it ends.
  std::vector<ReceivedMessage> Messages() const;
  // The number of connections the server has accepted so far.
  int ConnectionCount() const;
  // With TLS: the PEM file of the authority that signed the server's certificate.
  std::string ca_file() const { return folder_ + "/ca.pem"; }
  // The folder the messages are saved in (on Windows one the broker made, not the one given).
  const std::string& folder() const { return folder_; }
  // Stall::kOnData with stall_seconds: for each stalled message, in order, whether the client
  // had closed the connection when the stall ended ("gone") or was still waiting ("waiting").
  std::vector<std::string> Stalls() const;

 private:
  void Stop();

  std::string folder_;
  int pid_ = -1;
  int stdin_fd_ = -1;      // closing it tells the server to stop, should this process die first
  long long broker_ = -1;  // Windows: the connection to the broker, whose closing stops it
  int port_ = 0;
};

// A loopback port on which nothing listens: a connection to it is refused at once. The port stays
// reserved (bound, not listening) while the object lives.
class ClosedPort {
 public:
  ClosedPort();
  ~ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;

  int port() const { return port_; }

 private:
  long long fd_ = -1;
  int port_ = 0;
};

}  // namespace rezerv::testing
