// Looking for a display the window could open, on POSIX.

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/display.h"

namespace rezerv::platform {

namespace {

// Judges from environment variables and short connection attempts whether a window could open.
// DisplayCanBeOpened tries Wayland first, then X, as far as the chosen Qt platform allows. Wayland
// counts as present when its socket file exists, while an X server has to accept a connection,
// which is closed at once with nothing sent. The time limit holds for one connection, so a host
// with several addresses can take longer.
constexpr int kConnectTimeoutMs = 2000;

std::string Variable(System& system, const char* name) {
  // An unset variable and an empty one are treated alike.
  return system.Environment(name).value_or("");
}

// Connects a socket of that address, waiting at most the time limit.
bool Connects(int family, const sockaddr* address, socklen_t length) {
  // Non-blocking, so that connect returns at once and poll can limit the wait.
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  bool connected = ::connect(fd, address, length) == 0;
  if (!connected && errno == EINPROGRESS) {
    pollfd wait{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    // poll also reports a refused connection as ready, so SO_ERROR has to tell whether it was
    // made.
    connected = ::poll(&wait, 1, kConnectTimeoutMs) == 1 &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  ::close(fd);
  return connected;
}

bool LocalSocketConnects(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t offset = abstract ? 1 : 0;
  // Keeps one byte free for the closing zero.
  if (path.size() + offset >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  const socklen_t length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + 1);
  return Connects(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length);
}

bool XServerAnswers(const std::string& display) {
  // The last colon counts, since an IPv6 host has colons of its own: "::1:0" gives host "::1" and
  // display 0.
  const size_t colon = display.rfind(':');
  if (colon == std::string::npos || colon + 1 >= display.size()) return false;
  const std::string host = display.substr(0, colon);
  std::string number = display.substr(colon + 1);
  // Drops the screen: "localhost:10.0" gives number "10" and so port 6010 below. From ":.0"
  // nothing remains, which is refused.
  number = number.substr(0, number.find('.'));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
  if (host.empty() || host == "unix") {
    const std::string socket = "/tmp/.X11-unix/X" + number;
    return LocalSocketConnects(socket, true) || LocalSocketConnects(socket, false);
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(6000 + std::stoi(number));
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
  bool answers = false;
  // Tries the addresses in turn until one connects.
  for (addrinfo* a = found; a != nullptr && !answers; a = a->ai_next) {
    answers = Connects(a->ai_family, a->ai_addr, a->ai_addrlen);
  }
  ::freeaddrinfo(found);
  return answers;
}

bool WaylandSocketExists(System& system, const std::string& name) {
  std::string path = name;
  // An absolute name is used as it is; "wayland-0" is looked up in the runtime folder, and without
  // that folder there is nothing to find.
  if (!path.starts_with('/')) {
    const std::string runtime = Variable(system, "XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    path = runtime + "/" + name;
  }
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

bool DisplayCanBeOpened(System& system) {
  const std::string platform = Variable(system, "QT_QPA_PLATFORM");
  const std::string wayland = Variable(system, "WAYLAND_DISPLAY");
  const std::string x = Variable(system, "DISPLAY");
  // Another platform, such as "offscreen", is accepted without looking for a display server.
  if (!platform.empty() && !platform.starts_with("xcb") && !platform.starts_with("wayland")) {
    return true;
  }
  // With "xcb" chosen a Wayland socket does not count; with no platform chosen both ways are
  // tried.
  if (!platform.starts_with("xcb") && !wayland.empty() && WaylandSocketExists(system, wayland)) {
    return true;
  }
  return !platform.starts_with("wayland") && !x.empty() && XServerAnswers(x);
}

}  // namespace rezerv::platform
