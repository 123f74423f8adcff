/*
 * Lets a test stop an archiver at its start and release it later, through two named objects that
 * both processes open by name. The archiver reports on the ".started" object and then blocks on
 * the other one, while the test waits on the first and signals the second. The ArchiverHold must
 * exist before the archiver starts, since WaitWhileHeld only opens what the constructor made.
 */
#include "hold.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <fstream>
#include <limits>
#include <stdexcept>

#include "platform/wide_text.h"

namespace rezerv::testing {

#ifdef _WIN32

namespace {

std::wstring EventName(const std::string& hold) { return platform::Utf8ToWide(hold); }

HANDLE MakeEvent(const std::string& name) {
  // A manual-reset event, unset at first: once set it stays set. CreateEventW also succeeds for a
  // name already in use, so the last error has to be checked to avoid sharing another hold's
  // event.
  HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, EventName(name).c_str());
  if (event == nullptr || ::GetLastError() == ERROR_ALREADY_EXISTS) {
    if (event != nullptr) ::CloseHandle(event);
    throw std::runtime_error("cannot make the event " + name);
  }
  return event;
}

}  // namespace

// Event names are global to the session and cannot hold "\": the name is made of this process's
// id and a count instead of the folder.
ArchiverHold::ArchiverHold(const std::string&) {
  // The count keeps several holds of one process apart.
  static int count = 0;
  name_ = "rezerv-stand-in-hold-" + std::to_string(::GetCurrentProcessId()) + "-" +
          std::to_string(++count);
  started_ = MakeEvent(name_ + ".started");
  release_ = MakeEvent(name_);
}

// The release is signalled before the handles close; a waiting archiver has its own handle and
// still wakes.
ArchiverHold::~ArchiverHold() {
  ::SetEvent(release_);
  ::CloseHandle(started_);
  ::CloseHandle(release_);
}

void ArchiverHold::WaitUntilStarted() {
  if (::WaitForSingleObject(started_, INFINITE) != WAIT_OBJECT_0) {
    throw std::runtime_error("cannot wait for " + name_ + ".started");
  }
}

void ArchiverHold::Release() { ::SetEvent(release_); }

void WaitWhileHeld(const char* hold) {
  if (hold == nullptr || *hold == '\0') return;
  const std::string name(hold);
  HANDLE started = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, EventName(name + ".started").c_str());
  HANDLE released = ::OpenEventW(SYNCHRONIZE, FALSE, EventName(name).c_str());
  // The order matters: the start is reported before the wait, or the test would wait for ever.
  const bool held = started != nullptr && released != nullptr && ::SetEvent(started) &&
                    ::WaitForSingleObject(released, INFINITE) == WAIT_OBJECT_0;
  if (started != nullptr) ::CloseHandle(started);
  if (released != nullptr) ::CloseHandle(released);
  if (!held) throw std::runtime_error("cannot wait on the hold " + name);
}

#else

ArchiverHold::ArchiverHold(const std::string& folder) : name_(folder + "hold") {
  if (::mkfifo(name_.c_str(), 0600) != 0 || ::mkfifo((name_ + ".started").c_str(), 0600) != 0) {
    throw std::runtime_error("cannot make the FIFOs " + name_);
  }
}

ArchiverHold::~ArchiverHold() {
  // Without waiting: a FIFO that no archiver reads does not open for writing.
  if (!released_) {
    // Opening and closing without a byte is enough, because the archiver's read then meets end of
    // file.
    const int fd = ::open(name_.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  ::unlink(name_.c_str());
  ::unlink((name_ + ".started").c_str());
}

void ArchiverHold::WaitUntilStarted() {
  std::ifstream started(name_ + ".started");  // opens once the archiver opens it for writing
  // Reads to end of file, so the archiver can finish its write before this end closes.
  started.ignore(std::numeric_limits<std::streamsize>::max());
}

// Blocks until an archiver opens the FIFO for reading. The temporary stream closes at the end of
// the statement, which ends the archiver's read.
void ArchiverHold::Release() {
  released_ = true;
  std::ofstream(name_).put('\n');
}

void WaitWhileHeld(const char* hold) {
  if (hold == nullptr || *hold == '\0') return;
  const std::string name(hold);
  // The temporary stream is closed once the condition is evaluated, which lets WaitUntilStarted()
  // return before the wait below begins.
  if (!(std::ofstream(name + ".started") << "started\n")) {
    throw std::runtime_error("cannot open " + name + ".started");
  }
  std::ifstream released(name);
  if (!released) throw std::runtime_error("cannot open " + name);
  released.ignore(std::numeric_limits<std::streamsize>::max());
}

#endif

}  // namespace rezerv::testing
