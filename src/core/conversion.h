#pragma once
// The whole-number conversion every reader of a text cell or setting uses. A text that is not a
// decimal whole number in range is a conversion error (rezerv::Error), as the platform's
// string-to-integer conversion raises it.

#include <cstdint>
#include <string>
#include <string_view>

namespace rezerv {

// Optional leading blanks, an optional sign, decimal digits; must fit a signed 32-bit number.
int32_t StrToInt(std::string_view text);
// As StrToInt, for unsigned 32-bit settings (0 .. 4294967295; a "+" but no "-").
uint32_t StrToUInt(std::string_view text);

}  // namespace rezerv
