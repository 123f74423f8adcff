#pragma once
// The free space of the disk that holds a root folder setting.

#include <cstdint>
#include <optional>
#include <string>

#include "core/program_state.h"

namespace rezerv {

struct DiskSpace {
  std::string drive;  // the disk's mount point, or the measured path when none is found
  std::optional<uint64_t> free_bytes;  // total free bytes; std::nullopt when the system cannot tell
};

// Measures the disk of a root setting. A relative setting (".<separator>" among them) is measured
// below ProgramDir, where a run, whose working directory that is, puts the archives.
DiskSpace MeasureDisk(ProgramState& state, const std::string& root_setting);

// Whole megabytes of 1,048,576 bytes, as a 32-bit count.
inline uint32_t Megabytes(uint64_t bytes) { return static_cast<uint32_t>(bytes / 1048576); }

}  // namespace rezerv
