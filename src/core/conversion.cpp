/*
 * Both converters go through one template that parses into 64 bits and narrows only after a range
 * check. They differ in the result type and in whether a minus is accepted. A text that breaks a
 * rule ends in an Error that quotes it as it was passed in, leading blanks included.
 */
#include "core/conversion.h"

#include <charconv>
#include <limits>

#include "platform/error.h"

namespace rezerv {

namespace {

[[noreturn]] void NotAWholeNumber(std::string_view text) {
  throw Error("'" + std::string(text) + "' не является целым числом");
}

template <typename T>
T Parse(std::string_view text, bool allow_minus) {
  std::string_view digits = text;
  while (!digits.empty() && static_cast<unsigned char>(digits.front()) <= 0x20)
    digits.remove_prefix(1);
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || (allow_minus && digits.front() == '-'))) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) NotAWholeNumber(text);
  int64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars takes a minus itself, so a sign left over here must be refused: "--1" would
  // otherwise parse as -1 and be negated to 1, and "-0" would pass as unsigned.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.front() == '-' ||
      digits.front() == '+') {
    NotAWholeNumber(text);
  }
  // The value is never negative at this point, so negating it cannot overflow.
  if (negative) value = -value;
  if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) {
    NotAWholeNumber(text);
  }
  return static_cast<T>(value);
}

}  // namespace

int32_t StrToInt(std::string_view text) { return Parse<int32_t>(text, true); }

uint32_t StrToUInt(std::string_view text) { return Parse<uint32_t>(text, false); }

}  // namespace rezerv
