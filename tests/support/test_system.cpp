#include "support/test_system.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace rezerv::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "rezerv-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void MakeDirs(const std::string& path) { fs::create_directories(path); }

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
    if (path.starts_with(prefix) && (best == nullptr || prefix.size() > best->size())) {
      best = &prefix;
    }
  }
  if (best != nullptr) return *best;
  return SystemWrapper::DriveOf(path);
}

std::optional<uint64_t> TestSystem::FreeSpace(const std::string& drive) {
  auto it = drives_.find(drive);
  if (it != drives_.end()) return it->second;
  return default_free_;
}

void TestSystem::SetVariable(const std::string& name, const std::string& value) {
  if (!environment_) environment_.emplace();
  (*environment_)[name] = value;
}

std::optional<std::string> TestSystem::Environment(const std::string& name) {
  if (!environment_) return SystemWrapper::Environment(name);
  auto it = environment_->find(name);
  if (it == environment_->end()) return std::nullopt;
  return it->second;
}

std::string TestSystem::ExecutablePath() {
  if (program_dir_.empty()) return SystemWrapper::ExecutablePath();
  return program_dir_ + "rezerv";
}

}  // namespace rezerv::testing
