// Starting and stopping the SMTP test server under wine: the broker on the Linux side
// (smtp_broker.py) starts it for this test and stops it when the connection to it closes.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/smtp/smtp_test_server.h"

namespace rezerv::testing {

namespace {

// Winsock, started once for the process.
void StartWinsock() {
  // The initializer runs once even when threads race for it. A failed start is remembered, so
  // later calls throw too.
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("WSAStartup failed");
}

// The caller owns the returned socket and must close it.
SOCKET ConnectToBroker() {
  const char* port = std::getenv("REZERV_SMTP_BROKER");
  if (port == nullptr || *port == '\0') {
    throw std::runtime_error("REZERV_SMTP_BROKER is not set (scripts/windows starts the broker)");
  }
  StartWinsock();
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<u_short>(std::atoi(port)));
  if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::closesocket(s);
    throw std::runtime_error("cannot reach the SMTP broker");
  }
  return s;
}

// A Linux path as wine shows it: on drive Z:, the root of the Linux file system.
std::string WineDrivePath(const std::string& linux_path) {
  // "/tmp/a" becomes "Z:\tmp\a".
  std::string path = "Z:" + linux_path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace

// The folder argument is not used here, as folder_ comes from the broker's answer. Failures after
// the connection is made call Stop() themselves, since a throwing constructor runs no destructor.
SmtpTestServer::SmtpTestServer(std::string, SmtpServerOptions options) {
  const std::vector<std::string> args = ServerArguments(options);

  std::string request;
  // The request is one line with a tab after each argument, so an argument that holds a tab or a
  // newline would be cut apart.
  for (const std::string& arg : args) request += arg + "\t";
  request += "\n";
  const SOCKET s = ConnectToBroker();
  // Stored before the first send, so that Stop() has a socket to close on failure.
  broker_ = static_cast<long long>(s);
  if (::send(s, request.data(), static_cast<int>(request.size()), 0) !=
      static_cast<int>(request.size())) {
    Stop();
    throw std::runtime_error("cannot talk to the SMTP broker");
  }
  std::string answer;
  char buffer[512];
  // recv may deliver the line in pieces. A closed connection or an error ends the loop with the
  // line incomplete, which the check for the tab and the newline catches.
  while (answer.find('\n') == std::string::npos) {
    const int n = ::recv(s, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  const size_t tab = answer.find('\t');
  const size_t end = answer.find('\n');
  if (tab == std::string::npos || end == std::string::npos) {
    Stop();
    throw std::runtime_error("the SMTP broker gave no server");
  }
  // For "2525\t/tmp/a\n" tab is 4 and end is 11: the port is 2525 and the folder is the 6
  // characters from index 5. The folder is set before the port is checked because the error
  // message names the log in it.
  port_ = std::atoi(answer.substr(0, tab).c_str());
  folder_ = WineDrivePath(answer.substr(tab + 1, end - tab - 1));
  if (port_ <= 0) {
    Stop();
    throw std::runtime_error("the SMTP test server did not start (see " + folder_ +
                             "\\server.log)");
  }
}

SmtpTestServer::~SmtpTestServer() { Stop(); }

// The value -1 marks that no connection is held, so the destructor can follow an earlier call
// without closing twice.
void SmtpTestServer::Stop() {
  if (broker_ >= 0) {
    ::closesocket(static_cast<SOCKET>(broker_));
    broker_ = -1;
  }
}

ClosedPort::ClosedPort() {
  StartWinsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  // Binding to port 0 makes the system choose a free port, and getsockname tells which. The socket
  // is kept open because closing it would give the port back.
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::closesocket(s);
    throw std::runtime_error("cannot reserve a loopback port");
  }
  fd_ = static_cast<long long>(s);
  port_ = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort() { ::closesocket(static_cast<SOCKET>(fd_)); }

}  // namespace rezerv::testing
