// Starting and stopping the SMTP test server on POSIX: a child process of the test.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/loopback_socket.h"
#include "support/smtp/smtp_test_server.h"

// Runs the Python server script as a child process and keeps a loopback port bound for tests that
// need a refused connection. The constructor ties the child's stdin and stdout to pipes and its
// stderr to a log file, then blocks until the child prints its port. A start that fails ends in an
// exception, with the log in its text once the child ran. Stop() ends the child; the constructor
// calls it itself before throwing, since the destructor does not run for an object whose
// constructor throws.
extern char** environ;

namespace rezerv::testing {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path);  // smtp_test_server.cpp

namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr auto kStartLimit = std::chrono::seconds(10);
constexpr auto kStopLimit = std::chrono::seconds(5);

// Reads the port line the server prints once it listens.
int ReadPort(int fd) {
  // One deadline covers the whole line, so output that trickles in cannot stretch the wait: each
  // poll gets only the time left.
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
  // Text that is no number gives 0, which the constructor treats as a failed start, like a
  // timeout.
  return std::atoi(line.c_str());
}

}  // namespace

SmtpTestServer::SmtpTestServer(std::string folder, SmtpServerOptions options)
    : folder_(std::move(folder)) {
  std::vector<std::string> args = {kPython, SMTP_SERVER_SCRIPT, "--folder", folder_};
  const std::vector<std::string> server = ServerArguments(options);
  args.insert(args.end(), server.begin(), server.end());
  // argv points into the strings of args, so args must stay unchanged until posix_spawn returns.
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
  // With the child's end of out_pipe still open here, read() would not see the end of output when
  // the child dies early.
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
    // waitpid gives 0 while the child runs; any other result ends the loop, with the child reaped.
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Makes a second Stop() harmless: no signal can reach a process that has since been given the
    // same pid.
    pid_ = -1;
  }
  if (stdin_fd_ >= 0) {
    close(stdin_fd_);
    stdin_fd_ = -1;
  }
}

ClosedPort::ClosedPort() {
  fd_ = BindLoopback(port_);
  if (fd_ < 0) throw std::runtime_error("cannot reserve a loopback port");
}

ClosedPort::~ClosedPort() { close(fd_); }

}  // namespace rezerv::testing
