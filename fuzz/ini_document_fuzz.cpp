// The INI reader over any bytes: it must not crash, and every value it gives back keeps within
// the length limit. Names are looked up as the input itself spells them, so the lookups reach
// the sections and keys the input holds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/ini_document.h"
#include "platform/text_rules.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const rezerv::IniDocument ini(text);

  std::string_view section = "Settings";
  int lookups = 0;
  for (const std::string& line : rezerv::platform::SplitLines(text)) {
    if (++lookups > 256) break;
    std::string_view view = line;
    if (view.starts_with('[')) {
      section = rezerv::platform::Trim(view.substr(1, view.find(']') - 1));
      Check((ini.FindSection(section) != nullptr) == ini.HasSection(section));
      continue;
    }
    const std::string_view key = view.substr(0, view.find('='));
    const std::string_view value = ini.Value(section, key);
    Check(rezerv::platform::CharCount(value) <= rezerv::IniDocument::kMaxValueChars);
    if (!value.empty()) Check(ini.HasSection(section));
  }
  return 0;
}
