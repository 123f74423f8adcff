#pragma once
// A temporary program folder holding the built rezerv (and the stand-in rar), a way to write its
// configuration file in the on-disk form, to start the program as a scheduler would, and to
// read back what it left.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_system.h"

namespace rezerv::testing {

struct ProgramRun {
  int exit_code = -1;
  std::string standard_error;
};

class ProgramFolder : public ::testing::Test {
 protected:
  ProgramFolder();

  // The program folder and a separate working folder, both with trailing "/".
  std::string program_dir() const { return root_ / "program/"; }
  std::string work_dir() const { return root_ / "work/"; }
  std::string path(const std::string& relative) const { return root_ / relative; }

  // Puts the stand-in archiver into the program folder.
  void InstallArchiver();
  // Writes Backup.cfg from UTF-8 text with LF line ends, as Windows-1251 with CR LF.
  void WriteConfig(const std::string& utf8_text);
  // Starts rezerv from the working folder with these arguments; waits for it.
  ProgramRun Run(const std::vector<std::string>& args = {});
  // The same, started by launcher (a program found on PATH, then its own arguments), which is
  // given the executable and args to run: {"faketime", "2024-01-01 10:00:00"}.
  ProgramRun RunUnder(const std::vector<std::string>& launcher,
                      const std::vector<std::string>& args = {});
  // Starts rezerv as Run does without waiting for it; Wait waits for such a start. A start ended
  // by a signal has the exit code -1.
  pid_t Start(const std::vector<std::string>& args = {});
  pid_t StartUnder(const std::vector<std::string>& launcher,
                   const std::vector<std::string>& args = {});
  ProgramRun Wait(pid_t pid);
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
  // When set, the started program runs under this file size limit (RLIMIT_FSIZE, bytes).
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
