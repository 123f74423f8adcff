#pragma once
// The identity of a backup disk as a Schedule record and the disk's own file hold it: a random
// 64-bit number, written as 16 lowercase hexadecimal digits. 0 is no identity: a record planned
// before disks had identities, or on a root whose identity could not be had.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rezerv {

inline constexpr size_t kDiskIdDigits = 16;

// 16 lowercase hexadecimal digits ("00000000000000ff" for 255).
std::string DiskIdText(uint64_t id);

// The identity that text writes: exactly 16 hexadecimal digits (either case), not all zero;
// std::nullopt for any other text.
std::optional<uint64_t> ParseDiskId(std::string_view text);

}  // namespace rezerv
