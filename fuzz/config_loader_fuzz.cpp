// ReadConfiguration over any configuration file. rezerv::Error is an expected outcome of a bad
// file; anything else escaping is a crash. A file that loads is saved (into memory), and what
// was saved must load again without an error: every number in it was written as a number.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "config/config_file.h"
#include "platform/error.h"
#include "platform/system.h"

namespace {

constexpr const char* kProgramDir = "/rezerv-fuzz/";
constexpr const char* kKeyHome = "/rezerv-fuzz-keys";

// The real system, except that the files the loader and the password vault touch (the
// configuration file, the key file and its folders) live in memory: nothing reaches the disk
// and the user's configuration folder stays untouched.
class FuzzSystem : public rezerv::platform::SystemWrapper {
 public:
  explicit FuzzSystem(rezerv::platform::System& real) : SystemWrapper(real) {}

  std::map<std::string, std::string> files;

  bool FileExists(const std::string& path) override { return files.contains(path); }
  bool DirectoryExists(const std::string& path) override { return folders_.contains(path); }
  bool CreateDirectory(const std::string& path) override { return folders_.insert(path).second; }
  bool CreatePrivateDirectory(const std::string& path) override { return CreateDirectory(path); }
  std::optional<std::string> ReadFile(const std::string& path) override {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  void WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned) override {
    files[path] = std::string(bytes);
  }
  std::optional<std::string> Environment(const std::string& name) override {
    if (name == "XDG_CONFIG_HOME") return kKeyHome;
    return std::nullopt;
  }
  rezerv::platform::DateTime Now() override { return {2024, 3, 4, 10, 0, 0}; }

 private:
  std::set<std::string> folders_;
};

const std::string kConfigPath = std::string(kProgramDir) + "Backup.cfg";

FuzzSystem& System() {
  static std::unique_ptr<rezerv::platform::System> real = rezerv::platform::CreateSystem();
  static FuzzSystem system(*real);
  return system;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSystem& system = System();
  system.files[kConfigPath].assign(reinterpret_cast<const char*>(data), size);
  {
    rezerv::ProgramState state(system);
    state.context.ProgramDir = kProgramDir;
    try {
      rezerv::ReadConfiguration(state);
    } catch (const rezerv::Error&) {
      return 0;
    }
    rezerv::SaveConfiguration(state);
  }
  rezerv::ProgramState again(system);
  again.context.ProgramDir = kProgramDir;
  rezerv::ReadConfiguration(again);  // an Error here escapes: a saved file must load
  return 0;
}
