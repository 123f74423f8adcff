#pragma once
// A small HTTP server on 127.0.0.1 for tests, in a thread of the test process (POSIX only): it
// keeps the head of every request it receives and answers each with a status of the test's
// choice, or, silent, accepts connections and never sends a byte. One server per object: the
// constructor returns once it listens, the destructor stops it and closes every connection.

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rezerv::testing {

class HttpTestServer {
 public:
  // status: the answer to every request ("HTTP/1.1 <status> ..." with a short body); 0 for a
  // silent server. Throws std::runtime_error when it cannot listen.
  explicit HttpTestServer(int status = 200);
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by rest ("/ping?key=1").
  std::string Url(const std::string& rest) const;
  // The request line of each request received so far ("GET /ping?key=1&status=ok HTTP/1.1").
  std::vector<std::string> RequestLines() const;
  // The whole head of each request (request line and header lines, CR LF ends).
  std::vector<std::string> Heads() const;
  // The number of connections accepted so far.
  int ConnectionCount() const;

 private:
  void Serve();

  int status_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};  // written to by the destructor: the thread ends
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> heads_;
  int connections_ = 0;
  std::thread thread_;
};

}  // namespace rezerv::testing
