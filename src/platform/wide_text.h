#pragma once
// UTF-8 <-> UTF-16, for the edge where the program meets a wide-character interface (the Windows
// API, std::filesystem paths on Windows). Inside the program every text stays UTF-8.

#include <string>
#include <string_view>

namespace rezerv::platform {

// UTF-8 -> UTF-16. A byte that is not part of well-formed UTF-8 becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// UTF-16 -> UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

#ifdef _WIN32
// The same with the Windows wide character (16 bits there).
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
#endif

}  // namespace rezerv::platform
