/*
 * Converts by way of code points: NextUtf8 feeds the UTF-16 writer, and AppendUtf8 takes what the
 * UTF-16 reader has paired up. The templates let one algorithm serve both char16_t and the Windows
 * wchar_t.
 */
#include "platform/wide_text.h"

#include "platform/utf8.h"

namespace rezerv::platform {

namespace {

template <typename Wide>
Wide ToUtf16(std::string_view utf8) {
  Wide out;
  // Enough for any input: one to three bytes give one unit, four bytes give two, and a malformed
  // byte gives one.
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t c = NextUtf8(utf8, pos);
    if (c < 0x10000) {
      out += static_cast<typename Wide::value_type>(c);
    } else {
      // U+1F4C1 less 0x10000 is 0xF4C1: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
      // 0xC1, give 0xDCC1.
      out += static_cast<typename Wide::value_type>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<typename Wide::value_type>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

template <typename WideView>
std::string FromUtf16(WideView utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char32_t unit = static_cast<char16_t>(utf16[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size()) {
      const char32_t low = static_cast<char16_t>(utf16[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacementCharacter : unit);
  }
  return out;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) { return ToUtf16<std::u16string>(utf8); }
std::string Utf16ToUtf8(std::u16string_view utf16) { return FromUtf16(utf16); }

#ifdef _WIN32
std::wstring Utf8ToWide(std::string_view utf8) { return ToUtf16<std::wstring>(utf8); }
std::string WideToUtf8(std::wstring_view wide) { return FromUtf16(wide); }
#endif

}  // namespace rezerv::platform
