/*
 * Converts a disk identity between its number and its fixed-width hexadecimal text; what
 * DiskIdText writes, ParseDiskId reads back, except for 0, which it refuses.
 */
#include "core/disk_id.h"

namespace rezerv {

std::string DiskIdText(uint64_t id) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(kDiskIdDigits, '0');
  // Fills from the right, four bits at a time: 255 sets the last two places to "f" and the others
  // stay "0".
  for (size_t i = kDiskIdDigits; i > 0; --i, id >>= 4) text[i - 1] = kDigits[id & 0xF];
  return text;
}

std::optional<uint64_t> ParseDiskId(std::string_view text) {
  if (text.size() != kDiskIdDigits) return std::nullopt;
  uint64_t id = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // Sixteen digits of four bits fill the 64 bits exactly, so the length check above also rules
    // out overflow.
    id = id << 4 | static_cast<uint64_t>(digit);
  }
  if (id == 0) return std::nullopt;
  return id;
}

}  // namespace rezerv
