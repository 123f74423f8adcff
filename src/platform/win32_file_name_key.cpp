#include <windows.h>

#include "platform/file_name_key.h"
#include "platform/wide_text.h"

namespace rezerv::platform {

std::string FileNameKey(std::string_view name) {
  std::wstring wide = Utf8ToWide(name);
  if (wide.empty()) return std::string();
  // The simple upper-casing maps each unit to one unit: the length stays.
  std::wstring upper(wide.size(), L'\0');
  const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(),
                                     static_cast<int>(wide.size()), upper.data(),
                                     static_cast<int>(upper.size()), nullptr, nullptr, 0);
  if (length <= 0) return WideToUtf8(wide);
  upper.resize(static_cast<size_t>(length));
  return WideToUtf8(upper);
}

}  // namespace rezerv::platform
