/*
 * Runs a single-threaded HTTP responder on a loopback port, so that a test can call it and then
 * look at what arrived. The constructor binds, listens and starts the thread; Serve takes one
 * connection at a time, reads its head, records it, answers and closes. The recorded heads and the
 * connection count are shared with the test's thread under mutex_. A byte sent into the wake_ pipe
 * by the destructor ends both the accept loop and a head read in progress.
 */
#include "support/http/http_test_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "support/loopback_socket.h"

namespace rezerv::testing {

namespace {

// Reads from fd until the end of a request head ("\r\n\r\n") or until wake is readable or the
// client has closed; returns what was read.
std::string ReadHead(int fd, int wake) {
  std::string head;
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    if (poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN) != 0) break;
    char buffer[1024];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    head.append(buffer, static_cast<size_t>(n));
  }
  return head;
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // With MSG_NOSIGNAL a client that has already closed gives an error here instead of a SIGPIPE
    // that would end the test process.
    const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

HttpTestServer::HttpTestServer(int status) : status_(status) {
  listen_fd_ = BindLoopback(port_);
  if (listen_fd_ < 0 || listen(listen_fd_, 16) != 0 || pipe2(wake_, O_CLOEXEC) != 0) {
    if (listen_fd_ >= 0) close(listen_fd_);
    throw std::runtime_error("the HTTP test server cannot listen on a loopback port");
  }
  thread_ = std::thread([this] { Serve(); });
}

HttpTestServer::~HttpTestServer() {
  // Nobody reads this byte, so the pipe stays readable: it breaks the poll in ReadHead, if one is
  // waiting, and then the one in Serve.
  const char stop = 's';
  [[maybe_unused]] const ssize_t written = write(wake_[1], &stop, 1);  // an empty pipe of ours
  // Serve uses the descriptors until it returns, so they may be closed only after the join.
  thread_.join();
  close(listen_fd_);
  close(wake_[0]);
  close(wake_[1]);
}

std::string HttpTestServer::Url(const std::string& rest) const {
  return "http://127.0.0.1:" + std::to_string(port_) + rest;
}

std::vector<std::string> HttpTestServer::Heads() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return heads_;
}

std::vector<std::string> HttpTestServer::RequestLines() const {
  std::vector<std::string> lines;
  for (const std::string& head : Heads()) lines.push_back(head.substr(0, head.find("\r\n")));
  return lines;
}

int HttpTestServer::ConnectionCount() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

void HttpTestServer::Serve() {
  std::vector<int> open;  // the connections of a silent server, held until the end
  while (true) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0) break;
    const int client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++connections_;
    }
    if (status_ == 0) {
      open.push_back(client);
      continue;
    }
    const std::string head = ReadHead(client, wake_[0]);
    if (!head.empty()) {
      const std::lock_guard<std::mutex> lock(mutex_);
      // The cut drops the blank line and any body bytes read with the head, but keeps the last
      // header's line end: "GET / HTTP/1.1\r\nHost: x\r\n\r\nab" is kept up to and including
      // "Host: x\r\n".
      heads_.push_back(head.substr(0, head.find("\r\n\r\n") + 2));
    }
    WriteAll(client, "HTTP/1.1 " + std::to_string(status_) +
                         " Test\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n"
                         "Connection: close\r\n\r\nok");
    close(client);
  }
  for (const int client : open) close(client);
}

}  // namespace rezerv::testing
