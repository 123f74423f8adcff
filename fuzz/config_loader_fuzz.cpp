// ReadConfiguration over any configuration file. rezerv::Error is an expected outcome of a bad
// file; anything else escaping is a crash. A file that loads is saved (into memory), and what
// was saved must load again without an error: every number in it was written as a number.
// Every saved file must split into exactly the lines the writer meant: [Settings] with its keys,
// then [Task<N>] and [Schedule<N>] sections with theirs, each key once, in order, and no other
// line, so that no value can have become lines, keys or sections of its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "platform/error.h"
#include "platform/text_codec.h"
#include "platform/text_rules.h"
#include "support/config_layout.h"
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

using rezerv::testing::kScheduleKeys;
using rezerv::testing::kSettingsKeys;
using rezerv::testing::kTaskKeys;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The saved file, as the reader splits it, holds the writer's lines and nothing else.
void CheckLayout(const std::string& bytes) {
  const std::vector<std::string> lines =
      rezerv::platform::SplitLines(rezerv::platform::DecodeTextFile(bytes));
  size_t at = 0;
  auto section = [&](std::string_view header, const auto& keys) {
    Check(at < lines.size() && lines[at] == header);
    ++at;
    for (std::string_view key : keys) {
      Check(at < lines.size() && lines[at].size() > key.size() && lines[at].starts_with(key) &&
            lines[at][key.size()] == '=');
      ++at;
    }
  };
  section("[Settings]", kSettingsKeys);
  for (int n = 1; at < lines.size() && lines[at].starts_with("[Task"); ++n) {
    section("[Task" + std::to_string(n) + "]", kTaskKeys);
  }
  for (int n = 1; at < lines.size(); ++n) {
    section("[Schedule" + std::to_string(n) + "]", kScheduleKeys);
  }
}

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
    rezerv::SaveConfiguration(state);  // an Error here escapes: what loaded must save
  }
  CheckLayout(system.Contents(kConfigPath).value_or(""));
  {
    rezerv::ProgramState again(system);
    again.context.ProgramDir = kProgramDir;
    rezerv::ReadConfiguration(again);  // an Error here escapes: a saved file must load
    rezerv::SaveConfiguration(again);
  }
  CheckLayout(system.Contents(kConfigPath).value_or(""));
  return 0;
}
