/*
 * Gives tests a disposable folder, helpers that write and read whole files, and a system whose
 * drives, environment and program path a test can replace. Paths travel as UTF-8 text and become
 * filesystem paths only at the point of use. The TestSystem lookups here try the test's own values
 * first, then fall back to the wrapped real system or, for free space, to a default. Those values
 * belong to one TestSystem, while the real system beneath is shared.
 */
#include "support/test_system.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/paths.h"
#include "support/wide_path.h"

namespace rezerv::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // A new folder of a random name (creating it fails when the name is taken), made private.
  static std::mt19937_64 random{std::random_device{}()};
  const fs::path temp = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder = temp / ("rezerv-test-" + std::to_string(random() % 1000000000));
    if (fs::create_directory(folder)) {
      fs::permissions(folder, fs::perms::owner_all);
      path_ = platform::WithSeparator(Utf8Of(folder));
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // The error code keeps a failed removal from throwing out of the destructor, which would end the
  // test program.
  std::error_code ignored;
  fs::remove_all(PathOf(path_), ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::path p = PathOf(path);
  // A bare file name has no parent, so there is nothing to create.
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void MakeDirs(const std::string& path) { fs::create_directories(PathOf(path)); }

std::map<std::string, std::string> FileTree(const std::string& folder) {
  const fs::path top = PathOf(folder);
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    if (entry.is_regular_file()) {
      // Keys are relative to top, so trees in two different folders can compare equal; empty
      // folders leave no entry.
      files[Utf8Of(fs::relative(entry.path(), top))] = ReadFile(Utf8Of(entry.path()));
    }
  }
  return files;
}

platform::System& RealSystem() {
  static std::unique_ptr<platform::System> system = platform::CreateSystem();
  return *system;
}

TestSystem::TestSystem() : SystemWrapper(RealSystem()) {}

void TestSystem::SetDrive(const std::string& prefix, std::optional<uint64_t> bytes) {
  drives_[prefix] = bytes;
}

std::optional<std::string> TestSystem::DriveOf(const std::string& path) {
  // The longest registered prefix wins.
  const std::string* best = nullptr;
  for (const auto& [prefix, bytes] : drives_) {
    // With "/mnt/" and "/mnt/b/" registered, "/mnt/b/x" matches both and yields "/mnt/b/".
    if (path.starts_with(prefix) && (best == nullptr || prefix.size() > best->size())) {
      best = &prefix;
    }
  }
  if (best != nullptr) return *best;
  return SystemWrapper::DriveOf(path);
}

std::optional<uint64_t> TestSystem::FreeSpace(const std::string& drive) {
  auto it = drives_.find(drive);
  // A registered drive whose value is std::nullopt stays unknown and does not take the default.
  if (it != drives_.end()) return it->second;
  return default_free_;
}

void TestSystem::SetVariable(const std::string& name, const std::string& value) {
  // Created only once, because a second emplace would drop the variables set before.
  if (!environment_) environment_.emplace();
  (*environment_)[name] = value;
}

std::optional<std::string> TestSystem::Environment(const std::string& name) {
  if (!environment_) return SystemWrapper::Environment(name);
  auto it = environment_->find(name);
  // Once the test has its own environment, a missing name is unset, even if the process has it.
  if (it == environment_->end()) return std::nullopt;
  return it->second;
}

std::string TestSystem::ExecutablePath() {
  if (program_dir_.empty()) return SystemWrapper::ExecutablePath();
  // The name is appended as is, so the folder must end with a separator, as TempDir::path() does.
  return program_dir_ + "rezerv";
}

}  // namespace rezerv::testing
