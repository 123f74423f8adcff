#include "wildcard_match.h"

namespace rezerv::testing {

namespace {

// The index of the character after the one that starts at i.
size_t NextChar(std::string_view text, size_t i) {
  ++i;
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return i;
}

}  // namespace

bool WildcardMatch(std::string_view mask, std::string_view name) {
  size_t m = 0;
  size_t n = 0;
  // Where to go on after the last "*" when a later part fails: the mask after that star, and
  // the name position it is tried at next.
  size_t star = std::string_view::npos;
  size_t retry = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star = ++m;
      retry = n;
    } else if (m < mask.size() && mask[m] == '?') {
      ++m;
      n = NextChar(name, n);
    } else if (m < mask.size() && mask[m] == name[n]) {
      ++m;
      ++n;
    } else if (star != std::string_view::npos) {
      m = star;
      n = retry = NextChar(name, retry);
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace rezerv::testing
