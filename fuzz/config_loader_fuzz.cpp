// ReadConfiguration over any configuration file. rezerv::Error is an expected outcome of a bad
// file; anything else escaping is a crash. A file that loads is saved (into memory), and what
// was saved must load again without an error: every number in it was written as a number.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/config_file.h"
#include "platform/error.h"
#include "support/mem_system.h"

namespace {

constexpr const char* kProgramDir = "/rezerv-fuzz/";
constexpr const char* kKeyHome = "/rezerv-fuzz-keys";

// Everything in memory: nothing reaches the disk and the user's configuration folder stays
// untouched. The password vault makes its key folder below kKeyHome.
rezerv::testing::MemSystem& System() {
  static rezerv::testing::MemSystem system = [] {
    rezerv::testing::MemSystem made;
    made.AddFolder(kProgramDir);
    made.SetVariable("XDG_CONFIG_HOME", kKeyHome);
    return made;
  }();
  return system;
}

const std::string kConfigPath = std::string(kProgramDir) + "Backup.cfg";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rezerv::testing::MemSystem& system = System();
  system.AddFile(kConfigPath, std::string_view(reinterpret_cast<const char*>(data), size));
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
