#pragma once
// A temporary program folder holding the built rezerv (and the stand-in rar), a way to write its
// configuration file in the on-disk form, to start the program as a scheduler would, and to
// read back what it left. Paths are given in the POSIX form and come back in the form of the
// system the test runs on (support/native_path.h); the program is started as a process of its
// own on both (fork and exec on POSIX, CreateProcessW on Windows).

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/types.h>
#endif

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/native_path.h"
#include "support/test_system.h"

namespace rezerv::testing {

struct ProgramRun {
  int exit_code = -1;
  std::string standard_error;
  std::string standard_output;
};

// A start of the program that has not been waited for yet.
struct StartedProgram {
#ifdef _WIN32
  void* process = nullptr;  // the process HANDLE
#else
  pid_t pid = -1;
#endif
};

// Takes an exclusive lock on path as another process would take it, creating the file, and
// waits while another process holds it; held until the object is destroyed. On POSIX the test's
// own flock; on Windows the system's lock (System::WaitForLock), a way of opening the file that
// every taker must share.
std::unique_ptr<platform::FileLock> LockWaiting(const std::string& path);

#ifdef _WIN32
// Holds an existing file open as another program might, sharing it for reading only: meanwhile
// it can be read but not written, replaced or deleted.
class OpenForReadingOnly {
 public:
  explicit OpenForReadingOnly(const std::string& path);
  ~OpenForReadingOnly();
  OpenForReadingOnly(const OpenForReadingOnly&) = delete;
  OpenForReadingOnly& operator=(const OpenForReadingOnly&) = delete;

 private:
  void* file_;  // the HANDLE
};
#endif

class ProgramFolder : public ::testing::Test {
 protected:
  ProgramFolder();

  // The program folder and a separate working folder, both with a trailing separator.
  std::string program_dir() const { return path("program/"); }
  std::string work_dir() const { return path("work/"); }
  // A path below the test's root, given in the POSIX form.
  std::string path(const std::string& relative) const { return root_ / Native(relative); }
  // Whether a path below the test's root exists.
  bool Exists(const std::string& relative) const;

  // Puts the stand-in archiver into the program folder.
  void InstallArchiver();
  // Writes Backup.cfg from UTF-8 text with LF line ends, as Windows-1251 with CR LF.
  void WriteConfig(const std::string& utf8_text);
  // Starts rezerv from the working folder with these arguments; waits for it. Its standard
  // output and standard error come back in the run.
  ProgramRun Run(const std::vector<std::string>& args = {});
  // The same, started by launcher (a program found on PATH, then its own arguments), which is
  // given the executable and args to run: {"faketime", "2024-01-01 10:00:00"}.
  ProgramRun RunUnder(const std::vector<std::string>& launcher,
                      const std::vector<std::string>& args = {});
  // (No launcher on Windows: a test that asks for one fails.)
  // Starts rezerv as Run does without waiting for it; Wait waits for such a start. A start ended
  // by a signal has the exit code -1, as has one ended by Kill on Windows.
  StartedProgram Start(const std::vector<std::string>& args = {});
  StartedProgram StartUnder(const std::vector<std::string>& launcher,
                            const std::vector<std::string>& args = {});
  ProgramRun Wait(StartedProgram started);
  // Ends a started program at once, without its closing steps (SIGKILL; TerminateProcess on
  // Windows); its children live on.
  static void Kill(const StartedProgram& started);
  // Sets a variable in the environment of the next runs (the archiver inherits it).
  void SetEnvironment(const std::string& name, const std::string& value) {
    environment_.emplace_back(name, value);
  }

  // Starts the next runs as a scheduler does (cron, a systemd timer): without LANG, LANGUAGE and
  // every LC_* variable, and without HOME unless with_home.
  void StartLikeAScheduler(bool with_home) {
    like_a_scheduler_ = true;
    without_home_ = !with_home;
  }

  // The configuration and log files decoded to UTF-8 lines.
  std::vector<std::string> ConfigLines() const;
  std::vector<std::string> LogLines() const;
  std::string RawFile(const std::string& name) const { return ReadFile(program_dir() + name); }

  TempDir root_;
  // When set, the started program runs under this file size limit (RLIMIT_FSIZE, bytes; POSIX
  // only: a start on Windows with it set fails).
  std::optional<uint64_t> file_size_limit_;

 private:
  std::vector<std::pair<std::string, std::string>> environment_;
  bool like_a_scheduler_ = false;
  bool without_home_ = false;
};

// The value of Key in [Section] of decoded configuration lines; empty when missing.
std::string IniValue(const std::vector<std::string>& lines, const std::string& section,
                     const std::string& key);
// The keys of [Section], in file order.
std::vector<std::string> IniKeys(const std::vector<std::string>& lines, const std::string& section);

}  // namespace rezerv::testing
