#pragma once
// Test helpers: a temporary folder per test and a System whose clock and free space are set by
// the test, everything else being the real system.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/system.h"

namespace rezerv::testing {

// A fresh folder below the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, with a trailing separator.
  const std::string& path() const { return path_; }
  // path() + relative.
  std::string operator/(const std::string& relative) const { return path_ + relative; }

 private:
  std::string path_;
};

// Writes bytes to a file, creating its folders. Test set-up only.
void WriteFile(const std::string& path, const std::string& bytes);
// Reads a whole file; empty when missing.
std::string ReadFile(const std::string& path);
// Creates a folder with its parents.
void MakeDirs(const std::string& path);
// Every file below a folder, by its path relative to it ("/" between names on POSIX), with its
// bytes: two trees compare equal when they hold the same files with the same content.
std::map<std::string, std::string> FileTree(const std::string& folder);

// The real console archiver that tests needing it start (they skip where it is not installed).
inline constexpr char kRealRar[] = "/usr/bin/rar";

// The variable that names the user's configuration folder, which holds the password key.
#ifdef _WIN32
inline constexpr char kConfigFolderVariable[] = "APPDATA";
#else
inline constexpr char kConfigFolderVariable[] = "XDG_CONFIG_HOME";
#endif

// The system this process runs on, shared by all tests.
platform::System& RealSystem();

// The real system with a fixed clock and, per drive, a fixed free space.
class TestSystem : public platform::SystemWrapper {
 public:
  TestSystem();

  // Monday 4 March 2024, 10:00:00 until set otherwise.
  void SetNow(const platform::DateTime& now) { now_ = now; }
  platform::DateTime Now() override { return now_; }

  // Free space that every drive reports, unless a path's own value is set; std::nullopt makes
  // the space unknown.
  void SetFreeSpace(std::optional<uint64_t> bytes) { default_free_ = bytes; }
  // Makes paths below prefix live on their own drive, named prefix, with this free space.
  void SetDrive(const std::string& prefix, std::optional<uint64_t> bytes);
  std::optional<std::string> DriveOf(const std::string& path) override;
  std::optional<uint64_t> FreeSpace(const std::string& drive) override;

  // Gives the system an environment of its own, which starts empty, and sets a variable in it.
  // Until the first call the system sees the process's environment.
  void SetVariable(const std::string& name, const std::string& value);
  // Gives the system an environment of its own in which nothing is set.
  void ClearEnvironment() { environment_.emplace(); }
  std::optional<std::string> Environment(const std::string& name) override;
  // Replaces the home folder that the user database names (std::nullopt: none); until the first
  // call the real one is seen.
  void SetUserHome(std::optional<std::string> home) { user_home_ = std::move(home); }
  std::optional<std::string> UserHomeDirectory() override {
    return user_home_ ? *user_home_ : SystemWrapper::UserHomeDirectory();
  }

  // The program folder that ExecutablePath() names ("<dir>/rezerv").
  void SetProgramDir(const std::string& dir) { program_dir_ = dir; }
  std::string ExecutablePath() override;

 private:
  platform::DateTime now_{2024, 3, 4, 10, 0, 0};
  std::optional<uint64_t> default_free_ = uint64_t{100} << 30;
  std::map<std::string, std::optional<uint64_t>> drives_;
  std::string program_dir_;
  std::optional<std::map<std::string, std::string>> environment_;
  std::optional<std::optional<std::string>> user_home_;
};

}  // namespace rezerv::testing
