#include "support/smtp/smtp_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace rezerv::testing {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr auto kStartLimit = std::chrono::seconds(10);
constexpr auto kStopLimit = std::chrono::seconds(5);

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

ReceivedMessage ReadMessage(const fs::path& dir) {
  ReceivedMessage message;
  std::istringstream envelope(Slurp(dir / "envelope"));
  for (std::string line; std::getline(envelope, line);) {
    if (line.starts_with("connection ")) message.connection = std::stoi(line.substr(11));
    if (line.starts_with("from ")) message.mail_from = line.substr(5);
    if (line.starts_with("to ")) message.rcpt_to.push_back(line.substr(3));
    if (line.starts_with("login ")) message.login = line.substr(6);
  }
  message.raw = Slurp(dir / "raw");
  message.body = Slurp(dir / "body");
  message.subject = Slurp(dir / "subject");
  message.from_name = Slurp(dir / "from_name");
  message.legacy_subject = Slurp(dir / "legacy_subject");
  message.legacy_from_name = Slurp(dir / "legacy_from_name");
  return message;
}

// Reads the port line the server prints once it listens.
int ReadPort(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  std::string line;
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return 0;
    char buffer[64];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return 0;  // the server ended before it listened
    line.append(buffer, static_cast<size_t>(n));
  }
  return std::atoi(line.c_str());
}

}  // namespace

std::string ReceivedMessage::Header(std::string_view name) const {
  const std::string head = raw.substr(0, raw.find("\r\n\r\n"));
  std::string value;
  bool in_header = false;
  size_t start = 0;
  while (start < head.size()) {
    size_t end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    const std::string_view line(head.data() + start, end - start);
    start = end + 2;
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      if (in_header) value += line;  // a folded continuation
      continue;
    }
    if (in_header) break;
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && SameNameIgnoringCase(line.substr(0, colon), name)) {
      in_header = true;
      value = line.substr(colon + 1);
    }
  }
  if (value.starts_with(' ')) value.erase(0, 1);
  return value;
}

SmtpTestServer::SmtpTestServer(std::string folder, SmtpServerOptions options)
    : folder_(std::move(folder)) {
  std::vector<std::string> args = {kPython, SMTP_SERVER_SCRIPT, "--folder", folder_};
  for (const std::string& address : options.refused_recipients) {
    args.insert(args.end(), {"--refuse", address});
  }
  if (options.stall == SmtpServerOptions::Stall::kOnConnect) {
    args.insert(args.end(), {"--stall", "connect"});
  } else if (options.stall == SmtpServerOptions::Stall::kOnData) {
    args.insert(args.end(), {"--stall", "data"});
  }
  if (options.stall_seconds > 0) {
    args.insert(args.end(), {"--stall-seconds", std::to_string(options.stall_seconds)});
  }
  if (options.tls == SmtpServerOptions::Tls::kStartTls) {
    args.insert(args.end(), {"--tls", "starttls"});
  } else if (options.tls == SmtpServerOptions::Tls::kImplicit) {
    args.insert(args.end(), {"--tls", "implicit"});
  }
  for (const std::string& name : options.certificate_names) {
    args.insert(args.end(), {"--cert-name", name});
  }
  if (!options.login.empty()) args.insert(args.end(), {"--login", options.login});
  if (options.refusal_echoes_password) args.push_back("--refusal-echo");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int in_pipe[2];
  int out_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    close(in_pipe[0]);
    close(in_pipe[1]);
    throw std::runtime_error("pipe failed");
  }
  const std::string log_path = folder_ + "/server.log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, kPython, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in_pipe[0]);
  close(out_pipe[1]);
  stdin_fd_ = in_pipe[1];
  if (spawned != 0) {
    close(out_pipe[0]);
    close(stdin_fd_);
    throw std::runtime_error("cannot start " + std::string(kPython));
  }
  pid_ = pid;
  port_ = ReadPort(out_pipe[0]);
  close(out_pipe[0]);
  if (port_ <= 0) {
    const std::string log = Slurp(log_path);
    Stop();
    throw std::runtime_error("the SMTP test server did not start: " + log);
  }
}

SmtpTestServer::~SmtpTestServer() { Stop(); }

void SmtpTestServer::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }
  if (stdin_fd_ >= 0) {
    close(stdin_fd_);
    stdin_fd_ = -1;
  }
}

std::vector<ReceivedMessage> SmtpTestServer::Messages() const {
  std::vector<fs::path> dirs;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() && !name.starts_with(".")) dirs.push_back(entry.path());
  }
  std::sort(dirs.begin(), dirs.end());
  std::vector<ReceivedMessage> messages;
  for (const fs::path& dir : dirs) messages.push_back(ReadMessage(dir));
  return messages;
}

int SmtpTestServer::ConnectionCount() const {
  std::istringstream lines(Slurp(fs::path(folder_) / "connections"));
  int count = 0;
  for (std::string line; std::getline(lines, line);) ++count;
  return count;
}

std::vector<std::string> SmtpTestServer::Stalls() const {
  std::istringstream lines(Slurp(fs::path(folder_) / "stalls"));
  std::vector<std::string> stalls;
  for (std::string line; std::getline(lines, line);) stalls.push_back(line);
  return stalls;
}

ClosedPort::ClosedPort() {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd_);
    throw std::runtime_error("cannot reserve a loopback port");
  }
  port_ = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort() { close(fd_); }

}  // namespace rezerv::testing
